// Every mode of the entailment-inference command runs to its result: a
// premise missing on the left (basic, lhs, all) and a conclusion missing on
// the right (rhs).
data node { node next; };

pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred R(a, b) := ?;

inferentail [basic] x -> node{y} * ls(y, z) & R(x, z) |- ls(x, z);
inferentail [lhs] x -> node{y} * ls(y, z) & R(x, z) |- ls(x, z);
inferentail [all] x -> node{y} * ls(y, z) & R(x, z) |- ls(x, z);
inferentail [rhs] x -> node{y} * ls(y, z) & x != z |- ls(x, z) & R(x, z);
