// Matching cells and predicate instances, and unfolding on the right.
data node { node next; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y) & x != y);

checkentail x -> node{y} |- x -> node{y};
expect valid;
checkentail x -> node{y} * y -> node{null} |- ls(x, null);
expect valid;
checkentail ls(x, y) |- ls(x, y);
expect valid;
checkentail x -> node{y} * ls(y, null) |- ls(x, null);
expect valid;
checkentail x -> node{y} * ls(y, z) & x != z |- ls(x, z);
expect valid;
checkentail x -> node{y} |- (exists z. x -> node{z});
expect valid;
// x != y follows from the two cells, so ls(y, y) is all that is left.
checkentail x -> node{y} * y -> node{null} |- ls(x, y) * y -> node{null};
expect valid;
checkentail x -> node{y} |- x -> node{z};
expect invalid;
checkentail x -> node{y} * y -> node{z} |- x -> node{y};
expect invalid;
checkentail x -> node{y} |- x -> node{y} * y -> node{z};
expect invalid;
// ls(x, x) holds only of the empty heap: its recursive case needs x != x.
checkentail x -> node{y} * y -> node{x} |- ls(x, x);
expect invalid;
