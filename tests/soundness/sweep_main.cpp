// soundness_sweep: runs the prover on random small entailments and judges
// every definite answer against the reference semantics, and runs each
// program again in other words to see that no definite answer flips. Exits 1
// when an answer is wrong or flips or a run fails, 2 on a command-line error.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "sweep.h"

namespace {

// Printed alone for -h or --help, and after the message of any command-line error before exiting
// with status 2.
const char* kUsage =
    "usage: soundness_sweep [options]\n"
    "  --checks N       entailments to generate, each run in every mode (default 200)\n"
    "  --per-file N     checks in one program file (default 3; 1 gives the sweeps of single checks)\n"
    "  --variants N     runs of each program in other words besides the original: minted names,\n"
    "                   bound names, an unused declaration over a long-suffixed name added\n"
    "                   (alone, or with minted names in every other file), reordered only,\n"
    "                   in turn (default 2; 0: none)\n"
    "  --seed N         the seed they are generated from (default: from the clock, printed)\n"
    "  --fragments A,B  fragments to draw from (default: all; --list names them)\n"
    "  --modes A,B      default, look-off, fa, fa-look-off (default: all)\n"
    "  --jobs N         checks run at once (default: the number of cores)\n"
    "  --limit S        seconds per check a run may take before it is stopped and the checks it\n"
    "                   did not reach count as Unknown (default 4)\n"
    "  --cells N        largest heap of the counter-model search (default 5; an unconfirmed\n"
    "                   Invalid is searched again with two more)\n"
    "  --max-seconds S  start no program file after S seconds; the report covers the files run\n"
    "  --index I        only the program holding the I-th check of each fragment (to replay one)\n"
    "  --show-wrong     print each wrong answer: program file, entailment, counter-model\n"
    "  --dir DIR        write the program files there (default: a fresh temporary folder)\n"
    "  --keep           keep every program file, not only those of wrong answers\n"
    "  --prover PATH    the prover to run (default: the built talvenor)\n"
    "  --list           list the fragments and their predicates, and exit\n";

// Splits on commas and drops empty items, so "ls,,tree" gives two names and "" gives none; an
// empty list leaves the option at its default of every fragment or mode.
std::vector<std::string> split_list(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

// Reads a base-10 count for option `opt` and throws std::invalid_argument, which main turns into
// exit status 2.
long number(const std::string& opt, const char* text) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // Rejects empty text, trailing characters and negatives: "12x" fails because end stops at 'x',
  // and "-3" fails on v < 0.
  if (!*text || *end || v < 0) throw std::invalid_argument(opt + " wants a number, not '" + text + "'");
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace soundness;
  SweepOptions o;
  o.prover = TALVENOR_BIN;
  o.checks = 200;
  // hardware_concurrency may report 0, so the job count is held at one or more.
  o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // The seed is reduced modulo 1000000007 and printed with the header, so a run seeded from the
  // clock can still be replayed with --seed.
  o.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() / 1000) % 1000000007ULL;
  bool show = false;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      // Takes the argument after an option and advances i past it, so the loop never reads a value
      // as an option; an option given last throws instead.
      auto value = [&]() -> const char* {
        if (i + 1 >= argc) throw std::invalid_argument(a + " wants a value");
        return argv[++i];
      };
      if (a == "--checks") o.checks = number(a, value());
      else if (a == "--seed") o.seed = static_cast<uint64_t>(number(a, value()));
      else if (a == "--per-file") o.per_file = static_cast<int>(std::max(1L, number(a, value())));
      else if (a == "--variants") o.variants = static_cast<int>(number(a, value()));
      else if (a == "--fragments") o.fragments = split_list(value());
      else if (a == "--modes") o.modes = split_list(value());
      else if (a == "--jobs") o.jobs = static_cast<int>(std::max(1L, number(a, value())));
      else if (a == "--limit") {
        const char* t = value();
        char* end = nullptr;
        o.limit_seconds = std::strtod(t, &end);
        // Seconds may be fractional ("0.5"), but must be a whole positive number: "0" and "2s" are
        // refused.
        if (!*t || *end || o.limit_seconds <= 0) throw std::invalid_argument("--limit wants seconds");
      } else if (a == "--cells") {
        o.bounds.max_cells = static_cast<int>(number(a, value()));
        // The deep search keeps at least two cells more than the first and is never lowered:
        // --cells 7 makes it 9 or more.
        o.deep_bounds.max_cells = std::max(o.deep_bounds.max_cells, o.bounds.max_cells + 2);
      }
      else if (a == "--index") o.only_index = number(a, value());
      else if (a == "--max-seconds") o.max_seconds = static_cast<double>(number(a, value()));
      else if (a == "--show-wrong") show = true;
      else if (a == "--dir") o.dir = value();
      else if (a == "--keep") o.keep = true;
      else if (a == "--prover") o.prover = value();
      else if (a == "--list") {
        // --list prints and exits at once, so options after it are never read.
        for (const Fragment& f : fragments()) {
          std::cout << f.name << ":";
          for (const PredDef& d : f.prog.preds) std::cout << " " << d.name;
          std::cout << "\n";
        }
        return 0;
      } else if (a == "-h" || a == "--help") {
        std::cout << kUsage;
        return 0;
      } else {
        throw std::invalid_argument("unknown option " + a);
      }
    }
    // Fragment names are checked only after every option is read, so a bad name exits with status
    // 2 before any program file is written.
    for (const std::string& f : o.fragments)
      if (!find_fragment(f)) throw std::invalid_argument("no fragment '" + f + "' (--list names them)");
  } catch (const std::exception& e) {
    std::cerr << "soundness_sweep: " << e.what() << "\n" << kUsage;
    return 2;
  }
  std::cout << "sweep seed: " << o.seed << "\n"
            << "prover: " << o.prover << "\n"
            << "checks: " << (o.only_index >= 0 ? "index " + std::to_string(o.only_index) : std::to_string(o.checks))
            << ", " << o.per_file << " per file, " << o.variants << " variants of each"
            << ", jobs: " << o.jobs << ", limit: " << o.limit_seconds << " s per check, heaps up to "
            << o.bounds.max_cells << " cells" << std::endl;
  // Hands run_sweep the stream it writes progress to while files run.
  o.progress = &std::cout;
  SweepReport r;
  try {
    // A failure inside the sweep also exits with status 2, but without the usage text.
    r = run_sweep(o);
  } catch (const std::exception& e) {
    std::cerr << "soundness_sweep: " << e.what() << "\n";
    return 2;
  }
  // Table columns follow the modes in the order given, or every mode when none was given.
  std::vector<std::string> order;
  if (o.modes.empty()) {
    for (const Mode& m : all_modes()) order.push_back(m.name);
  } else {
    order = o.modes;
  }
  std::cout << "\n" << format_table(r, order);
  if (show) {
    std::string f = format_findings(r, false);
    if (!f.empty()) std::cout << "\n" << f;
  }
  long answers = 0;
  // Each check contributes one outcome per mode and program version it was answered in, so answers
  // can exceed checks.
  for (const CheckResult& c : r.checks) answers += static_cast<long>(c.outcomes.size());
  std::cout << "\n"
            << r.checks.size() << " checks, " << answers << " answers in " << static_cast<long>(r.seconds)
            << " s: " << r.wrong() << " wrong answers, " << r.flips() << " flips, " << r.errors() << " errors";
  if (!r.dir.empty()) std::cout << "; program files in " << r.dir;
  const long checks_run = static_cast<long>(r.checks.size());
  // The sweep planned more files than it ran only when --max-seconds stopped it early.
  if (r.files_run < r.files_planned)
    std::cout << "\nstopped by --max-seconds: " << r.files_run << " of " << r.files_planned
              << " program files run, the first " << checks_run << " checks";
  // When stopped early, the replay line asks for just the checks that ran, so a replay covers the
  // same files; --index, --cells, --limit, --jobs and --prover are not repeated in it.
  std::cout << "\nreplay: soundness_sweep --seed " << o.seed << " --checks "
            << (r.files_run < r.files_planned ? checks_run : o.checks) << " --per-file "
            << o.per_file << " --variants " << o.variants;
  if (!o.modes.empty()) {
    std::cout << " --modes ";
    for (size_t i = 0; i < o.modes.size(); ++i) std::cout << (i ? "," : "") << o.modes[i];
  }
  if (!o.fragments.empty()) {
    std::cout << " --fragments ";
    for (size_t i = 0; i < o.fragments.size(); ++i) std::cout << (i ? "," : "") << o.fragments[i];
  }
  std::cout << "\n";
  // Any wrong answer, flip or failed run gives status 1, which callers can tell apart from status
  // 2 for a usage error.
  return r.wrong() || r.flips() || r.errors() ? 1 : 0;
}
