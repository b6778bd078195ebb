/*
 * Runs a prover binary as a child process on generated programs, reads its answer to each check
 * from its output, and judges each answer against the reference semantics of Oracle. run_sweep
 * first confirms the fragments' lemmas, then hands program files to a pool of worker threads
 * through an atomic index. Each worker generates a program and its variants, consults the oracle
 * per check, and runs the prover once per version and mode, adding a -dd run when an Invalid
 * arrives without a counter-model. It then maps the answers back to the original check order and
 * judges them. After the threads join, results are tallied per fragment and mode, files of
 * unremarkable programs are deleted, and format_table and format_findings render the report.
 */
#include "sweep.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

// Declared so posix_spawn can hand the parent's own environment to the child.
extern char** environ;

namespace soundness {

namespace fs = std::filesystem;

// Built once on first call and returned by reference; the last two entries repeat the first two
// with "-fa" added. run_sweep resolves mode names against this list.
const std::vector<Mode>& all_modes() {
  static const std::vector<Mode> modes{
      {"default", {}, false},
      {"look-off", {}, true},
      {"fa", {"-fa"}, false},
      {"fa-look-off", {"-fa"}, true},
  };
  return modes;
}

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened inserts nothing, so the result
// is an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// std::string::compare clamps the length, so a string shorter than the prefix compares unequal
// rather than throwing.
bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

}  // namespace

// Output lines are assigned to checks by counting "[+] " lines; block starts at -1 so the first
// such line opens check 0. Example with checks = 2: "[+] A", " ==> Result: Valid", "[+] B", " ==>
// Result: Invalid" gives rs[0].answer = Valid and rs[1].answer = Invalid. Every entry first copies
// the run's status and killed flag.
std::vector<ProverRun> read_runs(const std::string& out, const std::string& err, int status, bool killed,
                                 size_t checks) {
  std::vector<ProverRun> rs(checks);
  for (ProverRun& r : rs) {
    r.killed = killed;
    r.status = status;
  }
  // Only the first whole-run problem found is kept; later ones never overwrite it.
  std::string problem;  // of the whole run
  long block = -1;      // the check whose output is being read
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // A block beyond the program's check count is recorded once as a problem; the lines inside it
    // are then dropped by the range test below.
    if (starts_with(line, "[+] ")) {
      ++block;
      if (static_cast<size_t>(block) == checks && problem.empty())
        problem = "more answers than the program's " + std::to_string(checks) + " checks";
      continue;
    }
    // Output before the first command's line belongs to the first check.
    const size_t cur = static_cast<size_t>(std::max(block, 0L));
    // Skips lines of a block past the last check, such as those of an unexpected extra "[+] "
    // line.
    if (cur >= checks) continue;
    ProverRun& r = rs[cur];
    // 13 is the length of " ==> Result: "; the answer word is matched by prefix, so trailing text
    // is ignored. A second Result line in the same block overwrites the first.
    if (starts_with(line, " ==> Result: ")) {
      std::string w = line.substr(13);
      if (starts_with(w, "Invalid")) r.answer = "Invalid";
      else if (starts_with(w, "Valid")) r.answer = "Valid";
      else if (starts_with(w, "Unknown")) r.answer = "Unknown";
      else r.problem = "unreadable answer: " + line;
    } else if (starts_with(line, " ==> Counter-model: ")) {
      // 20 is the length of " ==> Counter-model: "; the raw text is parsed later by judge.
      r.model_line = line.substr(20);
    }
  }
  // Scans stdout before stderr, so an error line on stdout wins over one on stderr.
  for (const std::string* text : {&out, &err}) {
    std::istringstream ls(*text);
    while (std::getline(ls, line))
      if (problem.empty() && (starts_with(line, "Error:") || starts_with(line, "Exception:"))) problem = line;
  }
  // A killed run turns each unanswered check into Unknown and attaches no whole-run problem, not
  // even an error line or an excess of answers.
  if (killed) {
    for (ProverRun& r : rs)
      if (r.answer.empty() && r.problem.empty()) r.answer = "Unknown";
    return rs;
  }
  // run_prover reports a signal as 128 plus its number, so 137 reads "killed by signal 9"; only
  // the last 400 bytes of stderr are appended.
  if (problem.empty() && status != 0) {
    problem = status > 128 ? "killed by signal " + std::to_string(status - 128) : "exit status " + std::to_string(status);
    std::string tail = err.size() > 400 ? err.substr(err.size() - 400) : err;
    if (!tail.empty()) problem += "; stderr: " + tail;
  }
  // Every check with neither an answer nor its own problem inherits the run's problem, or "no
  // answer printed" when the run had none.
  bool all_answered = true;
  for (ProverRun& r : rs) {
    if (!r.answer.empty() || !r.problem.empty()) continue;
    all_answered = false;
    r.problem = problem.empty() ? "no answer printed" : problem;
  }
  // When every check answered but the run still failed, the failure goes on the last check, unless
  // that check already has a problem, so it is not lost.
  if (all_answered && !problem.empty() && !rs.empty() && rs.back().problem.empty()) rs.back().problem = problem;
  return rs;
}

