// Satisfiability. "checksat" (or "checksat [approx]") over-approximates the
// predicates: Sat only with a model built from base cases, Unsat when even
// the over-approximation has no model. "checksat [indt]" tries to prove the
// formula unsatisfiable by the proof search.
data node { node next; };

pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);

// A cell cannot be allocated twice.
checksat x -> node{y} * x -> node{z};

// A segment from a cell's own address back to it: the empty segment is a model.
checksat x -> node{y} * ls(y, x);

// By proof: x > y and y > x together have no model.
checksat [indt] emp & x > y & y > x;

// An entailment check beside them, with the answer it must give.
checkentail x -> node{y} * ls(y, null) |- ls(x, null);
expect valid;
