// Entailment inference: find a pure fact for R, a relation declared
// unknown, that makes the entailment valid. The bracket names the mode:
// "[basic]", "[lhs]", "[rhs]" or "[all]" (the default).
data node { node next; };

pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred R(a, b) := ?;

inferentail [basic] x -> node{y} * ls(y, z) & R(x, z) |- ls(x, z);

// The premise found (x and z differ) makes the entailment provable.
checkentail x -> node{y} * ls(y, z) & x != z |- ls(x, z);
expect valid;
