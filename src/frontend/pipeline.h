// The front end as one step: source text in, the normalised core program out
// (parse, normalise the syntax tree, infer types, translate, normalise the
// predicate definitions). The driver runs the same chain on each file; tests
// build their programs and goals from source text through it.
#pragma once

#include <string>
#include <string_view>

#include "core/cast/types.h"
#include "frontend/syntax/iast.h"

namespace pipeline {

// The two halves, for the driver's printout of the typed program between
// them: normalise the syntax tree and infer types; then translate and
// normalise the predicate definitions.
iast::program typed_program(const iast::program& iprog);
cast::program core_program(const iast::program& typed);
// From a parsed program on.
cast::program program_of_iast(const iast::program& iprog);
// From source text; `file_name` names the program and every position.
cast::program program_of_text(std::string_view file_name, std::string_view text);

}  // namespace pipeline
