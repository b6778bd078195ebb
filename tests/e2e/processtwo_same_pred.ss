// Heap unification with two instances of one predicate on one side.
data node { node next; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y) & x != y);

// two instances on each side: both matchings are consistent
processtwo ls(x, y) * ls(u, v) /\ ls(a, b) * ls(c, d);
// two instances in the target only: the points-to atom decides which one
processtwo x -> node{y} * ls(y, null) /\ a -> node{b} * ls(b, null) * ls(c, null);
