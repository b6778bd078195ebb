#include "proof/failure.h"

#include "core/cast/defaults.h"
#include "core/cast/formula_tests.h"
#include "core/cast/traverse.h"
#include "core/debug.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace failure {

std::vector<cast::pure_form> find_unproved_conjuncts(const cast::program& prog,
                                                     const cast::formula& lhs,
                                                     const cast::formula& rhs) {
  normalize::lhs_encoding encoded;
  return find_unproved_conjuncts(prog, lhs, rhs, encoded);
}

std::vector<cast::pure_form> find_unproved_conjuncts(const cast::program& prog,
                                                     const cast::formula& lhs,
                                                     const cast::formula& rhs,
                                                     normalize::lhs_encoding& encoded) {
  return debug::trace_2(
      "find_unproved_conjuncts", cast::pr_f, cast::pr_f, cast::pr_pfs, lhs, rhs, [&] {
        // Only the part of the encoding that draws no fresh names waits
        // for a conjunct that needs it: it is quadratic in the atoms, and
        // most right sides have no such conjunct.
        if (!encoded.is_plain_of(prog, lhs)) encoded = normalize::lhs_encoding::plain(prog, lhs);
        cast::pure_form rpf =
            normalize::push_qvars_inward_pf(normalize::simplify_all_pf(cast::extract_pf(rhs)));
        std::vector<cast::pure_form> unproved;
        for (const cast::pure_form& c : cast::collect_pure_conjuncts_pf(rpf)) {
          if (cast::is<cast::PForall>(c) || cast::is<cast::PExists>(c)) continue;
          if (cast::is_true_pf(c)) continue;
          if (puretp::check_imply_slice_lhs(encoded.whole(), c) != globals::mvl::MvlTrue)
            unproved.push_back(c);
        }
        return unproved;
      });
}

}  // namespace failure
