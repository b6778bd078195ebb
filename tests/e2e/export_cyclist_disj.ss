data node { node next; };

pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);

checkentail x -> node{y} * ls(y, z) & x != z |- ls(x, z);
expect valid;

checkentail ls(a, b) * ls(b, null) |- (exists c. ls(a, c));
expect valid;

checkentail emp & (x = y | x = z) |- emp;
