// libFuzzer target over the front end: any input must end in a core program
// or in one of the system's own errors (a syntax, type or translation error),
// never in a crash, a hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/cast/printers.h"
#include "core/errors.h"
#include "core/globals.h"
#include "frontend/iast_normalize.h"
#include "frontend/syntax/iast_print.h"
#include "frontend/syntax/lexer.h"
#include "frontend/syntax/parser.h"
#include "frontend/transform.h"
#include "frontend/typeinfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The scanner alone, to the end of the input or its first error.
  try {
    lexer::Lexer lx(text, "fuzz.ss", {});
    while (lx.next().tok.k != token::kind::EOF_) {
    }
  } catch (const globals::FatalError&) {
    // a reported error: the run would end with "Error: "
  } catch (const globals::SystemError&) {
  }
  // The whole front end as the driver runs it on one file, with the printer
  // of each stage: read, normalise, type, translate.
  try {
    iast::program p = parser::parse_program("fuzz.ss", text, {});
    (void)iast::pr_program(p, false);
    iast::program typed = typeinfer::infer_type_program(iast::normalize_prog(p));
    (void)iast::pr_program(typed, true);
    cast::program core = transform::trans_prog(typed);
    (void)cast::pr_program(core, false, false);
  } catch (const globals::FatalError&) {
    // a reported error: the run would end with "Error: "
  } catch (const globals::SystemError&) {
  }
  return 0;
}
