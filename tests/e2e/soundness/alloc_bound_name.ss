// Invalid. T(null, m) holds on the empty heap when m is even and positive:
// take m = 2, the first case with its own bound m = 1. Which arguments T
// allocates is known from its cases, under a condition that quantifies
// over that bound m; put in for n, the caller's m must stay free (under
// the condition's quantifier it would make null allocated, and the left
// side unsatisfiable).
data node { node next; };

pred T(x, n) := (exists m. emp & x = null & n = m + m & m > 0) \/ x -> node{null};

checkentail T(null, m) |- false;
expect invalid;
