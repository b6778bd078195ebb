// Answers that must not depend on the names in a check, on its mode or on
// the checks before it. Each fixture of tests/e2e/soundness carries, in its
// comments, the argument by hand for its answer; here the built program runs
// it in every mode of its row and each answer must be the right one or
// Unknown. The committed variants of the one-check fixtures (renamed
// variables, conjuncts in another order, six copies) must answer the same
// way as the fixture they come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const std::string fixture_dir = std::string(TALVENOR_SOURCE_DIR) + "/tests/e2e/soundness";

// Every run is stopped after this many seconds; a stopped run has answered
// nothing, which counts as Unknown for each of its checks.
const char* const run_limit = "60";

struct Mode {
  std::string name;
  std::vector<std::string> args;
};

const Mode plain{"default", {}};
const Mode fa{"fa", {"-fa"}};
const Mode xml{"xml", {"-xml", "proof.xml"}};
const Mode fa_xml{"fa_xml", {"-fa", "-xml", "proof.xml"}};
const Mode mf{"mf", {"-mf"}};
const Mode lms{"lms", {"-lms"}};
const Mode no_backjump{"dis_bkj", {"--dis-bkj"}};
const std::vector<Mode> four_modes{plain, fa, xml, fa_xml};

using Answers = std::set<std::string>;
const Answers valid_or_unknown{"Valid", "Unknown"};
const Answers invalid_or_unknown{"Invalid", "Unknown"};
const Answers sat_or_unknown{"Sat", "Unknown"};

struct Row {
  std::string file;  // relative to tests/e2e/soundness
  Mode mode;
  Answers allowed;   // for each check of the file
  int checks;        // how many checks the file holds
  // The arguments of the file's `process` command, when it has one: no
  // quantifier of what it prints may bind them.
  std::vector<std::string> process_args;
  // When set, the file runs with every occurrence of `long_suffix` in its
  // text replaced by this.
  std::string suffix = {};
};

// The number the long-suffix fixtures end their names in (2^52), and the
// numbers around it that each of them is also run with: 2^52 - 1, the
// largest int64_t, 2^63 (past int64_t), the same number with a leading zero,
// and 25 digits. No answer may depend on which.
const std::string long_suffix = "4503599627370496";
const std::vector<std::string> long_suffix_neighbours{
    "4503599627370495", "9223372036854775807", "9223372036854775808", "04503599627370496",
    "1234567890123456789012345"};

// The fixtures that carry a name ending in `long_suffix` where a name may
// stand: an unused declaration, a comment, a cell of the checked formula.
const std::vector<std::string> long_suffix_fixtures{"long_suffix_decl_ls", "long_suffix_decl_lsi",
                                                    "long_suffix_comment", "long_suffix_checksat"};

// The one-check fixtures, with the answers allowed in every mode; their
// variants are judged by the same row.
struct OneCheck {
  std::string stem;
  Answers allowed;
  std::vector<Mode> modes;
};

const std::vector<OneCheck>& one_check_fixtures() {
  static const std::vector<OneCheck> rows = {
      {"capture_lsi_left_cell", invalid_or_unknown, four_modes},
      {"capture_ls_points_to", invalid_or_unknown, four_modes},
      {"capture_sorted_list", invalid_or_unknown, four_modes},
      {"exists_witness", valid_or_unknown, four_modes},
      {"int_lists_union", invalid_or_unknown, {plain, fa, xml, fa_xml, mf, lms}},
      {"int_field_values", invalid_or_unknown, {plain, fa, xml, fa_xml, mf, lms}},
      {"invariant_bound_name", invalid_or_unknown, four_modes},
      {"alloc_bound_name", invalid_or_unknown, four_modes},
      {"invariant_relation_name", invalid_or_unknown, four_modes},
  };
  return rows;
}

const std::vector<std::string> variant_kinds{"ren_u", "ren_pred", "ren_cap",
                                             "ren_all", "shuffle", "rep6"};

