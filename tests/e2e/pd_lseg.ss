data node { node next; };
pred ls(x, y) := (exists u. x -> node{u} * ls(u, y) & x != y) \/ emp & x = y;
