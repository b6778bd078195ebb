// libFuzzer target over the reader of source files: any input must end in a
// program or in one of the reader's own errors, never in a crash, a hang or
// undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "frontend/syntax/iast_print.h"
#include "frontend/syntax/lexer.h"
#include "frontend/syntax/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The scanner alone, to the end of the input or its first error.
  try {
    lexer::Lexer lx(text, "fuzz.ss", {});
    while (lx.next().tok.k != token::kind::EOF_) {
    }
  } catch (const globals::SystemError&) {
  }
  // The whole reader, and the printer over whatever it built.
  try {
    iast::program p = parser::parse_program("fuzz.ss", text, {});
    (void)iast::pr_program(p);
    (void)iast::pr_typed_program(p);
  } catch (const globals::SystemError&) {
  }
  return 0;
}