std::vector<Row> fixture_rows() {
  std::vector<Row> rows;
  for (const OneCheck& f : one_check_fixtures())
    for (const Mode& m : f.modes) rows.push_back({f.stem + ".ss", m, f.allowed, 1, {}});
  // The counter-model look gives the right side's own free variables
  // values, so this one is refuted outright in the default mode.
  for (Row& r : rows)
    if (r.file == "int_field_values.ss" && r.mode.name == "default") r.allowed = {"Invalid"};
  for (const Mode& m : four_modes) {
    rows.push_back({"exists_witness_six.ss", m, valid_or_unknown, 6, {}});
    rows.push_back({"first_checksat.ss", m, sat_or_unknown, 1, {"u_1", "b"}});
    rows.push_back({"first_process.ss", m, sat_or_unknown, 1, {"u_1", "b"}});
    rows.push_back({"invariants_checksat.ss", m, sat_or_unknown, 3, {}});
  }
  // One name ending in a very large number anywhere in the text.
  const std::vector<Mode> every_mode{plain, fa, xml, fa_xml, mf, lms, no_backjump};
  for (const Mode& m : every_mode) {
    rows.push_back({"long_suffix_decl_ls.ss", m, invalid_or_unknown, 1, {}});
    rows.push_back({"long_suffix_decl_lsi.ss", m, invalid_or_unknown, 1, {}});
    rows.push_back({"long_suffix_comment.ss", m, invalid_or_unknown, 1, {}});
    rows.push_back({"long_suffix_checksat.ss", m, sat_or_unknown, 1, {"u_1", "b"}});
  }
  // Its first check is valid, its second invalid: judged one by one below.
  for (const Mode& m : four_modes)
    rows.push_back({"long_suffix_literal.ss", m, {"Valid", "Invalid", "Unknown"}, 2, {}});
  for (const std::string& n : long_suffix_neighbours)
    for (const Mode& m : four_modes)
      for (const Row& base : std::vector<Row>(rows))
        if (base.mode.name == m.name && base.suffix.empty() &&
            std::find(long_suffix_fixtures.begin(), long_suffix_fixtures.end(),
                      base.file.substr(0, base.file.size() - 3)) != long_suffix_fixtures.end()) {
          Row r = base;
          r.suffix = n;
          rows.push_back(r);
        }
  return rows;
}

std::vector<Row> variant_rows() {
  std::vector<Row> rows;
  for (const OneCheck& f : one_check_fixtures())
    for (const std::string& kind : variant_kinds)
      for (const Mode& m : four_modes)
        rows.push_back({"variants/" + f.stem + "." + kind + ".ss", m, f.allowed,
                        kind == "rep6" ? 6 : 1, {}});
  return rows;
}

// What a failing row shows of itself.
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.file << " [" << r.mode.name << "]";
  if (!r.suffix.empty()) *os << " with " << r.suffix;
}

