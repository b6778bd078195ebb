// The segment with a disequality in its second case, as in
// examples/process.ss. The unfolding is the file's first command: it must
// not bind its own argument u_1 (or b), as in
// (exists u_1. u_1->node{u_1} & u_1=b & u_1!=b).
// Sat: u_1 -> node{b} with u_1 != b is a model of the check after it.
data node { node next; };

pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);

process ls(u_1, b);

checksat [indt] ls(u_1, b) & u_1 != b;
