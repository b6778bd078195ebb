/*
 * Checks how failures become exit reports. A fatal error prints its text after "Error: " and ends
 * the run with status 1. Any other exception is printed as "Error: Exception: " plus its printed
 * form and "Backtrace: ", also with status 1. A body that returns keeps its own status. Death
 * tests run the body through run_as_main in a child process and match its stderr.
 * report_of_exception gives the same text and status for a captured exception, without exiting.
 */
#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "core/globals.h"
#include "core/globals_report.h"

namespace {

// What `main` does with a failure that escapes the run, in a child process.
[[noreturn]] void run_as_main(void (*body)()) {
  // run_guarded calls the lambda and returns a status, which std::exit turns into the child's exit
  // code.
  std::exit(globals::run_guarded([&] {
    body();
    return 0;
  }));
}

// Identity printer, passed to the herror, fhwarning and hwarning forms, which print a value with a
// given function.
std::string pr_text(const std::string& s) {
  return s;
}

TEST(ErrorsDeathTest, FatalErrorEndsTheRunWithStatusOne) {
  // The message's own trailing newline is kept, and one more is added after it.
  EXPECT_EXIT(run_as_main([] { globals::error("Z3 not found!\n"); }), testing::ExitedWithCode(1),
              "^Error: Z3 not found!\n\n$");
  // The printed value follows the message after one space, and the line ends with a single
  // newline.
  EXPECT_EXIT(run_as_main([] { globals::herror("bad formula:", pr_text, std::string("x")); }),
              testing::ExitedWithCode(1), "^Error: bad formula: x\n$");
}

TEST(ErrorsDeathTest, OtherExceptionsAreReportedAsExceptions) {
  // No newline separates the exception's printed form from "Backtrace: ".
  EXPECT_EXIT(run_as_main([] { throw globals::Failure("find_view_defn: not found: ls"); }),
              testing::ExitedWithCode(1),
              "^Error: Exception: Failure\\(\"find_view_defn: not found: ls\"\\)Backtrace: \n$");
}

TEST(ErrorsDeathTest, NormalRunKeepsItsStatus) {
  // The body's own status passes through unchanged, whether 0 or 2.
  EXPECT_EXIT(std::exit(globals::run_guarded([] { return 0; })), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(globals::run_guarded([] { return 2; })), testing::ExitedWithCode(2), "");
}

TEST(Errors, ReportTexts) {
  // Gives the report of whatever the thrower throws, or an empty text with status 0 if it returns
  // normally.
  const auto report = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return globals::report_of_exception(std::current_exception());
    }
    return globals::exit_report{"", 0};
  };
  const struct {
    globals::exit_report r;
    const char* text;
  } cases[] = {
      {report([] { globals::error("msg"); }), "Error: msg\n"},
      {report([] { globals::fwarning("w"); }), "Error: Exception: Failure(\"w\")Backtrace: \n"},
      {report([] { globals::fhwarning("w", pr_text, std::string("v")); }),
       "Error: Exception: Failure(\"w v\")Backtrace: \n"},
      {report([] { throw globals::InvalidArgument("List.combine3"); }),
       "Error: Exception: Invalid_argument(\"List.combine3\")Backtrace: \n"},
      {report([] { throw lib::Timeout{}; }),
       "Error: Exception: Lib.Func.Timeout"
       "Backtrace: \n"},
      {report([] { globals::raise_bool(true); }),
       "Error: Exception: Globals.EBool(true)Backtrace: \n"},
      {report([] { globals::raise_int(-3); }), "Error: Exception: Globals.EInt(-3)Backtrace: \n"},
  };
  // Every case here is a failure, so each must report status 1.
  for (const auto& c : cases) {
    EXPECT_EQ(c.r.text, c.text);
    EXPECT_EQ(c.r.status, 1) << c.text;
  }
}

TEST(Errors, FailuresAreCatchableAndWarningsSilent) {
  // fwarning does not just print: it throws a Failure that a caller can catch.
  EXPECT_THROW(globals::fwarning("x"), globals::Failure);
  EXPECT_THROW(globals::error("x"), globals::FatalError);
  // Both streams are captured so that the check below proves that warning and hwarning print
  // nothing at all.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  globals::warning("never shown");
  globals::hwarning("never shown", pr_text, std::string("v"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A handler of "any failure" must never absorb a fatal error: the error ends
// the run instead of becoming an ordinary answer of whatever caught it.
TEST(Errors, HandlersOfFailuresLetFatalErrorsThrough) {
  // Returns true only when the body threw something caught as SystemError; any other exception
  // leaves absorb.
  auto absorb = [](const std::function<void()>& body) {
    try {
      body();
    } catch (const globals::SystemError&) {
      return true;
    }
    return false;
  };
  EXPECT_TRUE(absorb([] { globals::fwarning("x"); }));
  EXPECT_TRUE(absorb([] { throw globals::InvalidArgument("x"); }));
  // The FatalError is not caught as a SystemError, so it reaches EXPECT_THROW unchanged.
  EXPECT_THROW(absorb([] { globals::error("x"); }), globals::FatalError);
  EXPECT_THROW(absorb([] { globals::herror("x", pr_text, std::string("v")); }),
               globals::FatalError);
}

}  // namespace
