// Searches steered from outside: a user answering the interactive questions
// on standard input, and a learning script ranking the rule classes. The
// script is a small stand-in written here: a "python" first on PATH that runs
// the QueryRule.py of the working directory, which answers every query with a
// fixed ranking.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/globals_settings.h"
#include "proof/learner.h"
#include "proof/proof.h"
#include "prover/program_fixture.h"
#include "prover/prover.h"
#include "prover/search/search.h"
#include "pure/process.h"
#include "support/test_support.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::search_tests;

// ---- interactive runs ------------------------------------------------------

// A valid entailment proved by the user's numbers, then automatic mode; a
// goal quit with "q"; and the end of input, which quits every goal that is
// still asked about. The prompts appear when output is not muted.
TEST(InteractiveProof, NumbersAutomaticQuitAndEndOfInput) {
  globals::reset_settings();
  source src = load(kLists +
                    "checkentail x -> node{y} * y -> node{null} |- ls(x, null);\n"
                    "checkentail x -> node{y} |- ls(x, y);\n"
                    "checkentail x -> node{y} * y -> node{z} |- ls(x, z);\n");
  ASSERT_EQ(src.ents.size(), 3u);
  std::string out;
  globals::mvl first, second, third;
  {
    // An invalid answer first, then the first candidate twice, then
    // automatic for the rest of that goal; "q" for the next entailment's
    // first question; nothing at all for the third.
    scripted_io io("7\n1\n1\na\nq\n", /*mute=*/false);
    first = prover::check_entailment(src.prog, src.ents[0], true);
    second = prover::check_entailment(src.prog, src.ents[1], true);
    third = prover::check_entailment(src.prog, src.ents[2], true);
    out = io.out();
  }
  EXPECT_EQ(first, globals::mvl::MvlTrue) << out;
  // Quitting and a closed input never prove anything, and never refute a
  // valid entailment either.
  EXPECT_EQ(second, globals::mvl::MvlUnkn) << out;
  EXPECT_EQ(third, globals::mvl::MvlUnkn) << out;

  // The dialogue's own texts.
  EXPECT_NE(out.find("\n$$$ >> PROVING ENTAILMENT GOAL: \n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n$$$ >> CANDIDATE RULE : \n [1] "), std::string::npos) << out;
  EXPECT_NE(out.find("$$$ Choose a rule [1"), std::string::npos) << out;
  EXPECT_NE(out.find("/a/q]: "), std::string::npos) << out;
  EXPECT_EQ(count_occurrences(out, "\n!!! Invalid derivation id. Please try again!\n"), 1u) << out;
  // Five answers were given, each to one question; after the end of input
  // each remaining question is asked once and answered "q", never again.
  const size_t asked = count_occurrences(out, "$$$ Choose a ");
  EXPECT_GE(asked, 6u) << out;
  EXPECT_LT(asked, 40u) << out;
}

// ---- learner-guided runs ----------------------------------------------------

// PATH with a folder put first, for the lifetime of the object.
class path_first {
 public:
  explicit path_first(const std::string& dir) {
    const char* p = std::getenv("PATH");
    old_ = p ? p : "";
    ::setenv("PATH", (dir + ":" + old_).c_str(), 1);
  }
  ~path_first() { ::setenv("PATH", old_.c_str(), 1); }
  path_first(const path_first&) = delete;
  path_first& operator=(const path_first&) = delete;

 private:
  std::string old_;
};

// The working directory changed for the lifetime of the object.
class in_dir {
 public:
  explicit in_dir(const std::string& dir) {
    char buf[4096];
    old_ = ::getcwd(buf, sizeof buf) ? buf : ".";
    EXPECT_EQ(::chdir(dir.c_str()), 0);
  }
  ~in_dir() { (void)::chdir(old_.c_str()); }
  in_dir(const in_dir&) = delete;
  in_dir& operator=(const in_dir&) = delete;

 private:
  std::string old_;
};

