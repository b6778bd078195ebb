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

extern char** environ;

namespace soundness {

namespace fs = std::filesystem;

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

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

}  // namespace

ProverRun read_run(const std::string& out, const std::string& err, int status, bool killed) {
  ProverRun r;
  r.killed = killed;
  r.status = status;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (starts_with(line, " ==> Result: ")) {
      std::string w = line.substr(13);
      if (starts_with(w, "Invalid")) r.answer = "Invalid";
      else if (starts_with(w, "Valid")) r.answer = "Valid";
      else if (starts_with(w, "Unknown")) r.answer = "Unknown";
      else r.problem = "unreadable answer: " + line;
    } else if (starts_with(line, " ==> Counter-model: ")) {
      r.model_line = line.substr(20);
    }
  }
  for (const std::string* text : {&out, &err}) {
    std::istringstream ls(*text);
    while (std::getline(ls, line))
      if (r.problem.empty() && (starts_with(line, "Error:") || starts_with(line, "Exception:"))) r.problem = line;
  }
  if (killed) {
    if (r.answer.empty()) r.answer = "Unknown";
    return r;
  }
  if (r.problem.empty() && status != 0) {
    r.problem = status > 128 ? "killed by signal " + std::to_string(status - 128)
                             : "exit status " + std::to_string(status);
    std::string tail = err.size() > 400 ? err.substr(err.size() - 400) : err;
    if (!tail.empty()) r.problem += "; stderr: " + tail;
  }
  if (r.problem.empty() && r.answer.empty()) r.problem = "no answer printed";
  return r;
}

ProverRun run_prover(const std::vector<std::string>& argv, const std::string& workdir, double limit_seconds) {
  static std::atomic<long> counter{0};
  const std::string base = workdir + "/.run" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const std::string out = base + ".out", err = base + ".err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&fa, workdir.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    ProverRun r;
    r.problem = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return r;
  }
  bool killed = false;
  int st = 0;
  auto pause = std::chrono::microseconds(500);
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
  const int status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
  ProverRun r = read_run(read_file(out), read_file(err), status, killed);
  r.seconds = secs;
  std::error_code ec;
  fs::remove(out, ec);
  fs::remove(err, ec);
  return r;
}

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

