// Made by make-variants from ../invariant_bound_name.ss (kind ren_u): the answer is the
// fixture's; its argument below speaks of the original names.
// Invalid. P's one case binds m, and its invariant says as much of n:
// n is twice some m greater than 5. Checked at the argument m, that m is
// the caller's: take x = 1, m = 12 and the heap {1 -> null}; 12 = 6 + 6
// with 6 > 5, so P(1, 12) holds and false does not. Put in for n, the
// caller's m must not fall under the invariant's own quantifier
// (exists m. m = 2 * m & 5 < m is false, and would make the left side
// look unsatisfiable).
data node { node next; };

pred P(x, n) := (exists m. x -> node{null} & n = m + m & m > 5);

checkentail P (u_1, u_2) |- false;
expect invalid;
