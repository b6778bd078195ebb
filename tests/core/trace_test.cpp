/*
 * Tests the debug tracing and the gated printers. The fixture clears every debug and trace switch,
 * the filter, the call id counter, the call stack and the fresh-name counter before and after each
 * test, and output_of captures what a callable writes to stdout. A traced call prints only when
 * trace and trace_by_regex are both on and the filter matches the start of its name. Ids are given
 * in call order and show in the nesting stack. Later tests cover printers gated by debug, deep and
 * mute, message layout, the ask_decision prompt loop on std::cin and interactive warnings.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/globals.h"

namespace {

// Identity and number printers handed to trace_1 and trace_2 to render inputs and results.
std::string text(const std::string& s) {
  return s;
}
std::string num(int64_t n) {
  return std::to_string(n);
}

class Debug : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    debug::debug = debug::debug_deep = debug::mute = false;
    debug::trace = debug::trace_by_regex = debug::trace_active = false;
    debug::trace_regex.clear();
    debug::proc_call_id_counter = 0;
    debug::call_stack.clear();
    // Zeroing the name counter makes fresh names repeat from test to test, which the exact x_1
    // below relies on.
    globals::names().vars = 0;
  }
  template <class F>
  static std::string output_of(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
};

// The separator widths: 44 tildes open each traced block and 18 '>' open its result part.
const std::string tildes(44, '~');
const std::string arrows(18, '>');

TEST_F(Debug, TraceLayoutOfOneMatchedCall) {
  debug::trace = debug::trace_by_regex = true;
  debug::trace_regex = "fresh";
  std::string got;
  std::string out = output_of([&] { got = globals::fresh_var_name("x_12"); });
  // The input's suffix 12 is not kept: with the counter at zero the fresh name is x_1.
  EXPECT_EQ(got, "x_1");
  // Layout of one block: three blank lines, tildes, a header of name, call id #1 and stack @1, the
  // input, then arrows, the header again and the result.
  EXPECT_EQ(out, "\n\n\n" + tildes + "\n>>> fresh_var_name#1 : @1\n=== Input: x_12\n" + arrows +
                     "\n>>> fresh_var_name#1 : @1\n### Result: x_1\n");
  EXPECT_TRUE(debug::call_stack.empty());
  EXPECT_FALSE(debug::trace_active);
}

// Three nested traced operations; the innermost reports the open calls.
std::string innermost_stack;
int64_t inner(int64_t n) {
  // The innermost body records the stack while all three traced calls are still open.
  return debug::trace_1("mk_inner", num, num, n, [&] {
    innermost_stack = debug::pr_call_stack();
    return n + 1;
  });
}
int64_t middle(int64_t n) {
  return debug::trace_1("mk_middle", num, num, n, [&] { return inner(n) * 2; });
}
int64_t outer(int64_t a, const std::string& b) {
  // trace_2 takes one printer per input plus one for the result, and numbers its inputs as Input 1
  // and Input 2.
  return debug::trace_2("mk_outer", num, text, num, a, b, [&] { return middle(a); });
}

TEST_F(Debug, NestedCallsPrintInsideTheEnclosingBlock) {
  debug::trace = debug::trace_by_regex = true;
  debug::trace_regex = "mk_";
  EXPECT_EQ(debug::pr_call_stack(), "");
  std::string out = output_of([] { EXPECT_EQ(outer(3, "b"), 8); });
  // Each open call adds "@" and its id, so three nested calls give @1@2@3.
  EXPECT_EQ(innermost_stack, "@1@2@3");
  const std::string open = "\n\n\n" + tildes + "\n";
  // Inputs print on entry from outermost to innermost, results on the way out from innermost to
  // outermost, each block opening inside the enclosing one.
  EXPECT_EQ(out, open + ">>> mk_outer#1 : @1\n=== Input 1: 3\n=== Input 2: b\n" +  //
                     open + ">>> mk_middle#2 : @1@2\n=== Input: 3\n" +             //
                     open + ">>> mk_inner#3 : @1@2@3\n=== Input: 3\n" +            //
                     arrows + "\n>>> mk_inner#3 : @1@2@3\n### Result: 4\n" +       //
                     arrows + "\n>>> mk_middle#2 : @1@2\n### Result: 8\n" +        //
                     arrows + "\n>>> mk_outer#1 : @1\n### Result: 8\n");
}

TEST_F(Debug, TheFilterDecidesWhichCallsPrint) {
  const struct {
    bool trace, by_regex;
    const char* filter;
    const char* name;
    bool prints;
  } cases[] = {
      {true, true, "mk_", "mk_pconj", true},
      {true, true, "mk_", "mk_bin_op", true},
      {true, true, "mk_", "fresh_var_name", false},
      {true, true, "pconj", "mk_pconj", false},  // anchored at the start
      {true, true, "", "mk_pconj", false},       // an empty filter matches nothing
      {true, false, "mk_", "mk_pconj", false},   // "-d" alone
      {false, true, "mk_", "mk_pconj", false},   // "-drc" without "-d"
      {true, true, "mk_(p|b)", "mk_bin_op", true},
  };
  for (const auto& c : cases) {
    // Reset per case so the id counter starts at 0; it then ends at 1 only if the call printed,
    // tying ids to printing.
    reset();
    debug::trace = c.trace;
    debug::trace_by_regex = c.by_regex;
    debug::trace_regex = c.filter;
    std::string out = output_of([&] {
      EXPECT_EQ(debug::trace_1(c.name, num, num, int64_t{1}, [] { return int64_t{2}; }), 2);
    });
    EXPECT_EQ(!out.empty(), c.prints) << c.filter << " / " << c.name;
    EXPECT_EQ(debug::proc_call_id_counter, c.prints ? 1 : 0) << c.filter << " / " << c.name;
  }
}

// Mute hides all output but ids are still handed out: three calls count 3 and the stack still
// reads @1@2@3.
TEST_F(Debug, MutedTraceKeepsCountingButPrintsNothing) {
  debug::trace = debug::trace_by_regex = debug::mute = true;
  debug::trace_regex = "mk_";
  innermost_stack.clear();
  std::string out = output_of([] { outer(1, "x"); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(innermost_stack, "@1@2@3");
  EXPECT_EQ(debug::proc_call_id_counter, 3);
}

// The body throws: the stack must be emptied and trace_active restored on the way out, and no
// Result line may appear.
TEST_F(Debug, ExceptionInTracedCallRestoresState) {
  debug::trace = debug::trace_by_regex = true;
  debug::trace_regex = "mk_";
  debug::trace_active = false;
  std::string out = output_of([] {
    EXPECT_THROW(debug::trace_1("mk_fail", num, num, int64_t{1},
                                []() -> int64_t { throw globals::Failure("no"); }),
                 globals::Failure);
  });
  EXPECT_TRUE(debug::call_stack.empty());
  EXPECT_FALSE(debug::trace_active);
  EXPECT_EQ(out.find("### Result"), std::string::npos);
}

TEST_F(Debug, InvalidFilterFails) {
  debug::trace = debug::trace_by_regex = true;
  // An unbalanced pattern must raise globals::Failure, and the call stack must still be left
  // empty.
  debug::trace_regex = "mk_(";
  EXPECT_THROW(debug::trace_1("mk_x", num, num, int64_t{1}, [] { return int64_t{1}; }),
               globals::Failure);
  EXPECT_TRUE(debug::call_stack.empty());
}

TEST_F(Debug, TimeSpentLine) {
  debug::trace = debug::trace_by_regex = true;
  debug::trace_regex = "t";
  double cell = 0.0;
  std::string out = output_of([&] {
    // The options pass the cell as a timer and ask for a Time spent line; the near-instant body
    // prints 0.000 with three decimals.
    debug::trace_core(
        {.timers = {&cell}, .print_time = true}, "t", [] { return std::string(); }, num,
        [] { return int64_t{5}; });
  });
  EXPECT_NE(out.find("### Result: 5\n### Time spent: 0.000 (s)\n"), std::string::npos) << out;
}

TEST_F(Debug, GatedPrinters) {
  const auto show = [](const std::string& s) { return s; };
  const struct {
    bool debug, deep, mute;
    const char* expected;
  } cases[] = {
      {false, false, false, "\n!!! p\n\n!!! h v\n\nr\n\nrh: v\n"},
      {true, false, false, "\n!!! p\n\n!!! d\n\n!!! h v\n\n!!! dh v\n\nr\n\nrh: v\n"},
      {false, true, false,
       "\n!!! p\n\n!!! d\n\n!!! dd\n\n!!! h v\n\n!!! dh v\n\n!!! ddh v\n\nr\n\nrh: v\n"},
      {true, true, true, "\nr\n\nrh: v\n"},  // muted: only the result printers
  };
  // debug adds the d printers; debug_deep alone turns on both the d and the dd printers; mute
  // silences all but rsprint and rhprint.
  for (const auto& c : cases) {
    reset();
    debug::debug = c.debug;
    debug::debug_deep = c.deep;
    debug::mute = c.mute;
    std::string out = output_of([&] {
      debug::pprint("p");
      debug::dprint("d");
      debug::ddprint("dd");
      debug::hprint("h", show, std::string(" v"));
      debug::dhprint("dh", show, std::string(" v"));
      debug::ddhprint("ddh", show, std::string(" v"));
      debug::rsprint({"r"});
      debug::rhprint("rh:", show, std::string(" v"));
    });
    EXPECT_EQ(out, c.expected) << c.debug << c.deep << c.mute;
  }
}

TEST_F(Debug, MessageFormatting) {
  EXPECT_EQ(debug::format_msg("Result:", " x"), "Result: x");
  // A value starting with a space follows the label directly; a value with a line break starts on
  // a new line.
  EXPECT_EQ(debug::format_msg("Result:", "a\nb"), "Result:\na\nb");
  const auto show = [](const std::string& s) { return s; };
  std::string out = output_of([&] {
    debug::fprint(true, "a");
    debug::fprintln(false, "b");
    debug::fhprintln(true, "m", show, std::string("1\n2"));
    debug::rhprint("Lemmas:", show, std::string("- l1\n- l2"));
  });
  // fprint prints with the "$$$ >> " prefix only when its flag is true; fhprintln puts a
  // multi-line value on the lines after the label.
  EXPECT_EQ(out, "\n$$$ >> a\n$$$ >> m\n1\n2\n\nLemmas:\n- l1\n- l2\n");
}

TEST_F(Debug, AskDecisionAsksUntilAnOptionIsGiven) {
  // "yes" is rejected, then "  y \t" is accepted once its surrounding whitespace is ignored.
  std::istringstream in("yes\n  y \t\n");
  // std::cin is fed from the string by swapping its buffer, restored right after.
  auto* old = std::cin.rdbuf(in.rdbuf());
  std::string answer;
  std::string out = output_of([&] { answer = debug::ask_decision("Continue?", {"y", "n"}); });
  std::cin.rdbuf(old);
  EXPECT_EQ(answer, "y");
  // Each rejected answer prints "Choose again!" and then the prompt again.
  EXPECT_EQ(out, "\n$$$>>> Continue? [y/n]: \n>>> Choose again!\n\n$$$>>> Continue? [y/n]: ");
}

TEST_F(Debug, AskDecisionAtEndOfInputFails) {
  std::istringstream in("maybe\n");
  auto* old = std::cin.rdbuf(in.rdbuf());
  testing::internal::CaptureStdout();
  // Input runs out after a rejected answer, and the loop must fail rather than ask forever.
  EXPECT_THROW(debug::ask_decision("Go?", {"y", "n"}), globals::Failure);
  testing::internal::GetCapturedStdout();
  std::cin.rdbuf(old);
  // Clears the end-of-file and fail flags left on std::cin so later reads from it work.
  std::cin.clear();
}

TEST_F(Debug, InteractiveWarning) {
  // iwarning prints only while interactive is set.
  globals::interactive = true;
  std::string on = output_of([] { globals::iwarning("careful"); });
  globals::interactive = false;
  std::string off = output_of([] { globals::iwarning("careful"); });
  EXPECT_EQ(on, "\n!!!!!!! << careful\n");
  EXPECT_EQ(off, "");
}

}  // namespace