// A folder holding the stand-in: bin/python runs the script it is given,
// and QueryRule.py (a shell script) answers each query (a goal profile,
// ended by its closing line) with `ranking`, after a line of chatter that
// the client must skip. The script notes its arguments and counts the queries it answered.
std::string make_stand_in(const std::string& ranking) {
  const std::string dir = testsupport::make_temp_dir();
  EXPECT_EQ(::mkdir((dir + "/bin").c_str(), 0755), 0);
  // "python QueryRule.py ARGS" runs the script with the shell instead.
  testsupport::write_file(dir + "/bin/python", "#!/bin/sh\nexec /bin/sh \"$@\"\n");
  EXPECT_EQ(::chmod((dir + "/bin/python").c_str(), 0755), 0);
  std::string script = R"sh(echo "$0 $*" > args.txt
n=0
while IFS= read -r line; do
  case "$line" in
    "</profile>")
      n=$((n + 1))
      echo "$n" > queries.txt
      echo "thinking about query $n"
      echo "Output rule: RANKING"
      ;;
  esac
done
)sh";
  script.replace(script.find("RANKING"), 7, ranking);
  testsupport::write_file(dir + "/QueryRule.py", script);
  return dir;
}

// The script's process is kept for the whole run; each test starts its own.
void forget_learning_script() {
  process::close_process(learner::query_process());
  learner::query_process() = process::mk_dummy_proc("ML", "python", {});
}

int read_count(const std::string& file) {
  const std::string s = testsupport::read_file(file);
  return s.empty() ? 0 : std::stoi(s);
}

void walk(const proof::proof_tree& t, const std::function<void(const proof::PtDerive&)>& f) {
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, proof::PtDerive>) f(n);
        for (const auto& s : n.sub_trees) walk(s, f);
      },
      t->v);
}

bool is_spatial(proof::meta_rule m) {
  return m != proof::meta_rule::MrAxiom && m != proof::meta_rule::MrNormalize &&
         m != proof::meta_rule::MrUnknown;
}

struct guided_search {
  proof::proof_tree tree;
  std::vector<proof::rule> ml_rules;       // applications of rules the learner chose
  std::vector<proof::rule> spatial_rules;  // every spatial application, in order
  std::vector<proof::rule> candidates;     // the spatial candidates of the root goal
  int queries = 0;
  std::string args;
};

// The entailment's root goal with the learner answering `ranking`: its
// spatial candidates go through the spatial pipeline (`pipeline_only`), or
// the whole search runs.
guided_search run_guided(const std::string& entailment, const std::string& ranking, bool hybrid,
                         bool pipeline_only) {
  globals::reset_settings();
  globals::ml = true;
  globals::ml_hybrid = hybrid;
  source src = load(kLists + entailment);
  const std::string dir = make_stand_in(ranking);
  guided_search r;
  {
    path_first path(dir + "/bin");
    in_dir cd(dir);
    forget_learning_script();
    proof::goal g = mk_goal(src.prog, src.ents[0]);
    proof::prover_state ps = proof::mk_prover_state(src.prog, g, false);
    if (pipeline_only) {
      r.candidates = prover::choose_spatial_rules(ps, g);
      r.tree = prover::process_spatial_rules(ps, g, r.candidates);
    } else {
      r.tree = prover::prove_one_goal(ps, g);
    }
    forget_learning_script();
  }
  walk(r.tree, [&](const proof::PtDerive& d) {
    if (!is_spatial(proof::get_meta_rule(d.rule))) return;
    r.spatial_rules.push_back(d.rule);
    // The application carries the source of the rule it applied.
    if (d.heur == proof::heuristic_source::ML) r.ml_rules.push_back(d.rule);
  });
  r.queries = read_count(dir + "/queries.txt");
  r.args = testsupport::read_file(dir + "/args.txt");
  return r;
}

// The root goal has candidates of several classes (induction on the left
// segment, unfolding the right one); only the class the script puts first
// (one class is kept by default) is tried there.
const char* const two_classes = "checkentail ls(x, y) * y -> node{null} |- ls(x, null);\n";

std::vector<proof::meta_rule> classes_of(const std::vector<proof::rule>& rs) {
  std::vector<proof::meta_rule> ms;
  for (const proof::rule& r : rs) {
    proof::meta_rule m = proof::get_meta_rule(r);
    if (std::find(ms.begin(), ms.end(), m) == ms.end()) ms.push_back(m);
  }
  return ms;
}

