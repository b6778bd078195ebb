// The grammar of the solver's answers to model queries.
//
//   output  ::= "(" "error" string ")" output   -- error lines are skipped
//             | result output                   -- the rest is checked, then dropped
//             | end                             -- Z3Unknown
//   result  ::= "unsat" | "unknown"
//             | "sat" "(" "model" entry+ ")"
//             | "sat" "(" entry* ")"            -- the form without the word "model"
//   entry   ::= "(" "define-fun" name "(" ")" ("Int" | "Real") value ")"
//             | any other define-fun entry      -- parameters or another sort: skipped
//   value   ::= prim | "to_int" prim | "*" value value | "(" value ")"
//   prim    ::= numeral | decimal | "/" decimal decimal | "-" prim | "(" prim ")"
#pragma once

#include "core/errors.h"
#include "pure/z3m.h"
#include "pure/z3mlexer.h"

namespace z3mparser {

// A token sequence outside the grammar.
class Error : public globals::SystemError {
 public:
  using globals::SystemError::SystemError;
};

using tokenizer_fn = z3mlexer::token (*)(z3mlexer::lexbuf&);

// Reads one answer. Entries that are skipped are stepped over with
// z3mlexer::skip_token.
z3m::z3_res output(tokenizer_fn tokenizer, z3mlexer::lexbuf& lb);

}  // namespace z3mparser
