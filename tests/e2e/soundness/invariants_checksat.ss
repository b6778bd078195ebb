// Sat, all three: the formulas of invariant_bound_name.ss,
// alloc_bound_name.ss and invariant_relation_name.ss, asked for a model.
// P(1, 12) with the heap {1 -> null}; T(null, 2) with the empty heap;
// q(null, 5) with the empty heap.
data node { node next; };

pred P(x, n) := (exists m. x -> node{null} & n = m + m & m > 5);

pred T(x, n) := (exists m. emp & x = null & n = m + m & m > 0) \/ x -> node{null};

pred q_inv(n: int) := n = 5;

pred q(x, n) := emp & x = null & q_inv(n)
  \/ (exists u. x -> node{u} * q(u, n));

checksat P(x, m);
checksat T(null, m);
checksat q(x, n) & n = 5;
