/*
 * Composes the front end's stages: program_of_text parses and calls program_of_iast, which runs
 * typed_program and then core_program on its result.
 */
#include "frontend/pipeline.h"

#include "frontend/iast_normalize.h"
#include "frontend/syntax/parser.h"
#include "frontend/transform.h"
#include "frontend/transform_defn.h"
#include "frontend/typeinfer.h"

namespace pipeline {

iast::program typed_program(const iast::program& iprog) {
  // The syntax tree is normalised before types are inferred.
  return typeinfer::infer_type_program(iast::normalize_prog(iprog));
}

cast::program core_program(const iast::program& typed) {
  // Translation to the core program comes first, then normalisation of that core program.
  return transform::normalize_prog(transform::trans_prog(typed));
}

cast::program program_of_iast(const iast::program& iprog) {
  return core_program(typed_program(iprog));
}

cast::program program_of_text(std::string_view file_name, std::string_view text) {
  return program_of_iast(parser::parse_program(file_name, text));
}

}  // namespace pipeline
