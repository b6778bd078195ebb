/*
 * Turns an exception that escaped the run into exit text and status, and writes it to standard
 * error after flushing standard output.
 */
#include "core/globals_report.h"

#include <iostream>

#include "core/errors.h"
#include "core/lib_print.h"

namespace globals {

exit_report report_of_exception(std::exception_ptr e) {
  try {
    // Rethrowing the stored exception is how its type is tested, one catch clause for each kind.
    std::rethrow_exception(e);
  } catch (const FatalError& x) {
    return {"Error: " + x.message() + "\n", 1};
  } catch (...) {
    return {"Error: Exception: " + lib::pr_exn(e) + "Backtrace: \n", 1};
  }
}

int report_uncaught(std::exception_ptr e, std::ostream& err) {
  exit_report r = report_of_exception(e);
  std::cout.flush();
  err << r.text;
  err.flush();
  return r.status;
}

int run_guarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (...) {
    return report_uncaught(std::current_exception(), std::cerr);
  }
}

}  // namespace globals
