data node { node next; };
pred ls(x, n) := emp & x = null & n = 0 \/ (exists u. x -> node{u} * ls(u, n - 1));
pred nels(x, n) := x -> node{null} & n = 1 \/ (exists u. x -> node{u} * nels(u, n - 1));
pred seg(x, y) := emp & x = y \/ (exists u. x -> node{u} * seg(u, y) & x != y);
pred cell(x, d) := x -> node{d} & d != null;