// Indexing [0] is safe because read_runs always returns exactly `checks` entries.
ProverRun read_run(const std::string& out, const std::string& err, int status, bool killed) {
  return read_runs(out, err, status, killed, 1)[0];
}

// The pid plus a static atomic counter makes the output file names distinct across processes and
// across concurrent worker threads.
std::vector<ProverRun> run_prover(const std::vector<std::string>& argv, const std::string& workdir,
                                  double limit_seconds, size_t checks) {
  static std::atomic<long> counter{0};
  const std::string base = workdir + "/.run" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const std::string out = base + ".out", err = base + ".err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A nonportable glibc extension: the child changes into workdir, so relative paths in its
  // arguments resolve there.
  posix_spawn_file_actions_addchdir_np(&fa, workdir.c_str());
  std::vector<char*> args;
  // posix_spawn takes non-const char pointers; the strings of argv stay alive until the spawn
  // returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  // posix_spawn does no PATH search, so argv[0] must be a path to the binary; rc carries the error
  // number directly, not errno.
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // On spawn failure each check carries the same problem, with status 0 and zero seconds, and no
  // output files are read.
  if (rc != 0) {
    std::vector<ProverRun> rs(checks);
    for (ProverRun& r : rs) r.problem = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return rs;
  }
  bool killed = false;
  int st = 0;
  auto pause = std::chrono::microseconds(500);
  // Polls without blocking, sleeping 500 µs at first and doubling up to 10 ms. SIGKILL is sent
  // once after the limit, and polling continues until the child is reaped, so its status shows the
  // signal. A waitpid failure other than EINTR leaves st at 0, which reads as exit status 0.
  for (;;) {
    pid_t w = ::waitpid(pid, &st, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    if (!killed && std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limit_seconds)) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Mirrors the shell convention: a normal exit gives its code, and a signal gives 128 plus the
  // signal number (SIGKILL gives 137).
  const int status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
  std::vector<ProverRun> rs = read_runs(read_file(out), read_file(err), status, killed, checks);
  // Each check receives the wall time of the whole run, not a share of it.
  for (ProverRun& r : rs) r.seconds = secs;
  // Errors from removing the output files are ignored through the error_code overloads.
  std::error_code ec;
  fs::remove(out, ec);
  fs::remove(err, ec);
  return rs;
}

// Any std::exception from building the Oracle or from its search marks the verdict undecided and
// keeps the message; otherwise decided keeps its default of true.
OracleVerdict consult(const Program& prog, const Entailment& e, const SearchBounds& b) {
  OracleVerdict v;
  try {
    Oracle o(prog, e);
    v.search = o.find_counter_model(b);
  } catch (const std::exception& ex) {
    v.decided = false;
    v.problem = ex.what();
  }
  return v;
}

// Order of tests: a run problem is an Error; a Valid is Wrong only when the oracle found a
// counter-model; any answer other than Valid or Invalid is Fine; an Invalid is checked against a
// printed model first, then against the oracle's search.
Finding judge(const Program& prog, const Entailment& e, const OracleVerdict& oracle, const ProverRun& run,
              const ProverRun* dd) {
  if (!run.problem.empty()) return {Judgement::Error, "error", run.problem};
  const std::vector<std::string> order = free_vars(e);
  // Models are printed with variables in the order that free_vars gives, so reports stay stable.
  auto oracle_model = [&] { return "oracle's counter-model: " + print_model(oracle.search.model, order); };
  if (run.answer == "Valid") {
    if (!oracle.decided) return {Judgement::Unjudged, "", oracle.problem};
    if (oracle.search.found) return {Judgement::Wrong, "Valid, but a counter-model exists", oracle_model()};
    return {};
  }
  if (run.answer != "Invalid") return {};
  // Prefers the plain run's counter-model and falls back to the -dd run's.
  const std::string* line = run.model_line ? &*run.model_line : dd && dd->model_line ? &*dd->model_line : nullptr;
  if (line) {
    std::optional<Model> m = parse_model(*line);
    if (!m) return {Judgement::Wrong, "Invalid, with an unreadable counter-model", "printed: " + *line};
    // Notes whether the oracle independently found the entailment invalid, so a bad model is told
    // apart from a wrong verdict.
    const std::string besides = oracle.decided && oracle.search.found
                                    ? "; the entailment is invalid all the same, " + oracle_model()
                                    : "";
    try {
      Oracle o(prog, e);
      // A printed model that really is a counter-model makes the answer Fine with own_model set;
      // the oracle's search result is not consulted then.
      if (o.is_counter_model(*m, nullptr)) {
        Finding fine;
        fine.own_model = true;
        return fine;
      }
      // The sides are tested separately only when the model assigns every free variable; otherwise
      // the model may simply be missing values.
      bool complete = true;
      for (const std::string& v : order) complete = complete && m->stack.count(v);
      std::string why = "printed: " + *line;
      std::string kind = "Invalid, with a model that is no counter-model";
      if (complete) {
        // Index 0 is the left side and 1 the right. Not l gives "no left-side heap"; l with r
        // gives "a model of the right side"; l without r keeps the generic kind.
        bool l = o.holds(*m, 0), r = o.holds(*m, 1);
        if (!l) kind = "Invalid, with a model of no left-side heap";
        else if (r) kind = "Invalid, with a model of the right side";
        why += l ? "; it satisfies the left side" : "; it does not satisfy the left side";
        why += r ? " and the right side" : "";
      } else {
        why += "; no values of the variables it leaves out make it one";
      }
      return {Judgement::Wrong, kind, why + besides};
    } catch (const std::invalid_argument& ex) {
      return {Judgement::Wrong, "Invalid, with a malformed counter-model", "printed: " + *line + "; " + ex.what()};
    } catch (const std::exception& ex) {
      return {Judgement::Unjudged, "", ex.what()};
    }
  }
  // With no model printed anywhere, the Invalid stands or falls by the oracle's search within its
  // bounds.
  if (!oracle.decided) return {Judgement::Unjudged, "", oracle.problem};
  if (oracle.search.found) return {};
  return {Judgement::Wrong, "Invalid, and no counter-model printed or found",
          "no model with the left side's heaps up to the bound falsifies the right side" +
              std::string(oracle.search.budget_hit ? " (the search was cut by its model budget)" : "")};
}

// Sums over every fragment and mode; errors() and flips() below follow the same pattern.
long SweepReport::wrong() const {
  long n = 0;
  for (const auto& [f, ms] : tally)
    for (const auto& [m, t] : ms) n += t.wrong;
  return n;
}

long SweepReport::errors() const {
  long n = 0;
  for (const auto& [f, ms] : tally)
    for (const auto& [m, t] : ms) n += t.errors;
  return n;
}

// Flips are counted once per check and mode, not once per version.
long SweepReport::flips() const {
  long n = 0;
  for (const auto& [f, ms] : tally)
    for (const auto& [m, t] : ms) n += t.flips;
  return n;
}

// Throws on the first failing lemma, in fragment order and then lemma order; an undecided lemma
// fails as surely as an invalid one.
void confirm_lemmas(const std::vector<const Fragment*>& frags, const SearchBounds& b) {
  for (const Fragment* f : frags)
    for (const Lemma& l : f->lemmas) {
      OracleVerdict v = consult(f->prog, l.ent, b);
      if (!v.decided)
        throw std::runtime_error("lemma " + l.name + " of " + f->name + " is beyond the reference semantics: " +
                                 v.problem);
      if (v.search.found)
        throw std::runtime_error("lemma " + l.name + " of " + f->name + " is invalid: " +
                                 print_model(v.search.model, free_vars(l.ent)));
    }
}

namespace {

// One program file as run: which original check each of its checks is.
struct ProgramVersion {
  // name labels the version in reports, file is its path on disk, and program is its text.
  std::string name, file, program;
  // order[k] is the original index of this version's k-th check; run_sweep uses it to put answers
  // back in the original order.
  std::vector<size_t> order;
  std::vector<Entailment> checks;  // in the original's order
};

}  // namespace

// Unknown fragment or mode names throw std::invalid_argument before any folder is made or any
// prover is started.
SweepReport run_sweep(const SweepOptions& o) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<const Fragment*> frags;
  if (o.fragments.empty()) {
    for (const Fragment& f : fragments()) frags.push_back(&f);
  } else {
    for (const std::string& n : o.fragments) {
      const Fragment* f = find_fragment(n);
      if (!f) throw std::invalid_argument("no fragment '" + n + "'");
      frags.push_back(f);
    }
  }
  std::vector<Mode> modes;
  if (o.modes.empty()) {
    modes = all_modes();
  } else {
    // Names are taken as given, so a name repeated in o.modes runs that mode twice.
    for (const std::string& n : o.modes) {
      auto it = std::find_if(all_modes().begin(), all_modes().end(), [&](const Mode& m) { return m.name == n; });
      if (it == all_modes().end()) throw std::invalid_argument("no mode '" + n + "'");
      modes.push_back(*it);
    }
  }
  // An invalid lemma would make every answer of its fragment meaningless.
  confirm_lemmas(frags, o.bounds);
  // Clamped to at least 1 so the file-count and index arithmetic below never divides by zero.
  const int per_file = std::max(1, o.per_file);
  SweepReport rep;
  rep.seed = o.seed;
  rep.dir = o.dir;
  bool made_dir = false;
  // A folder made here with mkdtemp is remembered, so it can be removed at the end if nothing in
  // it is kept; a folder that was given is created when missing and never removed.
  if (rep.dir.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "soundness-sweep-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    rep.dir = tmpl;
    made_dir = true;
  } else {
    fs::create_directories(rep.dir);
  }
  // Made absolute because the child runs with rep.dir as its working directory and the report
  // prints these paths.
  rep.dir = fs::absolute(rep.dir).string();
  std::string prover = o.prover;
  // An earlier copy is overwritten, and owner permissions are added so the copy stays executable.
  if (o.copy_prover) {
    prover = rep.dir + "/.prover";
    fs::copy_file(o.prover, prover, fs::copy_options::overwrite_existing);
    fs::permissions(prover, fs::perms::owner_all, fs::perm_options::add);
  }

  // Program files: fragment and first check index; the checks of the j-th
  // file overall go round the fragments, so that with one check per file the
  // indices are those of a sweep of single checks.
  std::vector<std::pair<const Fragment*, long>> items;
  // One file per fragment, starting at the first index of the file that holds only_index: per_file
  // 3 and only_index 7 give a start of 6.
  if (o.only_index >= 0) {
    for (const Fragment* f : frags) items.emplace_back(f, o.only_index / per_file * per_file);
  } else {
    // Rounds up: checks 100 and per_file 3 give 34 files. With two fragments, file j goes to
    // fragment j % 2 with first index j / 2 * 3, so files 0 and 1 start at 0, and files 2 and 3
    // start at 3.
    const long files = (o.checks + per_file - 1) / per_file;
    for (long j = 0; j < files; ++j)
      items.emplace_back(frags[static_cast<size_t>(j) % frags.size()], j / static_cast<long>(frags.size()) * per_file);
  }
  // One slot per file, so each worker writes only its own slot and needs no lock; out_mu guards
  // only the progress stream.
  std::vector<std::vector<CheckResult>> results(items.size());
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::mutex out_mu;
  static const VariantStyle styles[] = {VariantStyle::Minted, VariantStyle::Bound, VariantStyle::Added,
                                        VariantStyle::Shuffled};

  // Tested before a file is claimed, so a file that has started always finishes. Files are claimed
  // in index order, so the files run are always the first ones.
  auto out_of_time = [&] {
    return o.max_seconds > 0 &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > o.max_seconds;
  };
  std::atomic<long> started{0};
  auto work = [&] {
    for (;;) {
      if (out_of_time()) return;
      // The atomic post-increment hands each file to exactly one thread.
      const size_t i = next++;
      if (i >= items.size()) return;
      ++started;
      const auto [frag, first] = items[i];
      // Generation depends only on the seed, the fragment and the first index, so the same options
      // give the same programs.
      const GeneratedProgram gp = generate_program(*frag, o.seed, first, per_file);
      const std::string stem = rep.dir + "/" + frag->name + "-" + std::to_string(first);
      std::vector<CheckResult>& cs = results[i];
      cs.resize(gp.checks.size());
      Program prog;
      std::string unreadable;
      // The text is parsed back. If it cannot be read, or its check count differs, the oracle is
      // not consulted, no variants are made, and the generator's own entailments stand in for the
      // parsed ones.
      try {
        prog = parse_program(gp.program);
        if (prog.checks.size() != gp.checks.size()) throw SyntaxError("the checks do not read back");
      } catch (const std::exception& ex) {
        unreadable = std::string("generated program unreadable: ") + ex.what();
      }
      std::vector<ProgramVersion> versions;
      {
        ProgramVersion v{"original", stem + ".ss", gp.program, {}, {}};
        for (size_t k = 0; k < gp.checks.size(); ++k) {
          v.order.push_back(k);
          v.checks.push_back(unreadable.empty() ? prog.checks[k] : gp.checks[k].ent);
        }
        versions.push_back(std::move(v));
      }
      if (unreadable.empty())
        for (int k = 0; k < o.variants; ++k) {
          // Mixes the file's first index, shifted 20 bits, with the variant number, so each file
          // and variant gets its own seed.
          const uint64_t vseed = o.seed ^ (static_cast<uint64_t>(first) << 20) ^ static_cast<uint64_t>(k);
          // The declaration is added to every other file of a fragment with
          // minted names as well: the two together meet fresh names most.
          VariantStyle st = styles[k % 4];
          // first / per_file is the file's number within its fragment: per_file 3 and first 3 give
          // file 1, which is odd, so that file gets MintedAdded.
          if (st == VariantStyle::Added && first / per_file % 2 == 1) st = VariantStyle::MintedAdded;
          Variant var = make_variant(*frag, versions[0].checks, st, vseed);
          versions.push_back({var.name, stem + "-v" + std::to_string(k + 1) + ".ss", var.program, var.order,
                              var.checks});
        }
      for (size_t k = 0; k < cs.size(); ++k) {
        CheckResult& c = cs[k];
        c.fragment = frag->name;
        c.index = gp.checks[k].index;
        c.how = gp.checks[k].how;
        c.program = gp.program;
        c.file = versions[0].file;
        c.entailment = "checkentail " + print_entailment(gp.checks[k].ent) + ";";
        for (const ProgramVersion& v : versions)
          c.versions.push_back({v.name, v.file, "checkentail " + print_entailment(v.checks[k]) + ";"});
        if (unreadable.empty()) {
          // The oracle judges the parsed check of the original; variants reuse this verdict.
          c.oracle = consult(prog, prog.checks[k], o.bounds);
        } else {
          c.oracle.decided = false;
          c.oracle.problem = unreadable;
        }
      }
      // runs[version][mode][check]: the plain run, and the -dd run after an
      // Invalid answer that brought no counter-model.
      const size_t n = cs.size();
      std::vector<std::vector<std::vector<ProverRun>>> runs(versions.size()), dds(versions.size());
      for (size_t vi = 0; vi < versions.size(); ++vi) {
        const ProgramVersion& v = versions[vi];
        {
          // Written in its own scope so the stream is flushed and closed before the prover reads
          // the file.
          std::ofstream f(v.file, std::ios::binary);
          f << v.program;
        }
        for (const Mode& m : modes) {
          std::vector<std::string> argv{prover};
          argv.insert(argv.end(), m.flags.begin(), m.flags.end());
          // Named per version and mode so concurrent runs never share a proof file; it is removed
          // after the runs.
          const std::string proof = v.file + "-" + m.name + ".xml";
          if (m.proof_file) {
            argv.push_back("-xml");
            argv.push_back(proof);
          }
          std::vector<std::string> plain = argv;
          plain.push_back(v.file);
          // The limit scales with the file's check count: 3 checks at 4 seconds each allow 12
          // seconds for the run.
          std::vector<ProverRun> got = run_prover(plain, rep.dir, o.limit_seconds * static_cast<double>(n), n);
          std::vector<ProverRun> dd(n);
          bool want_dd = false;
          // The whole file is run again with -dd if any check answered Invalid with no problem and
          // no model. When there is no -dd run, dd keeps default entries with empty answers.
          for (const ProverRun& r : got) want_dd = want_dd || (r.answer == "Invalid" && r.problem.empty() && !r.model_line);
          if (want_dd) {
            std::vector<std::string> deep = argv;
            deep.push_back("-dd");
            deep.push_back(v.file);
            dd = run_prover(deep, rep.dir, o.limit_seconds * static_cast<double>(n), n);
          }
          std::error_code ec;
          fs::remove(proof, ec);
          // Back to the original's order.
          std::vector<ProverRun> by_check(n), dd_by_check(n);
          // With order {2, 0, 1}, got[0] lands in by_check[2], so every later index k means the
          // original check k.
          for (size_t k = 0; k < n; ++k) {
            by_check[v.order[k]] = got[k];
            dd_by_check[v.order[k]] = dd[k];
          }
          runs[vi].push_back(std::move(by_check));
          dds[vi].push_back(std::move(dd_by_check));
        }
      }
      for (size_t k = 0; k < n; ++k) {
        CheckResult& c = cs[k];
        // An Invalid that brings no counter-model of its own and that the
        // search does not confirm may only need a larger heap: search again
        // with more cells before calling the answer wrong.
        bool unconfirmed = false;
        for (size_t vi = 0; vi < versions.size(); ++vi)
          for (size_t mi = 0; mi < modes.size(); ++mi) {
            const ProverRun& r = runs[vi][mi][k];
            const ProverRun& d = dds[vi][mi][k];
            unconfirmed = unconfirmed || (r.answer == "Invalid" && r.problem.empty() && !r.model_line && !d.model_line);
          }
        // The deeper search runs only when the first search was decided and found nothing. It
        // replaces the verdict only when it found a model or failed, and deep_searched is set
        // either way.
        if (unconfirmed && unreadable.empty() && c.oracle.decided && !c.oracle.search.found) {
          OracleVerdict deeper = consult(prog, prog.checks[k], o.deep_bounds);
          if (!deeper.decided || deeper.search.found) c.oracle = deeper;
          c.deep_searched = true;
        }
        for (size_t vi = 0; vi < versions.size(); ++vi)
          for (size_t mi = 0; mi < modes.size(); ++mi) {
            Outcome out;
            out.version = vi;
            out.mode = modes[mi].name;
            out.run = runs[vi][mi][k];
            const ProverRun& d = dds[vi][mi][k];
            if (unreadable.empty()) {
              // The variant's check is the original's up to names: the same
              // verdict, and its counter-models read in its own names.
              out.finding = judge(prog, versions[vi].checks[k], c.oracle, out.run, d.answer.empty() ? nullptr : &d);
            } else {
              out.finding = {Judgement::Unjudged, "", c.oracle.problem};
            }
            // Tells the reader that the Wrong stands even after the larger search.
            if (c.deep_searched && out.finding.judgement == Judgement::Wrong && !c.oracle.search.found)
              out.finding.detail += " (searched again up to " + std::to_string(o.deep_bounds.max_cells) + " cells)";
            c.outcomes.push_back(std::move(out));
          }
        // Per mode, answers are compared across versions, skipping runs with problems; only a
        // Valid alongside an Invalid is a flip. said reads like "Valid in original, Invalid in
        // minted names".
        for (size_t mi = 0; mi < modes.size(); ++mi) {
          std::string said;
          bool valid = false, invalid = false;
          for (size_t vi = 0; vi < versions.size(); ++vi) {
            const std::string& a = runs[vi][mi][k].answer;
            if (!runs[vi][mi][k].problem.empty()) continue;
            valid = valid || a == "Valid";
            invalid = invalid || a == "Invalid";
            said += (said.empty() ? "" : ", ") + (a.empty() ? std::string("nothing") : a) + " in " + versions[vi].name;
          }
          if (valid && invalid) c.flips.emplace_back(modes[mi].name, said);
        }
      }
      // Reports every 20th finished file and the last one; the lock keeps lines from interleaving.
      const size_t d = ++done;
      if (o.progress && (d % 20 == 0 || d == items.size())) {
        std::lock_guard<std::mutex> lock(out_mu);
        *o.progress << "  " << d << "/" << items.size() << " program files run" << std::endl;
      }
    }
  };
  std::vector<std::thread> pool;
  // At least one worker; every thread shares items, next, done and results by reference until the
  // join.
  for (int t = 0; t < std::max(1, o.jobs); ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  rep.files_planned = static_cast<long>(items.size());
  // Smaller than files_planned when out_of_time stopped the claiming of new files.
  rep.files_run = started;

  if (o.copy_prover) {
    std::error_code ec;
    fs::remove(prover, ec);
  }
  bool kept_any = false;
  for (std::vector<CheckResult>& cs : results) {
    // A file is kept when o.keep is set, or when any of its checks has a wrong or erroneous
    // outcome, a flip, or an undecided oracle.
    bool keep = o.keep;
    for (const CheckResult& c : cs) {
      for (const Outcome& out : c.outcomes) {
        Tally& t = rep.tally[c.fragment][out.mode];
        const ProverRun& r = out.run;
        const Finding& f = out.finding;
        // Answers that are neither Valid nor Invalid, with no problem, count as unknown; runs with
        // a problem count only as errors.
        if (r.answer == "Valid") ++t.valid;
        else if (r.answer == "Invalid") ++t.invalid;
        else if (r.problem.empty()) ++t.unknown;
        if (r.killed) ++t.killed;
        if (f.own_model) ++t.own_models;
        if (f.judgement == Judgement::Wrong) {
          ++t.wrong;
          ++rep.wrong_kinds[out.mode][f.kind];
        }
        if (f.judgement == Judgement::Error) ++t.errors;
        if (f.judgement == Judgement::Unjudged) ++t.unjudged;
        if (f.judgement == Judgement::Wrong || f.judgement == Judgement::Error) keep = true;
      }
      for (const auto& [mode, said] : c.flips) ++rep.tally[c.fragment][mode].flips;
      if (!c.flips.empty() || !c.oracle.decided) keep = true;
    }
    if (!keep && !cs.empty()) {
      std::error_code ec;
      // All checks of a file share the same version files, so the first check's list covers them
      // all.
      for (const Version& v : cs.front().versions) fs::remove(v.file, ec);
    }
    kept_any = kept_any || keep;
    for (CheckResult& c : cs) rep.checks.push_back(std::move(c));
  }
  // The folder is removed only when this call made it and kept nothing; dir is then cleared so the
  // report names no folder.
  if (made_dir && !kept_any) {
    std::error_code ec;
    fs::remove_all(rep.dir, ec);
    rep.dir.clear();
  }
  rep.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rep;
}

// Prints one row per fragment and mode in mode_order, with the fragment's name only on its first
// row, then an all-modes sum per fragment, per-mode totals over all fragments, and a grand total.
// Modes missing from mode_order appear in no row or total.
std::string format_table(const SweepReport& r, const std::vector<std::string>& mode_order) {
  std::ostringstream s;
  auto row = [&](const std::string& frag, const std::string& mode, const Tally& t) {
    s << std::left << std::setw(16) << frag << std::setw(13) << mode << std::right << std::setw(7) << t.valid
      << std::setw(8) << t.invalid << std::setw(8) << t.unknown << std::setw(8) << t.killed << std::setw(7)
      << t.wrong << std::setw(7) << t.flips << std::setw(7) << t.errors;
    if (t.unjudged) s << "  (" << t.unjudged << " unjudged)";
    s << "\n";
  };
  s << std::left << std::setw(16) << "fragment" << std::setw(13) << "mode" << std::right << std::setw(7) << "Valid"
    << std::setw(8) << "Invalid" << std::setw(8) << "Unknown" << std::setw(8) << "killed" << std::setw(7) << "WRONG"
    << std::setw(7) << "FLIPS" << std::setw(7) << "errors"
    << "\n";
  // Fragments appear in the order of fragments(), and those absent from the tally are skipped.
  std::vector<std::string> frag_order;
  for (const Fragment& f : fragments())
    if (r.tally.count(f.name)) frag_order.push_back(f.name);
  std::map<std::string, Tally> per_mode;
  auto add = [](Tally& a, const Tally& b) {
    a.valid += b.valid;
    a.invalid += b.invalid;
    a.unknown += b.unknown;
    a.killed += b.killed;
    a.wrong += b.wrong;
    a.errors += b.errors;
    a.unjudged += b.unjudged;
    a.own_models += b.own_models;
    a.flips += b.flips;
  };
  for (const std::string& f : frag_order) {
    Tally whole;
    bool first = true;
    for (const std::string& m : mode_order) {
      // at() cannot throw here, because frag_order holds only fragments that are present in the
      // tally.
      auto it = r.tally.at(f).find(m);
      if (it == r.tally.at(f).end()) continue;
      row(first ? f : "", m, it->second);
      first = false;
      add(per_mode[m], it->second);
      add(whole, it->second);
    }
    row("", "(all modes)", whole);
  }
  Tally all;
  bool first = true;
  for (const std::string& m : mode_order) {
    if (!per_mode.count(m)) continue;
    row(first ? "all" : "", m, per_mode[m]);
    first = false;
    add(all, per_mode[m]);
  }
  row("", "(all modes)", all);
  s << "\nanswers count every version of each check (the original and its variants); FLIPS counts checks"
       " whose definite answers differ between versions, in that mode\n";
  s << "\nInvalid answers confirmed by the prover's own counter-model (printed with -dd): " << all.own_models
    << " of " << all.invalid << "; the others by the counter-model search alone\n";
  // What the reference semantics found, independently of the prover.
  std::map<std::string, std::array<long, 4>> oracle;  // checks, counter-model, cut, undecided
  // Counted once per check, not per outcome: slot 0 holds checks, 1 counter-models found, 2
  // searches cut by the budget, and 3 undecided checks.
  for (const CheckResult& c : r.checks) {
    auto& o = oracle[c.fragment];
    ++o[0];
    if (!c.oracle.decided) ++o[3];
    else if (c.oracle.search.found) ++o[1];
    else if (c.oracle.search.budget_hit) ++o[2];
  }
  s << "\nreference semantics (per check, all modes alike): counter-model found / none within the bound"
       " (of which cut by the model budget) / undecided\n";
  for (const std::string& f : frag_order) {
    const auto& o = oracle[f];
    // "None within the bound" is derived as checks minus found minus undecided, and the cut count
    // is a subset of it.
    s << "  " << std::left << std::setw(16) << f << std::right << std::setw(6) << o[0] << " checks: " << o[1]
      << " / " << (o[0] - o[1] - o[3]) << " (" << o[2] << ") / " << o[3] << "\n";
  }
  // Kinds are listed per mode in mode_order, and within a mode in the map's alphabetical order.
  if (!r.wrong_kinds.empty()) {
    s << "\nwrong answers by kind:\n";
    for (const std::string& m : mode_order) {
      auto it = r.wrong_kinds.find(m);
      if (it == r.wrong_kinds.end()) continue;
      for (const auto& [k, n] : it->second) s << "  " << std::left << std::setw(13) << m << n << "  " << k << "\n";
    }
  }
  return s.str();
}

// Walks the checks in report order: first a block for each wrong or erroneous outcome, then each
// flip, then an UNDECIDED block when the oracle could not judge the check. An ERROR header shows
// the answer given instead of a kind, and with_program appends the original program's text, never
// a variant's.
std::string format_findings(const SweepReport& r, bool with_program) {
  std::ostringstream s;
  for (const CheckResult& c : r.checks) {
    for (const Outcome& out : c.outcomes) {
      const Finding& f = out.finding;
      if (f.judgement != Judgement::Wrong && f.judgement != Judgement::Error) continue;
      const Version& v = c.versions[out.version];
      s << (f.judgement == Judgement::Wrong ? "WRONG " : "ERROR ") << c.fragment << " #" << c.index << " ["
        << out.mode << ", " << v.name << "]: " << (f.judgement == Judgement::Wrong ? f.kind : "answered " + out.run.answer)
        << "\n";
      s << "  " << f.detail << "\n";
      s << "  file: " << v.file << "\n";
      s << "  built by: " << (c.how.empty() ? "-" : c.how) << "\n";
      s << "  " << v.entailment << "\n";
      if (with_program) s << c.program;
    }
    for (const auto& [mode, said] : c.flips) {
      s << "FLIP " << c.fragment << " #" << c.index << " [" << mode << "]: " << said << "\n";
      s << "  built by: " << (c.how.empty() ? "-" : c.how) << "\n";
      for (const Version& v : c.versions) s << "  " << v.name << ": " << v.file << "\n    " << v.entailment << "\n";
    }
    if (!c.oracle.decided)
      s << "UNDECIDED " << c.fragment << " #" << c.index << ": " << c.oracle.problem << "\n  file: " << c.file
        << "\n  " << c.entailment << "\n";
  }
  return s.str();
}

}  // namespace soundness
