// Made by make-variants from ../invariant_relation_name.ss (kind ren_cap): the answer is the
// fixture's; its argument below speaks of the original names.
// Invalid. Take x = null, n = 5 and the empty heap: the base case holds,
// since q_inv(5) is 5 = 5. The relation q_inv is the input's own; the one
// the prover infers as q's invariant must not take its name (both cases
// would then read q_inv(n) |- q_inv(n), which any invariant satisfies,
// however false of q).
data node { node next; };

pred q_inv(n: int) := n = 5;

pred q(x, n) := emp & x = null & q_inv(n)
  \/ (exists u. x -> node{u} * q(u, n));

checkentail q (n_1, u_2) & u_2 = 5 |- false;
expect invalid;