std::string test_name(const Row& r) {
  std::string s = r.file.substr(0, r.file.size() - 3) + "_" + r.mode.name;
  if (!r.suffix.empty()) s += "_" + r.suffix;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

struct Run {
  int status = -1;
  std::vector<std::string> answers;           // of each entailment or satisfiability check
  std::vector<std::string> process_formulas;  // the lines a `process` printed
  std::string out;
};

// Reads the answers after " ==> Result: " of the checks, in order, and the
// formulas a `process` command printed. A command whose text spans several
// lines starts on the line after "[+] ".
Run read_output(int status, const std::string& out) {
  Run r;
  r.status = status;
  r.out = out;
  std::istringstream in(out);
  std::string line, kind;
  bool header_next = false, in_process_result = false;
  while (std::getline(in, line)) {
    if (header_next || line.rfind("[+] ", 0) == 0) {
      std::string text = header_next ? line : line.substr(4);
      header_next = text.empty() && !header_next;
      kind = text.substr(0, text.find_first_of(" ["));
      in_process_result = false;
      continue;
    }
    if (line.rfind(" ==> Result: ", 0) == 0) {
      if (kind == "CheckEntail" || kind == "CheckSat") r.answers.push_back(line.substr(13));
      in_process_result = kind == "Process";
      continue;
    }
    if (in_process_result && line.rfind("  # ", 0) == 0) r.process_formulas.push_back(line.substr(4));
  }
  return r;
}

Run run_fixture(const Row& row) {
  const std::string dir = testsupport::make_temp_dir();
  std::vector<std::string> argv{"timeout", "-k", "5", run_limit, testsupport::talvenor_bin()};
  argv.insert(argv.end(), row.mode.args.begin(), row.mode.args.end());
  if (row.suffix.empty()) {
    argv.push_back(fixture_dir + "/" + row.file);
  } else {
    std::string text = testsupport::read_file(fixture_dir + "/" + row.file);
    for (size_t at = text.find(long_suffix); at != std::string::npos;
         at = text.find(long_suffix, at + row.suffix.size()))
      text.replace(at, long_suffix.size(), row.suffix);
    argv.push_back(dir + "/" + row.file);
    testsupport::write_file(argv.back(), text);
  }
  testsupport::RunResult res = testsupport::run_program(argv, "", dir);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  Run r = read_output(res.status, res.out);
  // Stopped by the limit (124, or 137 after the kill): every check counts
  // as Unknown, judged against the row like any other answer.
  if (res.status == 124 || res.status == 137) {
    r.answers.assign(static_cast<size_t>(row.checks), "Unknown");
    r.status = 0;
  }
  return r;
}

// The names bound by the quantifiers of a printed formula.
std::set<std::string> bound_names(const std::string& formula) {
  std::set<std::string> names;
  static const std::regex binder(R"(exists ([^.]*)\.)");
  for (auto it = std::sregex_iterator(formula.begin(), formula.end(), binder);
       it != std::sregex_iterator(); ++it) {
    std::string list = (*it)[1];
    std::istringstream parts(list);
    std::string name;
    while (std::getline(parts, name, ',')) {
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      // A typed binder prints as "u: node"; the name is before the colon.
      name = name.substr(0, name.find(':'));
      name.erase(name.find_last_not_of(' ') + 1);
      names.insert(name);
    }
  }
  return names;
}

// A file whose checks have different answers says so here, check by check.
Answers allowed_for(const Row& row, size_t check) {
  if (row.file == "long_suffix_literal.ss") return check == 0 ? valid_or_unknown : invalid_or_unknown;
  return row.allowed;
}

void judge(const Row& row) {
  Run r = run_fixture(row);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(r.answers.size(), static_cast<size_t>(row.checks)) << r.out;
  for (size_t i = 0; i < r.answers.size(); ++i)
    EXPECT_TRUE(allowed_for(row, i).count(r.answers[i]) > 0)
        << "check " << i + 1 << " of " << row.file << " answered " << r.answers[i] << "\n"
        << r.out;
  if (!row.process_args.empty()) {
    EXPECT_FALSE(r.process_formulas.empty()) << r.out;
    for (const std::string& f : r.process_formulas)
      for (const std::string& arg : row.process_args)
        EXPECT_EQ(bound_names(f).count(arg), 0u)
            << "the unfolding binds its own argument " << arg << ": " << f;
  }
}

class SoundnessFixture : public ::testing::TestWithParam<Row> {};

TEST_P(SoundnessFixture, AnswersRightOrUnknown) { judge(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fixtures, SoundnessFixture, ::testing::ValuesIn(fixture_rows()),
                         [](const auto& info) { return test_name(info.param); });

class SoundnessVariant : public ::testing::TestWithParam<Row> {};

TEST_P(SoundnessVariant, AnswersAsItsFixture) { judge(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Variants, SoundnessVariant, ::testing::ValuesIn(variant_rows()),
                         [](const auto& info) { return test_name(info.param); });

// The table and the folder agree: a fixture or variant on disk that no row
// runs is a check nobody looks at.
TEST(SoundnessFixtures, EveryFileHasARow) {
  std::set<std::string> named;
  for (const Row& r : fixture_rows()) named.insert(r.file);
  for (const Row& r : variant_rows()) named.insert(r.file);
  std::set<std::string> on_disk;
  for (const std::string& n : testsupport::dir_entries(fixture_dir))
    if (n.size() > 3 && n.substr(n.size() - 3) == ".ss") on_disk.insert(n);
  for (const std::string& n : testsupport::dir_entries(fixture_dir + "/variants"))
    on_disk.insert("variants/" + n);
  EXPECT_EQ(on_disk, named);
}

// The process argument check reads binder lists as the program prints them.
TEST(SoundnessFixtures, BoundNamesOfAPrintedFormula) {
  EXPECT_EQ(bound_names("emp & u_1=b"), std::set<std::string>{});
  EXPECT_EQ(bound_names("(exists u_1,u_2. u_1->node{u_1} * ls(u_2,b))"),
            (std::set<std::string>{"u_1", "u_2"}));
  EXPECT_EQ(bound_names("(exists u: node. ls(u,null)) * (exists v_3. emp)"),
            (std::set<std::string>{"u", "v_3"}));
}

}  // namespace
