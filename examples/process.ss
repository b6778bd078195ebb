// "process F" unfolds the predicate instances of F twice and prints the
// formulas it gets, one per combination of cases.
data node { node next; };

pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);

process ls(a, b);

checkentail emp & a = b |- ls(a, b);
expect valid;
