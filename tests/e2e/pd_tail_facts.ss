data node { node next; };
pred lsr(x, y) := emp & x = y \/ (exists u. lsr(x, u) * u -> node{y});
