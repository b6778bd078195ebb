#include "proof/xml.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "core/debug.h"
#include "core/errors.h"
#include "core/file_write.h"
#include "core/globals.h"
#include "core/globals_settings.h"
#include "core/lib.h"
#include "core/visit.h"
#include "proof/print.h"
#include "proof/profile.h"
#include "proof/query_tree.h"
#include "proof/rules.h"

namespace xml {

using proof::proof_tree;
using proof::proof_tree_core;

namespace {

constexpr std::string_view negex_close = "</negex>\n";
// The examples file is kept from other users' eyes.
constexpr mode_t negex_create_mode = 0640;

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  return dump_list(
      parts, [](const std::string& s) { return s; }, sep);
}

std::string element_line(const std::string& name, int64_t value) {
  return "  <" + name + "> " + lib::pr_int(value) + " </" + name + ">";
}

const proof::goal& root_goal(const proof_tree& pt) {
  return std::visit([](const auto& n) -> const proof::goal& { return n.goal; }, pt->v);
}

// The line shown in place of a tree without a valid core (a valid tree is
// never shown this way; it keeps the text it always fell back to).
std::string status_text(const proof::ptree_status& st) {
  return std::visit(
      lib::overloaded{
          [](const proof::PtInvalid&) -> std::string { return "Proof tree status: Invalid"; },
          [](const proof::PtUnknown&) -> std::string { return "Proof tree status: Unknown"; },
          [](const proof::PtValid&) -> std::string { return "Proof tree status: Infer"; },
          [](const proof::PtInfer&) -> std::string { return "Proof tree status: Infer"; }},
      st);
}

// Goal and rule texts write comparisons as "\\<" and "\\<="; inside an
// element the bare "<" would end the file's well-formedness, so it goes out
// as its entity and an XML reader gets the text back unchanged. Names are
// already escaped by the text printers, so "<" comes only from operators.
std::string char_data(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else
      out += c;
  }
  return out;
}

std::string goal_text(const proof::goal& g) {
  return char_data(dump_goal(g));
}

// "<rule> label </rule>" with the label's character data escaped.
std::string rule_element(const proof::rule& r) {
  constexpr std::string_view open = "<rule> ";
  constexpr std::string_view close = " </rule>";
  const std::string s = dump_rule(r);
  const std::string label = s.substr(open.size(), s.size() - open.size() - close.size());
  return std::string(open) + char_data(label) + std::string(close);
}

// The node text of a core under the path prefix p.
std::string dump_ptree_node(const std::string& p, const proof_tree_core& c) {
  std::string s;
  if (c->child_cores.empty()) {
    s = "<leaf> empty goal </leaf>\n";
  } else {
    std::vector<std::string> subs;
    for (size_t i = 0; i < c->child_cores.size(); ++i) {
      const std::string q = p + "_" + std::to_string(i);
      subs.push_back("<subtree" + q + ">\n" + dump_ptree_node(q, c->child_cores[i]) + "</subtree" +
                     q + ">\n");
    }
    s = join(subs, "\n");
  }
  return goal_text(c->goal) + "\n" + rule_element(c->rule) + "\n" + s + "\n";
}

// The last component of a path as given ("tests/list.ss" gives "list.ss").
std::string input_name(const cast::program& prog) {
  const std::string& n = prog.prog_name;
  const size_t slash = n.rfind('/');
  return slash == std::string::npos ? n : n.substr(slash + 1);
}

[[noreturn]] void fail(const std::string& path, int err) {
  throw globals::Failure(path + ": " + std::strerror(err));
}

void make_output_dir() {
  (void)::mkdir(globals::output_dir.c_str(), 0755);
}

// The bytes of an existing regular file; the empty text when there is no
// file, or when it is a device or pipe (which has no content to keep and may
// never end).
std::string existing_content(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    fail(path, errno);
  }
  if (!S_ISREG(st.st_mode)) return {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(path, errno);
  std::string out;
  char buf[1 << 16];
  int err = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (err != 0) fail(path, err);
  return out;
}

}  // namespace

std::string dump_ptree_stats(const proof_tree_core& c) {
  const proof::proof_tree_stats& s = c->stats;
  const std::vector<std::string> lines = {
      element_line("num_rule_star_data", s.num_rule_star_data),
      element_line("num_rule_star_view", s.num_rule_star_view),
      element_line("num_rule_view_left", s.num_rule_view_left),
      element_line("num_rule_view_right", s.num_rule_view_right),
      element_line("num_rule_induction", s.num_rule_induction),
      element_line("num_rule_hypothesis", s.num_rule_hypothesis),
      element_line("num_rule_theorem", s.num_rule_theorem),
      element_line("num_rule_excl_mid", s.num_rule_excl_mid),
      element_line("proof_tree_height", s.proof_tree_height),
      element_line("proof_tree_width", s.proof_tree_width),
      element_line("proof_tree_size", s.proof_tree_size),
  };
  return "<statistics>\n" + join(lines, "\n") + "\n" + "</statistics>\n";
}

