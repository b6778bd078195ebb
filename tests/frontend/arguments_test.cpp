// The option table: help layout rules, the order in which options act, and
// the words each kind of option accepts.
#include "frontend/arguments.h"
#include "proof/latex.h"
#include "proof/xml.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/globals_settings.h"
#include "pure/puretp.h"

namespace {

using arguments::CommandLineError;

// Each test starts from reset settings and cleared debug and trace flags, so options parsed in one
// test never reach the next. TearDown also puts puretp::prover back to Z3bin, because the "-tp
// z3lib" case writes that global.
class ArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    debug::debug = debug::debug_deep = debug::mute = debug::trace = false;
    debug::trace_by_regex = debug::trace_chronological = false;
    debug::trace_regex.clear();
  }
  void TearDown() override {
    SetUp();
    puretp::prover = puretp::prover_kind::Z3bin;
  }

  // Parses the words after the program name; returns the non-option words.
  static std::vector<std::string> parse(std::vector<std::string> words) {
    // The program name goes first because parse reads the words as a full command line. The
    // rejection messages print that name as "prog: unknown option ...".
    words.insert(words.begin(), "prog");
    std::vector<std::string> files;
    // Each non-option word reaches the callback in command-line order. "HEADER\n" is the header
    // that starts every help text this call prints.
    arguments::parse(
        words, [&](const std::string& f) { files.push_back(f); }, "HEADER\n");
    return files;
  }
  // Returns the CommandLineError message, or "(accepted)" when parsing finishes. Any other
  // exception type still propagates to the test.
  static std::string rejection(const std::vector<std::string>& words) {
    try {
      parse(words);
    } catch (const CommandLineError& e) {
      return e.message();
    }
    return "(accepted)";
  }
};

// Some rows carry several keys, such as "-lm" and "--lemma", so 42 rows hold 54 keys.
// flattened_options has one entry per key, so its size equals that sum.
TEST_F(ArgumentsTest, TableHasAllRowsAndKeys) {
  size_t keys = 0;
  for (const auto& row : arguments::option_table()) keys += row.keys.size();
  EXPECT_EQ(arguments::option_table().size(), 42u);
  EXPECT_EQ(keys, 54u);
  EXPECT_EQ(arguments::flattened_options().size(), 54u);
}

// The key column is 20 counted characters wide. "-i" counts 2 and gets 18 spaces, and a key of
// exactly 20 characters gets none. A 21-character key pushes the text onto a continuation line.
TEST_F(ArgumentsTest, HelpColumnLayout) {
  arguments::action plain;
  arguments::action choice;
  choice.kind = arguments::kind::Choice;
  choice.choices = {"z3lib", "z3bin"};
  // Every continuation line, whether from a long key or a newline inside the help, starts with a
  // newline and 23 spaces.
  const std::string next_line = "\n" + std::string(23, ' ');
  struct Row {
    std::string key;
    const arguments::action* act;
    std::string help;
    std::string column;
  };
  const std::vector<Row> rows = {
      {"-i", &plain, "Mode interactive.", std::string(18, ' ') + "Mode interactive."},
      // A choice counts its words: "-tp" with two five-letter words counts 16.
      {"-tp", &choice, "Set prover", "    Set prover"},
      {std::string(20, 'k'), &plain, "H", "H"},
      {std::string(21, 'k'), &plain, "H", next_line + "H"},
      {"-x", &plain, "one \ntwo", std::string(18, ' ') + "one " + next_line + "two"},
      // Empty pieces at the ends are dropped, those in the middle kept.
      {"-x", &plain, "\none\n\ntwo\n",
       std::string(18, ' ') + "one" + next_line + next_line + "two"},
      {"-x", &plain, "", ""},
  };
  // Streams the key and help on failure so the failing row can be found.
  for (const auto& r : rows)
    EXPECT_EQ(arguments::help_column(r.key, *r.act, r.help), r.column) << r.key << " " << r.help;
}

TEST_F(ArgumentsTest, HelpKeysPrintAndParsingGoesOn) {
  std::ostringstream out;
  // std::cout is redirected into a string. The catch restores it before rethrowing, so a failing
  // parse does not leave later output captured.
  std::streambuf* old = std::cout.rdbuf(out.rdbuf());
  std::vector<std::string> files;
  try {
    files = parse({"-h", "a.ss", "--help", "-b", "b.ss"});
  } catch (...) {
    std::cout.rdbuf(old);
    throw;
  }
  std::cout.rdbuf(old);
  const std::string help = arguments::help_text("HEADER\n");
  // Each of "-h" and "--help" prints the full help when it is met, and parsing continues. That
  // gives two copies, and both files after them are still collected.
  EXPECT_EQ(out.str(), help + help);
  EXPECT_EQ(files, (std::vector<std::string>{"a.ss", "b.ss"}));
  EXPECT_TRUE(debug::mute);
  // The help text starts with the header, a blank line, then the first row indented two spaces.
  EXPECT_EQ(help.rfind("HEADER\n\n  -i                  Mode interactive.\n", 0), 0u);
  const std::string last = "\n  --help              Display list of options\n\n";
  EXPECT_EQ(help.substr(help.size() - last.size()), last);
}

