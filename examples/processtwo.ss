// "processtwo F /\ G" unifies the heap atoms of F with those of G and prints
// every unification without conflict: which atoms are paired and the
// substitution that makes them equal.
data node { node next; };

pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);

processtwo ls(x, y) * ls(y, z) /\ ls(a, b) * ls(b, c);

checkentail ls(a, b) * ls(b, c) |- ls(a, b) * ls(b, c);
expect valid;