std::string dump_notation() {
  std::vector<std::string> lines;
  for (const auto& [mr, id] : learner::meta_rule_ids)
    lines.push_back("  <rule> name: " + proof::pr_mrule(mr) + ", id: " + lib::pr_int(id) +
                    " </rule>");
  return "<notation>\n" + join(lines, "\n") + "\n" + "</notation>";
}

std::string dump_ptree_node_profile(const cast::program& prog, const proof::goal& g,
                                    const proof::rule& r) {
  return join(
      {"<node>", "<goal>\n  " + goal_text(g) + "\n</goal>", learner::dump_goal_profile(prog, g),
       rule_element(r), learner::dump_rule_profile(prog, g, r), "</node>"},
      "\n");
}

std::string dump_ptcore(const cast::program& prog, const proof_tree_core& c) {
  std::vector<std::string> nodes;
  if (proof::get_meta_rule(c->rule) != proof::meta_rule::MrUnknown)
    nodes.push_back(dump_ptree_node_profile(prog, c->goal, c->rule));
  for (const auto& sub : c->child_cores) nodes.push_back(dump_ptcore(prog, sub));
  return join(nodes, "\n\n");
}

std::string dump_ptree(const proof_tree& pt) {
  const proof::ptree_status& st = proof::get_ptree_status(pt);
  const auto* valid = std::get_if<proof::PtValid>(&st);
  const std::string body = valid ? dump_ptree_node("", valid->core) : status_text(st);
  return std::string(xml_header) + "<prooftree>\n" + body + "\n" + "</prooftree>";
}

std::string dump_ptree_profile(const cast::program& prog, const proof_tree& pt) {
  const proof::ptree_status& st = proof::get_ptree_status(pt);
  const auto* valid = std::get_if<proof::PtValid>(&st);
  std::vector<std::string> inputs;
  for (const auto& f : globals::source_files) inputs.push_back(escape(f));
  const std::string body =
      valid ? dump_ptree_stats(valid->core) + "\n" + dump_ptcore(prog, valid->core)
            : status_text(st);
  return std::string(xml_header) + "<proof_tree>\n\n" + "<input>\n  " + join(inputs, ", ") +
         "\n</input>\n\n" + dump_notation() + "\n\n" + "<entailment>\n  " +
         goal_text(root_goal(pt)) + "\n</entailment>" + "\n\n" + body + "\n\n" + "</proof_tree>";
}

std::string default_profile_file(const cast::program& prog, const proof_tree& pt) {
  const std::string heur = proof::get_ptree_heur(pt) == proof::heuristic_source::ML ? "ml" : "hm";
  const std::string validity = proof::is_valid_ptree(pt) ? "valid" : "unkn";
  return globals::output_dir + "/" + input_name(prog) + "." + heur + "." + validity + ".xml";
}

void export_ptree(const proof_tree& pt) {
  const std::string file = lib::trim(xml_ptree_file);
  if (file.empty()) globals::error("XML: dump_ptree: output file is not specified!");
  debug::pprint("Dumpping proof tree to file: " + file + "...");
  file_write::write_whole(file, dump_ptree(pt) + "\n");
}

void export_ptree_profile(const cast::program& prog, const proof_tree& pt) {
  std::string file = lib::trim(xml_profile_file);
  if (file.empty()) {
    make_output_dir();
    file = default_profile_file(prog, pt);
  }
  debug::pprint("Dumpping proof profile to: " + file + "...");
  file_write::write_whole(file, dump_ptree_profile(prog, pt) + "\n");
}

void export_negative_goal_rule(const cast::program& prog, const proof::goal& g,
                               const proof::rule& r) {
  debug::pprint("DUMP NEG");
  make_output_dir();
  const std::string file = globals::output_dir + "/" + input_name(prog) + ".negex.xml";
  debug::pprint("Dumping negative example to: " + file + "...");
  const std::string example = dump_ptree_node_profile(prog, g, r) + "\n\n";

  const std::string old = existing_content(file);
  std::string text;
  if (old.size() <= xml_header.size()) {
    text = std::string(xml_header) + "<negex>\n\n" + example + std::string(negex_close);
  } else {
    // The new example takes the place of the closing line and the closing
    // line follows it. A file that does not end with that line keeps all of
    // its bytes: the example is appended after them.
    const size_t at = old.ends_with(negex_close) ? old.size() - negex_close.size() : old.size();
    text = old.substr(0, at) + example + std::string(negex_close);
  }
  file_write::write_whole(file, text, negex_create_mode);
}

void clean_profile_files(const cast::program& prog) {
  const std::string prefix = input_name(prog);
  // An empty prefix would match every file of the directory.
  if (prefix.empty()) return;
  DIR* dir = ::opendir(globals::output_dir.c_str());
  if (dir == nullptr) return;
  const int dfd = ::dirfd(dir);
  // Names are gathered first: removing entries while the directory is being
  // read may hide others from the listing.
  std::vector<std::string> doomed;
  while (const struct dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == ".." || !name.starts_with(prefix)) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Regular files and links only: directories stay, and so do devices,
    // pipes and sockets that happen to carry such a name.
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) doomed.emplace_back(name);
  }
  for (const auto& name : doomed) (void)::unlinkat(dfd, name.c_str(), 0);
  ::closedir(dir);
}

}  // namespace xml