// Options act in the order given, so "-d" after "-dd" clears both print flags again.
TEST_F(ArgumentsTest, LaterOptionsOverrideEarlierOnes) {
  parse({"-d", "-dd"});
  EXPECT_TRUE(globals::print_command_stats);
  EXPECT_TRUE(globals::print_command_options);
  parse({"-dd", "-d"});
  EXPECT_FALSE(globals::print_command_stats);
  EXPECT_FALSE(globals::print_command_options);
  EXPECT_TRUE(debug::debug_deep);  // "-d" leaves deep debugging as "-dd" set it

  parse({"-ff"});
  EXPECT_FALSE(globals::farkas_incremental);
  parse({"-ff", "-fi"});
  EXPECT_TRUE(globals::farkas_incremental);

  // "-b" switches debugging off again but no option unmutes.
  parse({"-d", "-b", "-d"});
  EXPECT_TRUE(debug::debug);
  EXPECT_TRUE(debug::mute);
}

// An option that takes an argument consumes the next word even when it starts with "-". The "-mle"
// value is trimmed of blanks, while the "-drd" regex is kept as given. "-drd" also turns on debug
// and trace_by_regex.
TEST_F(ArgumentsTest, ArgumentWordsAreTakenAsTheyCome) {
  std::vector<std::string> files =
      parse({"-mlt", "-5", "-mlhc", "0.75", "-mle", " \tsvm \n", "x.ss", "--tp-timeout", "9",
             "-drd", " a.*b ", "-smt", "out.smt", "-tp", "z3lib"});
  EXPECT_EQ(globals::ml_top_rules, -5);  // a word after a key is its argument, "-" or not
  EXPECT_DOUBLE_EQ(globals::ml_hybrid_confidence, 0.75);
  EXPECT_EQ(globals::ml_engine, "svm");
  EXPECT_EQ(globals::tp_timeout, 9);
  EXPECT_TRUE(debug::debug);
  EXPECT_TRUE(debug::trace_by_regex);
  EXPECT_FALSE(debug::trace_chronological);
  EXPECT_EQ(debug::trace_regex, " a.*b ");  // stored unchanged
  EXPECT_TRUE(globals::export_smt);
  EXPECT_EQ(arguments::smt_file, "out.smt");
  EXPECT_EQ(files, (std::vector<std::string>{"x.ss"}));
  EXPECT_EQ(puretp::prover, puretp::prover_kind::Z3lib);  // "-tp" selects the pure prover
  parse({"-tp", "z3bin"});
  EXPECT_EQ(puretp::prover, puretp::prover_kind::Z3bin);

  parse({"-drc", "r"});
  EXPECT_TRUE(debug::trace_chronological);
  parse({"--infer-invariant", "--dis-puretp-cache", "-cyclist"});
  EXPECT_FALSE(globals::use_infer_invariant);
  EXPECT_FALSE(globals::puretp_cache);
  EXPECT_TRUE(globals::export_cyclist);

  // the proof writers read the file names the options give them
  parse({"-latex", "core.tex", "--latex-full", "full.tex", "-xml", "t.xml", "-xmlp", "p.xml"});
  EXPECT_TRUE(globals::latex_output);
  EXPECT_TRUE(globals::latex_full_output);
  EXPECT_EQ(latex::latex_core_file, "core.tex");
  EXPECT_EQ(latex::latex_full_file, "full.tex");
  EXPECT_EQ(xml::xml_ptree_file, "t.xml");
  EXPECT_EQ(xml::xml_profile_file, "p.xml");
}

// An unknown key, a missing argument ("-latex" last), a value that is not a number, an empty value
// and a choice outside the list all give the same message. It names the key, never the bad value,
// and ends with the full help text.
TEST_F(ArgumentsTest, RejectedCommandLinesNameTheKey) {
  const std::string help = arguments::help_text("HEADER\n");
  struct Row {
    std::vector<std::string> words;
    std::string named;
  };
  for (const Row& r :
       {Row{{"-q"}, "-q"}, Row{{"-lmsd"}, "-lmsd"}, Row{{"-mlt", "3x"}, "-mlt"},
        Row{{"-mlt", ""}, "-mlt"}, Row{{"-mlhc", "abc"}, "-mlhc"}, Row{{"-tp", "oc"}, "-tp"},
        Row{{"a.ss", "-latex"}, "-latex"}, Row{{"-"}, "-"}})
    EXPECT_EQ(rejection(r.words), "\nprog: unknown option '" + r.named + "'\n" + help) << r.named;
}

// The lemma list is split on commas and each piece is trimmed. An empty piece, as after the
// trailing comma in "split,", is rejected with an empty name, and the message keeps two spaces
// before the name.
TEST_F(ArgumentsTest, LemmaKinds) {
  for (const char* ok : {"split, combine", "all", "dis", "disable", " convert ,split"})
    EXPECT_EQ(rejection({"--lemma", ok}), "(accepted)") << ok;
  EXPECT_EQ(rejection({"-lm", "convert,foo"}), "Error: unexpected lemma type:  foo\n");
  // The first bad piece is reported.
  EXPECT_EQ(rejection({"-lm", "bar, ,foo"}), "Error: unexpected lemma type:  bar\n");
  EXPECT_EQ(rejection({"-lm", "split,"}), "Error: unexpected lemma type:  \n");
}

}  // namespace
