// Runs the prover on generated checks, one child process per check and mode,
// and judges every definite answer against the reference semantics.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "generator.h"
#include "oracle.h"

namespace soundness {

struct Mode {
  std::string name;
  std::vector<std::string> flags;
  bool proof_file = false;  // add `-xml FILE`: writing a proof switches the quick counter-model look off
};

// default, look-off, fa, fa-look-off
const std::vector<Mode>& all_modes();

// What one run of the prover did.
struct ProverRun {
  std::string answer;  // "Valid", "Invalid", "Unknown", or empty when none was printed
  std::optional<std::string> model_line;  // the text after " ==> Counter-model: "
  bool killed = false;  // stopped at the time limit
  int status = 0;       // exit status, or 128 + signal
  std::string problem;  // an "Error:" / "Exception:" line, a crash, or a missing answer
  double seconds = 0;
};

// Reads the run's outputs. `killed` runs answer Unknown.
ProverRun read_run(const std::string& out, const std::string& err, int status, bool killed);

// Starts `argv` (never through a shell) in `workdir` with its outputs in the
// given files, and stops it with SIGKILL after `limit_seconds`.
ProverRun run_prover(const std::vector<std::string>& argv, const std::string& workdir, double limit_seconds);

// What the reference semantics says about one entailment.
struct OracleVerdict {
  bool decided = true;   // false when the entailment is outside what it reads exactly
  std::string problem;   // why not
  CounterModelSearch search;
};

OracleVerdict consult(const Program& prog, const Entailment& e, const SearchBounds& b);

enum class Judgement { Fine, Wrong, Error, Unjudged };

struct Finding {
  Judgement judgement = Judgement::Fine;
  std::string kind;    // for a wrong answer: its kind
  std::string detail;  // the counter-model, or why the prover's model is none
  bool own_model = false;  // an Invalid confirmed by the counter-model the prover printed
};

// Judges one answer. `dd` is the run with `-dd` added that follows an Invalid
// answer (it may print the counter-model); it is ignored for other answers.
Finding judge(const Program& prog, const Entailment& e, const OracleVerdict& oracle, const ProverRun& run,
              const ProverRun* dd);

struct SweepOptions {
  std::string prover;
  uint64_t seed = 1;
  long checks = 100;  // entailments, each run in every mode
  std::vector<std::string> fragments;  // empty: all
  std::vector<std::string> modes;      // empty: all
  int jobs = 2;
  double limit_seconds = 4;
  std::string dir;  // where the program files go; empty: a fresh temporary folder
  bool keep = false;  // keep every program file (else only those of wrong answers and errors)
  // Run a copy of the prover taken at the start, so that a rebuild during a
  // long sweep changes no answer half-way.
  bool copy_prover = true;
  SearchBounds bounds;
  // For an Invalid answer that neither its own counter-model nor the first
  // search confirms.
  SearchBounds deep_bounds{7, 400000, 20000000};
  long only_index = -1;  // run just this index of each fragment
  std::ostream* progress = nullptr;
};

struct CheckResult {
  std::string fragment;
  long index = 0;
  std::string file, program, how;
  std::string entailment;
  OracleVerdict oracle;
  bool deep_searched = false;  // the search was run again with deep_bounds
  std::vector<std::pair<std::string, ProverRun>> runs;  // by mode
  std::vector<Finding> findings;                        // by mode
};

struct Tally {
  long valid = 0, invalid = 0, unknown = 0, killed = 0, wrong = 0, errors = 0, unjudged = 0;
  long own_models = 0;  // Invalid answers confirmed by the prover's own counter-model
};

struct SweepReport {
  uint64_t seed = 0;
  std::string dir;
  std::vector<CheckResult> checks;
  std::map<std::string, std::map<std::string, Tally>> tally;  // fragment -> mode -> counts
  std::map<std::string, std::map<std::string, long>> wrong_kinds;  // mode -> kind -> count
  double seconds = 0;
  long wrong() const;
  long errors() const;
};

SweepReport run_sweep(const SweepOptions& o);

std::string format_table(const SweepReport& r, const std::vector<std::string>& mode_order);
// One block per wrong answer or error: where, what, the program file and text.
std::string format_findings(const SweepReport& r, bool with_program);

}  // namespace soundness
