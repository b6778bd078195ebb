// Pointer comparisons in inferred bodies: the solver's arithmetic encodes
// null as 0 and any other pointer as a non-zero number, so a difference of two
// pointers compared with a constant reads back as an (in)equality of the
// pointers, and a single pointer compared with 0 as a test against null.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "infer/farkas_model.h"

namespace {

using cast::exp;
using cast::lterm;
using cast::pure_form;
using globals::var;

const var p = cast::mk_var("p", globals::typ_data("node"));
const var q = cast::mk_var("q", globals::typ_data("node"));
const var x = cast::mk_var("x", globals::typ_int());
const var y = cast::mk_var("y", globals::typ_int());

// a - b as the simplifier leaves it: one linear term.
exp diff(const var& a, const var& b) {
  return cast::mk_lterm_exp(lterm{{{1, a}, {-1, b}}, 0});
}
// A constant as a linear term without variables.
exp lconst(int64_t n) {
  return cast::mk_lterm_exp(lterm{{}, n});
}
exp ic(int64_t n) {
  return cast::mk_iconst(n);
}
exp ev(const var& v) {
  return cast::mk_exp_var(v);
}

TEST(NormalizePtr, PointerDifferencesAndNullTests) {
  struct row {
    const char* what;
    pure_form in;
    const char* out;
  };
  const std::vector<row> rows = {
      {"difference = 0", cast::mk_rel_eq(diff(p, q), ic(0)), "p=q"},
      {"difference = non-zero", cast::mk_rel_eq(diff(p, q), ic(4)), "p!=q"},
      {"difference != 0", cast::mk_rel_ne(diff(p, q), ic(0)), "p!=q"},
      {"difference != non-zero says nothing of equality", cast::mk_rel_ne(diff(p, q), ic(4)),
       "p-q!=4"},
      {"constant on the left", cast::mk_rel_eq(ic(0), diff(q, p)), "q=p"},
      // the zero of a simplified body is a linear term without variables
      {"zero as a linear term, !=", cast::mk_rel_ne(diff(p, q), lconst(0)), "p!=q"},
      {"zero as a linear term, =", cast::mk_rel_eq(diff(p, q), lconst(0)), "p=q"},
      {"non-zero as a linear term", cast::mk_rel_eq(diff(p, q), lconst(3)), "p!=q"},
      {"linear-term zero on the left", cast::mk_rel_ne(lconst(0), ev(p)), "p!=null"},
      {"pointer = 0", cast::mk_rel_eq(ev(p), ic(0)), "p=null"},
      {"pointer = non-zero", cast::mk_rel_eq(ev(p), ic(2)), "p!=null"},
      {"pointer != 0", cast::mk_rel_ne(ev(p), lconst(0)), "p!=null"},
      {"pointer != non-zero unchanged", cast::mk_rel_ne(ev(p), ic(2)), "p!=2"},
      {"integers unchanged", cast::mk_rel_eq(diff(x, y), lconst(0)), "x-y=0"},
      {"other relations unchanged", cast::mk_rel_lt(diff(p, q), ic(0)), "p-q<0"},
      {"conjuncts in order",
       cast::mk_pconj({cast::mk_rel_ne(diff(p, q), lconst(0)), cast::mk_rel_le(ev(x), ev(y)),
                       cast::mk_rel_eq(ev(q), lconst(0))}),
       "p!=q & x<=y & q=null"},
  };
  for (const row& r : rows)
    EXPECT_EQ(cast::pr_pf(farkas::normalize_ptr(r.in)), r.out) << r.what;
}

}  // namespace
