// Runs the prover on generated programs of a few checks each, one child
// process per program file and mode, and judges every definite answer against
// the reference semantics. Each program is also run in other words (renamed,
// reordered: see make_variant); a definite answer that changes between them
// is a fault of its own, a flip, whatever the reference semantics says.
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

// What one run of the prover did for one check of its program.
struct ProverRun {
  std::string answer;  // "Valid", "Invalid", "Unknown", or empty when none was printed
  std::optional<std::string> model_line;  // the text after " ==> Counter-model: "
  bool killed = false;  // stopped at the time limit
  int status = 0;       // exit status, or 128 + signal
  std::string problem;  // an "Error:" / "Exception:" line, a crash, or a missing answer
  double seconds = 0;   // of the whole run
};

// Reads the outputs of a run of a program with `checks` checks: one entry per
// check, in the program's order, each answer taken from the output block that
// the check's "[+] CheckEntail" line opens. A killed run answers Unknown for
// the checks it did not reach; a failed run (an error line, a crash) leaves
// the problem on the checks it did not answer, or on the last one when it
// answered all.
std::vector<ProverRun> read_runs(const std::string& out, const std::string& err, int status, bool killed,
                                 size_t checks);
// The same for a program of one check.
ProverRun read_run(const std::string& out, const std::string& err, int status, bool killed);

// Starts `argv` (never through a shell) in `workdir` with its outputs in the
// given files, stops it with SIGKILL after `limit_seconds`, and reads its
// answers to `checks` checks.
std::vector<ProverRun> run_prover(const std::vector<std::string>& argv, const std::string& workdir,
                                  double limit_seconds, size_t checks = 1);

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
  long checks = 100;  // entailments, each run in every mode (rounded up to whole program files)
  int per_file = 3;   // checks in one program file
  // Runs of each program in other words besides the original: minted names,
  // bound names, an unused declaration added (alone or with minted names, by
  // turns from file to file), reordered only, in turn.
  int variants = 2;
  std::vector<std::string> fragments;  // empty: all
  std::vector<std::string> modes;      // empty: all
  int jobs = 2;
  double limit_seconds = 4;  // per check: a program's run may take this times its checks
  std::string dir;  // where the program files go; empty: a fresh temporary folder
  bool keep = false;  // keep every program file (else only those of wrong answers and errors)
  // Run a copy of the prover taken at the start, so that a rebuild during a
  // long sweep changes no answer half-way.
  bool copy_prover = true;
  SearchBounds bounds;
  // For an Invalid answer that neither its own counter-model nor the first
  // search confirms.
  SearchBounds deep_bounds{7, 400000, 20000000};
  long only_index = -1;  // run just the program holding this check index of each fragment
  // Start no program file after this many seconds (0: no limit); the files
  // run are always the first ones, so the report is that of fewer checks.
  double max_seconds = 0;
  std::ostream* progress = nullptr;
};

// One program as it was run: the original or a variant.
struct Version {
  std::string name;        // "original", "minted names", ...
  std::string file;
  std::string entailment;  // the check as this version writes it
};

// One answer to a check: in which version and mode, and its judgement.
struct Outcome {
  size_t version = 0;
  std::string mode;
  ProverRun run;
  Finding finding;
};

struct CheckResult {
  std::string fragment;
  long index = 0;
  std::string file, program, how;  // the original program
  std::string entailment;
  OracleVerdict oracle;
  bool deep_searched = false;  // the search was run again with deep_bounds
  std::vector<Version> versions;
  std::vector<Outcome> outcomes;  // by version, then by mode
  // Modes whose definite answers differ between versions, with what each said.
  std::vector<std::pair<std::string, std::string>> flips;
};

struct Tally {
  long valid = 0, invalid = 0, unknown = 0, killed = 0, wrong = 0, errors = 0, unjudged = 0;
  long own_models = 0;  // Invalid answers confirmed by the prover's own counter-model
  long flips = 0;       // checks whose definite answers differ between versions
};

struct SweepReport {
  uint64_t seed = 0;
  std::string dir;
  std::vector<CheckResult> checks;
  std::map<std::string, std::map<std::string, Tally>> tally;  // fragment -> mode -> counts
  std::map<std::string, std::map<std::string, long>> wrong_kinds;  // mode -> kind -> count
  double seconds = 0;
  long files_planned = 0, files_run = 0;
  long wrong() const;
  long errors() const;
  long flips() const;
};

// Confirms each lemma of the fragments by the reference semantics (no
// counter-model within `b`); throws std::runtime_error naming one that is not.
void confirm_lemmas(const std::vector<const Fragment*>& frags, const SearchBounds& b);

SweepReport run_sweep(const SweepOptions& o);

std::string format_table(const SweepReport& r, const std::vector<std::string>& mode_order);
// One block per wrong answer, error or flip: where, what, the program files and text.
std::string format_findings(const SweepReport& r, bool with_program);

}  // namespace soundness
