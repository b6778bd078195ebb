// How a failure that escapes the whole run is shown to the user; used only by
// the program's `main`.
#pragma once

#include <exception>
#include <functional>
#include <ostream>
#include <string>

namespace globals {

// The text and exit status of an exception that reached `main`: a fatal error
// (`globals::error`) gives "Error: " and its message; anything else gives
// "Error: Exception: " and the exception's printed form, then "Backtrace: "
// (no backtrace is recorded, so nothing follows it). Both end with a line
// break and exit status 1: a failed run is never reported as a success.
struct exit_report {
  std::string text;  // for standard error
  int status;
};
exit_report report_of_exception(std::exception_ptr e);

// Flushes standard output, writes the report on `err` and returns its status.
int report_uncaught(std::exception_ptr e, std::ostream& err);

// Runs the body of `main`; its status, or the status of the report when an
// exception escapes it.
int run_guarded(const std::function<int()>& body);

}  // namespace globals
