// The list segment of examples/list.ss.
// Sat: u_1 -> node{b} with u_1 != b is a model (ls(u_1, b) by one cell
// and then the empty case ls(b, b)). Checked as the file's first command,
// before any check has moved the fresh-name counter.
// The unfolding that follows must not bind its own argument u_1 (or b):
// (exists u_1. u_1->node{u_1} ...) would be a different formula.
data node { node next; };

pred ls(x, y) := x = y
  \/ (exists u. x -> node{u} * ls(u, y));

checksat [indt] ls(u_1, b) & u_1 != b;

process ls(u_1, b);