TEST(LearnerGuided, TheClassRankedFirstIsTaken) {
  struct row {
    const char* ranking;
    proof::meta_rule first;
  };
  const std::vector<row> rows = {
      {"((3, 0.9);(4, 0.8);(2, 0.1))", proof::meta_rule::MrViewRight},
      {"((4, 0.9);(3, 0.8))", proof::meta_rule::MrInduction},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.ranking);
    guided_search s = run_guided(two_classes, r.ranking, /*hybrid=*/false, true);
    // Both classes are among the candidates, so the choice is the script's.
    const std::vector<proof::meta_rule> cs = classes_of(s.candidates);
    ASSERT_NE(std::find(cs.begin(), cs.end(), proof::meta_rule::MrViewRight), cs.end());
    ASSERT_NE(std::find(cs.begin(), cs.end(), proof::meta_rule::MrInduction), cs.end());
    EXPECT_GE(s.queries, 1);
    EXPECT_EQ(s.args, "QueryRule.py -i -m nn -t 5\n");
    // Every attempt on the root goal is of the ranked class, marked as the
    // learner's; the first of them is the first spatial application.
    const auto* root = std::get_if<proof::PtSearch>(&s.tree->v);
    ASSERT_NE(root, nullptr);
    ASSERT_FALSE(root->sub_trees.empty());
    for (const proof::proof_tree& t : root->sub_trees) {
      const auto* d = std::get_if<proof::PtDerive>(&t->v);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(proof::get_meta_rule(d->rule), r.first) << proof::pr_rule(d->rule);
      EXPECT_EQ(d->heur, proof::heuristic_source::ML) << proof::pr_rule(d->rule);
    }
    ASSERT_FALSE(s.ml_rules.empty());
    EXPECT_EQ(s.ml_rules.front(), s.spatial_rules.front());
    EXPECT_EQ(proof::get_ptree_heur(s.tree), proof::heuristic_source::ML);
    // Whatever the learner says, a valid entailment is never refuted.
    EXPECT_NE(proof::get_ptree_validity(s.tree), globals::mvl::MvlFalse);
  }
}

// An empty answer: in hybrid mode no class is confident, the heuristics
// decide and the entailment is proved; in plain learning mode no rule is
// left and the goal stays unproved, never refuted.
TEST(LearnerGuided, EmptyAnswer) {
  guided_search h = run_guided(two_classes, "()", /*hybrid=*/true, false);
  EXPECT_GE(h.queries, 1);
  EXPECT_EQ(proof::get_ptree_validity(h.tree), globals::mvl::MvlTrue);
  EXPECT_TRUE(h.ml_rules.empty());

  guided_search p = run_guided(two_classes, "()", /*hybrid=*/false, true);
  EXPECT_EQ(p.queries, 1);
  EXPECT_NE(proof::get_ptree_validity(p.tree), globals::mvl::MvlFalse);
  EXPECT_TRUE(p.spatial_rules.empty());
}

// Hybrid mode with a class at the threshold behaves like plain learning;
// below it the heuristics take over and nothing is the learner's.
TEST(LearnerGuided, HybridConfidenceThreshold) {
  guided_search sure = run_guided(two_classes, "((4, 0.5))", /*hybrid=*/true, true);
  ASSERT_FALSE(sure.ml_rules.empty());
  EXPECT_EQ(proof::get_meta_rule(sure.spatial_rules.front()), proof::meta_rule::MrInduction);

  guided_search unsure = run_guided(two_classes, "((4, 0.49))", /*hybrid=*/true, true);
  EXPECT_GE(unsure.queries, 1);
  EXPECT_TRUE(unsure.ml_rules.empty());
  EXPECT_FALSE(unsure.spatial_rules.empty());
}

// The whole program with "-mlh" and a script that answers nothing: the run
// ends normally and the result comes from the heuristics.
TEST(LearnerGuided, WholeRunHybridWithEmptyAnswers) {
  const std::string dir = make_stand_in("()");
  testsupport::write_file(dir + "/lists.ss", kLists + two_classes);
  path_first path(dir + "/bin");
  testsupport::RunResult run = testsupport::run_talvenor({"-mlh", "lists.ss"}, "", dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\n ==> Result: Valid\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(">>> ML recommend meta-rule: \n"), std::string::npos) << run.out;
  EXPECT_GE(read_count(dir + "/queries.txt"), 1);
}

}  // namespace
