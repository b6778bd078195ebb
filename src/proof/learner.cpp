/*
 * Sends queries to the learning script and turns its answers into meta-rule rankings and heap
 * positions. query_rule and query_heap_pos first call start_server, which replaces the lazily
 * created record from query_process with a running child once. They then build a message, either
 * the goal profile or the absolute path of an XML file holding it. read_answer sends the message
 * and collects the output line carrying the marker, and the parse_* helpers extract and check its
 * contents. Broken exchanges end in globals::error or globals::herror rather than a fallback.
 */
#include "proof/learner.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

#include "core/debug.h"
#include "core/errors.h"
#include "core/file_write.h"
#include "core/globals.h"
#include "core/globals_settings.h"
#include "core/lib.h"
#include "proof/print.h"

namespace learner {

namespace {

// Both markers end with the opening parenthesis, so extract_string returns the text just inside
// it; read_answer also uses them to recognise the answer line.
const std::string rule_marker = "Output rule: (";
const std::string pred_marker = "Output pred: (";
// Prefix of both query files written in file mode.
const std::string xml_header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";

// Identity printer, because debug::dhprint takes a printing function along with the value.
std::string pr_str(const std::string& s) {
  return s;
}

// Blank characters skipped before a confidence value.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Empty pieces are kept: "a;;b" gives "a", "", "b", and an empty input gives one empty string. So
// a doubled blank in a heap answer yields an empty piece that parse_int rejects.
std::vector<std::string> split_on(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// A whole decimal integer, no blanks.
bool parse_int(std::string_view s, int64_t& out) {
  // The end-pointer check rejects trailing text: "12x" and "12 " both fail, and from_chars accepts
  // no leading blank or '+'.
  if (s.empty()) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// A floating-point number, blanks before it allowed.
bool parse_float(std::string_view s, double& out) {
  // Only leading blanks are skipped, which allows "(3, 0.9)". The id before the comma gets no such
  // allowance: in "3 ,0.9" the blank after 3 makes parse_int fail.
  size_t b = 0;
  while (b < s.size() && is_blank(s[b])) ++b;
  s.remove_prefix(b);
  if (s.empty()) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

std::string current_dir() {
  // getcwd fails when the path does not fit in PATH_MAX bytes; the errno text is then carried in
  // the Failure.
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) == nullptr)
    throw globals::Failure(std::string("getcwd: ") + std::strerror(errno));
  return buf;
}

// Seconds a script may take to answer one query. A real script loads its
// model at the first query, which can take a while; one that never answers
// (hung, or waiting for input it will not get) must not hold the prover for
// ever, so the query fails like any other broken exchange and ends the run.
constexpr double answer_seconds = 120.0;

// Sends `input` (when not empty) and reads the script's output until a line
// holds `marker`: that line, trimmed, is the answer; the empty text when the
// output ends first. Writing and reading go on together and the script's
// standard error is drained meanwhile, so a chatty script cannot block the
// exchange.
std::string read_answer(const process::process& p, std::string_view input,
                        std::string_view marker) {
  // Stays empty when the output ends before any line contains the marker.
  std::string answer;
  process::exchange_limits limits;
  limits.seconds = answer_seconds;
  process::exchange_result r = process::exchange(
      p, input,
      [&](const std::string& line) {
        std::string t = lib::trim(line);
        // The first line containing the marker ends the read; later output is not examined.
        if (t.find(marker) == std::string::npos) return false;
        answer = std::move(t);
        return true;
      },
      limits);
  // A write failure is reported before a timeout when both are flagged.
  if (r.write_failed)
    throw process::ProcessError("send_input: the learning script does not read its input");
  if (r.timed_out)
    throw process::ProcessError("the learning script gave no answer within " +
                                lib::pr_float(answer_seconds) + " seconds");
  return answer;
}

std::vector<std::string> split_prediction(std::string_view pred) {
  // One leading and one trailing ';' are dropped, so "(1,0.5);" splits like "(1,0.5)". An empty
  // prediction yields no rules rather than an error.
  if (!pred.empty() && pred.front() == ';') pred.remove_prefix(1);
  if (!pred.empty() && pred.back() == ';') pred.remove_suffix(1);
  if (pred.empty()) return {};
  return split_on(pred, ';');
}

std::vector<rule_prediction> parse_rule_answer(const std::string& answer) {
  debug::dhprint("ML query rule: output: ", pr_str, answer);
  // For "Output rule: ((1,0.9);(4,0.2))" this gives "(1,0.9);(4,0.2)". A missing marker throws
  // globals::Failure here, which this function does not catch.
  const std::string pred = extract_string(answer, rule_marker, ")");
  debug::dhprint("ML: rule prediction: ", pr_str, pred);
  auto invalid = [&pred]() {
    globals::herror("mlearn: read_output: invalid rule prediction: ", pr_str, pred);
  };
  std::vector<rule_prediction> out;
  for (const std::string& piece : split_prediction(pred)) {
    size_t open = piece.find('(');
    size_t close = piece.rfind(')');
    // Each piece must have a '(' before its last ')'; the text between them is then split on
    // commas.
    if (open == std::string::npos || close == std::string::npos || close < open) invalid();
    std::vector<std::string> parts =
        split_on(lib::trim(piece.substr(open + 1, close - open - 1)), ',');
    if (parts.size() != 2) globals::error("read_output_rule: expect rule id & confidence");
    double confidence = 0;
    int64_t id = 0;
    // For "(1,0.9)" the parts are "1" and "0.9", so id 1 maps through get_mrule_from_id with
    // confidence 0.9.
    if (!parse_float(parts[1], confidence) || !parse_int(parts[0], id)) invalid();
    out.emplace_back(get_mrule_from_id(id), confidence);
  }
  return out;
}

// Unlike the rule answer, a missing marker is caught here and reported through herror as an
// invalid answer.
std::pair<int64_t, int64_t> parse_heap_answer(const std::string& answer) {
  debug::dhprint("ML query pred: output: ", pr_str, answer);
  auto invalid = [&answer]() {
    globals::herror("mlearn: read_output: invalid pred pos: ", pr_str, answer);
  };
  std::string inner;
  try {
    inner = extract_string(answer, pred_marker, ")");
  } catch (const globals::Failure&) {
    invalid();
  }
  std::vector<int64_t> codes;
  // Codes are separated by exactly one blank: "(3 7)" gives 3 and 7.
  for (const std::string& piece : split_on(inner, ' ')) {
    int64_t n = 0;
    if (!parse_int(piece, n)) invalid();
    codes.push_back(n);
  }
  if (codes.size() != 2) globals::error("read_output_heap_pos: expect left & right postition");
  return {codes[0], codes[1]};
}

// "[]", "[item]", or "[ item\n  ==>   item ]" once a line break shows.
std::string pr_trace_oldest_first(const proof::trace_list& trace) {
  std::string joined;
  bool first = true;
  for (const proof::trace_item& ti : trace.oldest_first()) {
    if (!first) joined += "\n  ==> " + std::string("  ");
    first = false;
    joined += proof::pr_tri(ti);
  }
  if (joined.find('\n') == std::string::npos) return "[" + joined + "]";
  return "[ " + joined + " ]";
}

// For example "(Rule: R, ID: 3, confidence: 0.9)".
std::string pr_prediction(const rule_prediction& p) {
  return "(Rule: " + proof::pr_mrule(p.first) + ", ID: " + std::to_string(get_mrule_id(p.first)) +
         ", confidence: " + lib::pr_float(p.second) + ")";
}

std::string pr_predictions(const std::vector<rule_prediction>& ps) {
  std::string out;
  for (size_t i = 0; i < ps.size(); ++i) {
    if (i > 0) out += "; ";
    out += pr_prediction(ps[i]);
  }
  return out;
}

// std::current_exception is only meaningful inside a handler, which is where both callers use
// this.
std::string describe_current_exception() {
  return lib::pr_exn(std::current_exception());
}

}  // namespace

process::process& query_process() {
  // Function-local static built on first call; start_server later overwrites it by assignment, so
  // every caller sees the running child.
  static process::process p = process::mk_dummy_proc("ML", "python", {});
  return p;
}

std::vector<std::string> mk_server_args() {
  std::vector<std::string> args = {"python", "QueryRule.py", "-i"};
  if (!globals::ml_engine.empty()) {
    args.push_back("-m");
    args.push_back(globals::ml_engine);
  }
  // "-t" "5" is added only in non-interactive runs.
  if (!globals::interactive) {
    args.push_back("-t");
    args.push_back("5");
  }
  return args;
}

void start_server() {
  process::process& qp = query_process();
  // A record whose pid is no longer the dummy one counts as started and is returned without a
  // liveness check.
  if (qp.proc_pid != process::dummy_pid) return;
  // A not-started record names no child; should the check ever see one, the
  // query is refused rather than sent to a process this client did not start.
  if (process::check_proc_alive(qp))
    throw process::ProcessError("start_server: the learning script is in an unknown state");
  // The new record keeps the dummy's name and program and takes the argument array from
  // mk_server_args.
  qp = process::start_process(qp.proc_name, qp.proc_prog, mk_server_args());
}

void send_input(const process::process& p, std::string_view text) {
  // Exactly one line break is appended to the text.
  std::string line(text);
  line += '\n';
  process::send_input(p, line);
}

std::string extract_string(std::string_view text, std::string_view open, std::string_view close) {
  size_t first = text.find(open);
  // The first `open` and the last `close` are used, so closing marks inside the answer stay in the
  // result. "x Output pred: (3 7) y" gives "3 7".
  size_t last = text.rfind(close);
  if (first == std::string_view::npos || last == std::string_view::npos)
    throw globals::Failure("extract_string: marker not found");
  size_t start = first + open.size();
  // A `close` starting exactly at `start` gives the empty text rather than an error.
  if (last < start) throw globals::Failure("extract_string: closing marker before opening marker");
  return lib::trim(text.substr(start, last - start));
}

std::vector<rule_prediction> read_output_rule(const process::process& p) {
  // Sends nothing; reads only the answer to a query already sent.
  return parse_rule_answer(read_answer(p, {}, rule_marker));
}

std::pair<int64_t, int64_t> read_output_heap_pos(const process::process& p) {
  return parse_heap_answer(read_answer(p, {}, pred_marker));
}

std::vector<rule_prediction> query_rule(const cast::program& prog, const proof::goal& g) {
  std::vector<rule_prediction> kept;
  try {
    start_server();
    debug::dhprint("ML query rule: Current Goal: ", proof::pr_g, g);
    const std::string profile = dump_goal_profile(prog, g);
    std::string message;
    // In file mode the goal entailment and trace go into an XML comment beside the profile. The
    // message is then the file's absolute path.
    if (globals::ml_by_file) {
      const std::string comment = "<!-- Ent: \n  " + proof::pr_gent(g) + " -->\n" +
                                  "<!-- Trace: " + pr_trace_oldest_first(g->trace) + " -->\n";
      file_write::write_whole(query_rule_file, xml_header + "<goal>\n" + comment + "\n" + profile +
                                                   "\n" + "</goal>" + "\n");
      message = current_dir() + "/" + query_rule_file;
    } else {
      message = profile;
    }
    // The message and its line break go out while the answer is awaited.
    std::vector<rule_prediction> all =
        parse_rule_answer(read_answer(query_process(), message + "\n", rule_marker));
    // Truncation keeps the script's order. With top 3 and five predictions the first three stay,
    // and top 0 keeps none.
    const int64_t top = globals::ml_top_rules;
    if (top < 0) throw globals::InvalidArgument("ml_top_rules: negative count");
    if (static_cast<uint64_t>(top) < all.size()) all.resize(static_cast<size_t>(top));
    kept = std::move(all);
  } catch (const globals::SystemError&) {
    globals::error("ML query rule: exception " + describe_current_exception());
  }
  debug::rhprint(">>> ML recommend meta-rule: ", pr_predictions, kept);
  return kept;
}

std::pair<heap_pos, heap_pos> query_heap_pos(const cast::program& prog, const proof::goal& g,
                                             meta_rule mr) {
  // Value-initialised to {0, 0} before the exchange.
  std::pair<int64_t, int64_t> codes;
  try {
    start_server();
    debug::dhprint("ML query pred: Current Goal: ", proof::pr_g, g);
    const std::string profile = dump_goal_profile(prog, g);
    const std::string rule_id = std::to_string(get_mrule_id(mr));
    std::string message;
    // The rule id travels only inside the query file; in the other branch the message is the
    // profile alone.
    if (globals::ml_by_file) {
      file_write::write_whole(query_pred_file, xml_header + "<goal>\n" + profile + "\n" +
                                                   "<rule_id> " + rule_id + "</rule_id>\n" +
                                                   "</goal>" + "\n");
      message = current_dir() + "/" + query_pred_file;
    } else {
      message = profile;
    }
    debug::dhprint("ML query pred: input: ", pr_str, message);
    codes = parse_heap_answer(read_answer(query_process(), message + "\n", pred_marker));
  } catch (const globals::SystemError&) {
    globals::error("ML query pred: exception " + describe_current_exception());
  }
  // The two integer codes become positions only after the exchange succeeded.
  const heap_pos left = decode_heap_pos(codes.first);
  const heap_pos right = decode_heap_pos(codes.second);
  debug::rhprint(">>> ML recommend predicate pos: ", pr_str,
                 proof::pr_heap_pos(left) + " -- " + proof::pr_heap_pos(right));
  return {left, right};
}

}  // namespace learner
