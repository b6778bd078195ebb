// How the operators of the languages are spelled in each printed form. One
// table per spelling family: the printers that spell alike share a table,
// and the families that differ (LaTeX, XML, the solver's SMT-LIB) keep their
// own. `spell` works for the core language's enums and the input tree's
// alike, by the enumerators' names, so neither depends on the other's order.
#pragma once

#include <string_view>

namespace spelling {

struct bin_op_spelling {
  std::string_view add, sub, mul, div;
};
struct bin_rel_spelling {
  std::string_view lt, le, gt, ge, eq, ne;
};
struct func_spelling {
  std::string_view max, min, abs;
};

// ---- arithmetic operators ----
// Source text, the core printers, the program exports and the solver.
inline constexpr bin_op_spelling plain_ops{"+", "-", "*", "/"};
// The input tree's printer and the XML texts, whose readers take a bare "*"
// for the separating conjunction.
inline constexpr bin_op_spelling escaped_ops{"+", "-", "\\*", "/"};
inline constexpr bin_op_spelling latex_ops{"+", "-", "\\times", "/"};

// ---- comparisons ----
// Source text, the core printers and the program exports.
inline constexpr bin_rel_spelling plain_rels{"<", "<=", ">", ">=", "=", "!="};
inline constexpr bin_rel_spelling xml_rels{"\\<", "\\<=", "\\>", "\\>=", "=", "!="};
inline constexpr bin_rel_spelling latex_rels{"<", "\\leq", ">", "\\geq", "=", "\\neq"};

// ---- functions ----
inline constexpr func_spelling plain_funcs{"max", "min", "abs"};
// The solver's own definitions of them (see z3bin's `define_func`).
inline constexpr func_spelling smt_funcs{"max_int", "min_int", "abs_int"};

// The spelling of `op` in `s`. A switch without default: an operator added
// to an enum without a spelling is a compiler warning here.
template <class Op>
constexpr std::string_view spell(const bin_op_spelling& s, Op op) {
  switch (op) {
    case Op::Add:
      return s.add;
    case Op::Sub:
      return s.sub;
    case Op::Mul:
      return s.mul;
    case Op::Div:
      return s.div;
  }
  return {};
}

template <class Rel>
constexpr std::string_view spell(const bin_rel_spelling& s, Rel r) {
  switch (r) {
    case Rel::Lt:
      return s.lt;
    case Rel::Le:
      return s.le;
    case Rel::Gt:
      return s.gt;
    case Rel::Ge:
      return s.ge;
    case Rel::Eq:
      return s.eq;
    case Rel::Ne:
      return s.ne;
  }
  return {};
}

template <class Fn>
constexpr std::string_view spell(const func_spelling& s, Fn f) {
  switch (f) {
    case Fn::Max:
      return s.max;
    case Fn::Min:
      return s.min;
    case Fn::Abs:
      return s.abs;
  }
  return {};
}

}  // namespace spelling