Finding judge(const Program& prog, const Entailment& e, const OracleVerdict& oracle, const ProverRun& run,
              const ProverRun* dd) {
  if (!run.problem.empty()) return {Judgement::Error, "error", run.problem};
  const std::vector<std::string> order = free_vars(e);
  auto oracle_model = [&] { return "oracle's counter-model: " + print_model(oracle.search.model, order); };
  if (run.answer == "Valid") {
    if (!oracle.decided) return {Judgement::Unjudged, "", oracle.problem};
    if (oracle.search.found) return {Judgement::Wrong, "Valid, but a counter-model exists", oracle_model()};
    return {};
  }
  if (run.answer != "Invalid") return {};
  const std::string* line = run.model_line ? &*run.model_line : dd && dd->model_line ? &*dd->model_line : nullptr;
  if (line) {
    std::optional<Model> m = parse_model(*line);
    if (!m) return {Judgement::Wrong, "Invalid, with an unreadable counter-model", "printed: " + *line};
    const std::string besides = oracle.decided && oracle.search.found
                                    ? "; the entailment is invalid all the same, " + oracle_model()
                                    : "";
    try {
      Oracle o(prog, e);
      if (o.is_counter_model(*m, nullptr)) {
        Finding fine;
        fine.own_model = true;
        return fine;
      }
      bool complete = true;
      for (const std::string& v : order) complete = complete && m->stack.count(v);
      std::string why = "printed: " + *line;
      std::string kind = "Invalid, with a model that is no counter-model";
      if (complete) {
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
  if (!oracle.decided) return {Judgement::Unjudged, "", oracle.problem};
  if (oracle.search.found) return {};
  return {Judgement::Wrong, "Invalid, and no counter-model printed or found",
          "no model with the left side's heaps up to the bound falsifies the right side" +
              std::string(oracle.search.budget_hit ? " (the search was cut by its model budget)" : "")};
}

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
    for (const std::string& n : o.modes) {
      auto it = std::find_if(all_modes().begin(), all_modes().end(), [&](const Mode& m) { return m.name == n; });
      if (it == all_modes().end()) throw std::invalid_argument("no mode '" + n + "'");
      modes.push_back(*it);
    }
  }
  SweepReport rep;
  rep.seed = o.seed;
  rep.dir = o.dir;
  bool made_dir = false;
  if (rep.dir.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "soundness-sweep-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    rep.dir = tmpl;
    made_dir = true;
  } else {
    fs::create_directories(rep.dir);
  }
  rep.dir = fs::absolute(rep.dir).string();
  std::string prover = o.prover;
  if (o.copy_prover) {
    prover = rep.dir + "/.prover";
    fs::copy_file(o.prover, prover, fs::copy_options::overwrite_existing);
    fs::permissions(prover, fs::perms::owner_all, fs::perm_options::add);
  }

  std::vector<std::pair<const Fragment*, long>> items;
  if (o.only_index >= 0) {
    for (const Fragment* f : frags) items.emplace_back(f, o.only_index);
  } else {
    for (long j = 0; j < o.checks; ++j)
      items.emplace_back(frags[static_cast<size_t>(j) % frags.size()], j / static_cast<long>(frags.size()));
  }
  rep.checks.resize(items.size());
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::mutex out_mu;

  auto work = [&] {
    for (;;) {
      const size_t i = next++;
      if (i >= items.size()) return;
      const auto [frag, index] = items[i];
      CheckResult& c = rep.checks[i];
      GeneratedCheck g = generate(*frag, o.seed, index);
      c.fragment = frag->name;
      c.index = index;
      c.how = g.how;
      c.program = g.program;
      c.entailment = "checkentail " + print_entailment(g.ent) + ";";
      c.file = rep.dir + "/" + frag->name + "-" + std::to_string(index) + ".ss";
      {
        std::ofstream f(c.file, std::ios::binary);
        f << g.program;
      }
      Program prog;
      try {
        prog = parse_program(g.program);
        if (prog.checks.size() != 1) throw SyntaxError("not one checkentail");
        c.oracle = consult(prog, prog.checks[0], o.bounds);
      } catch (const std::exception& ex) {
        c.oracle.decided = false;
        c.oracle.problem = std::string("generated program unreadable: ") + ex.what();
      }
      std::vector<std::optional<ProverRun>> dds;  // the -dd runs after Invalid answers, by mode
      for (const Mode& m : modes) {
        std::vector<std::string> argv{prover};
        argv.insert(argv.end(), m.flags.begin(), m.flags.end());
        const std::string proof = rep.dir + "/" + frag->name + "-" + std::to_string(index) + "-" + m.name + ".xml";
        if (m.proof_file) {
          argv.push_back("-xml");
          argv.push_back(proof);
        }
        std::vector<std::string> plain = argv;
        plain.push_back(c.file);
        ProverRun run = run_prover(plain, rep.dir, o.limit_seconds);
        std::optional<ProverRun> dd;
        if (run.answer == "Invalid" && run.problem.empty() && !run.model_line) {
          std::vector<std::string> deep = argv;
          deep.push_back("-dd");
          deep.push_back(c.file);
          dd = run_prover(deep, rep.dir, o.limit_seconds);
        }
        std::error_code ec;
        fs::remove(proof, ec);
        c.runs.emplace_back(m.name, run);
        dds.push_back(dd);
      }
      // An Invalid that brings no counter-model of its own and that the
      // search does not confirm may only need a larger heap: search again
      // with more cells before calling the answer wrong.
      bool unconfirmed = false;
      for (size_t k = 0; k < c.runs.size(); ++k) {
        const ProverRun& r = c.runs[k].second;
        unconfirmed = unconfirmed || (r.answer == "Invalid" && r.problem.empty() && !r.model_line &&
                                      !(dds[k] && dds[k]->model_line));
      }
      if (unconfirmed && prog.checks.size() == 1 && c.oracle.decided && !c.oracle.search.found) {
        OracleVerdict deeper = consult(prog, prog.checks[0], o.deep_bounds);
        if (!deeper.decided || deeper.search.found) c.oracle = deeper;
        c.deep_searched = true;
      }
      for (size_t k = 0; k < c.runs.size(); ++k) {
        Finding f;
        if (prog.checks.size() == 1) {
          f = judge(prog, prog.checks[0], c.oracle, c.runs[k].second, dds[k] ? &*dds[k] : nullptr);
        } else {
          f = {Judgement::Unjudged, "", c.oracle.problem};
        }
        if (c.deep_searched && f.judgement == Judgement::Wrong && !c.oracle.search.found)
          f.detail += " (searched again up to " + std::to_string(o.deep_bounds.max_cells) + " cells)";
        c.findings.push_back(f);
      }
      const size_t n = ++done;
      if (o.progress && (n % 50 == 0 || n == items.size())) {
        std::lock_guard<std::mutex> lock(out_mu);
        *o.progress << "  " << n << "/" << items.size() << " checks run" << std::endl;
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < std::max(1, o.jobs); ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();

  if (o.copy_prover) {
    std::error_code ec;
    fs::remove(prover, ec);
  }
  bool kept_any = false;
  for (const CheckResult& c : rep.checks) {
    bool keep = o.keep;
    for (size_t k = 0; k < c.runs.size(); ++k) {
      Tally& t = rep.tally[c.fragment][c.runs[k].first];
      const ProverRun& r = c.runs[k].second;
      const Finding& f = c.findings[k];
      if (r.answer == "Valid") ++t.valid;
      else if (r.answer == "Invalid") ++t.invalid;
      else if (r.problem.empty()) ++t.unknown;
      if (r.killed) ++t.killed;
      if (f.own_model) ++t.own_models;
      if (f.judgement == Judgement::Wrong) {
        ++t.wrong;
        ++rep.wrong_kinds[c.runs[k].first][f.kind];
      }
      if (f.judgement == Judgement::Error) ++t.errors;
      if (f.judgement == Judgement::Unjudged) ++t.unjudged;
      if (f.judgement == Judgement::Wrong || f.judgement == Judgement::Error) keep = true;
    }
    if (!c.oracle.decided) keep = true;
    std::error_code ec;
    if (!keep) fs::remove(c.file, ec);
    kept_any = kept_any || keep;
  }
  if (made_dir && !kept_any) {
    std::error_code ec;
    fs::remove_all(rep.dir, ec);
    rep.dir.clear();
  }
  rep.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rep;
}

std::string format_table(const SweepReport& r, const std::vector<std::string>& mode_order) {
  std::ostringstream s;
  auto row = [&](const std::string& frag, const std::string& mode, const Tally& t) {
    s << std::left << std::setw(9) << frag << std::setw(13) << mode << std::right << std::setw(7) << t.valid
      << std::setw(8) << t.invalid << std::setw(8) << t.unknown << std::setw(8) << t.killed << std::setw(7)
      << t.wrong << std::setw(7) << t.errors;
    if (t.unjudged) s << "  (" << t.unjudged << " unjudged)";
    s << "\n";
  };
  s << std::left << std::setw(9) << "fragment" << std::setw(13) << "mode" << std::right << std::setw(7) << "Valid"
    << std::setw(8) << "Invalid" << std::setw(8) << "Unknown" << std::setw(8) << "killed" << std::setw(7) << "WRONG"
    << std::setw(7) << "errors"
    << "\n";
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
  };
  for (const std::string& f : frag_order) {
    Tally whole;
    bool first = true;
    for (const std::string& m : mode_order) {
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
  s << "\nInvalid answers confirmed by the prover's own counter-model (printed with -dd): " << all.own_models
    << " of " << all.invalid << "; the others by the counter-model search alone\n";
  // What the reference semantics found, independently of the prover.
  std::map<std::string, std::array<long, 4>> oracle;  // checks, counter-model, cut, undecided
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
    s << "  " << std::left << std::setw(9) << f << std::right << std::setw(6) << o[0] << " checks: " << o[1]
      << " / " << (o[0] - o[1] - o[3]) << " (" << o[2] << ") / " << o[3] << "\n";
  }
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

std::string format_findings(const SweepReport& r, bool with_program) {
  std::ostringstream s;
  for (const CheckResult& c : r.checks) {
    for (size_t k = 0; k < c.findings.size(); ++k) {
      const Finding& f = c.findings[k];
      if (f.judgement != Judgement::Wrong && f.judgement != Judgement::Error) continue;
      const ProverRun& run = c.runs[k].second;
      s << (f.judgement == Judgement::Wrong ? "WRONG " : "ERROR ") << c.fragment << " #" << c.index << " ["
        << c.runs[k].first << "]: " << (f.judgement == Judgement::Wrong ? f.kind : "answered " + run.answer) << "\n";
      s << "  " << f.detail << "\n";
      s << "  file: " << c.file << "\n";
      s << "  built by: " << (c.how.empty() ? "-" : c.how) << "\n";
      s << "  " << c.entailment << "\n";
      if (with_program) s << c.program;
    }
    if (!c.oracle.decided)
      s << "UNDECIDED " << c.fragment << " #" << c.index << ": " << c.oracle.problem << "\n  file: " << c.file
        << "\n  " << c.entailment << "\n";
  }
  return s.str();
}

}  // namespace soundness
