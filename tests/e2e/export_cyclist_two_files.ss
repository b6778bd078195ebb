data node { node next; };

pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);

checkentail ls(x, y) * ls(y, null) |- ls(x, null);
expect valid;
