data node { node next; node item; };
pred cell(x, d) := x -> node{null, d} & d != null;
pred lst(x) := emp & x = null \/ (exists d, y. x -> node{y, d} * cell(d, y) * lst(y));
