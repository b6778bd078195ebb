// The segment with a disequality in its second case, as in
// examples/process.ss, beside a cell at a name that ends in a very large
// number.
// Sat: u_1 -> node{b}, z_4503599627370496 -> node{null} with b = null and
// the two cells apart is a model: ls(u_1, b) by one cell and then the empty
// case ls(b, b), and u_1 != b.
// The unfolding after it must not bind its own argument u_1 (or b), as in
// (exists u_1. u_1->node{u_1} ...).
data node { node next; };

pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);

checksat [indt] ls(u_1, b) * z_4503599627370496 -> node{null} & u_1 != b;

process ls(u_1, b) * z_4503599627370496 -> node{null};
