// Appending one cell at the far end of a segment needs induction on the
// segment and, at the last goal, the empty case of the right-hand instance
// against an empty left heap. Cyclic segments are allowed here (no x != y),
// so the appended cell may point anywhere.
data node { node next; };

pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y));
pred lsn(x, y, n) := emp & x = y & n = 0 \/ (exists u. x -> node{u} * lsn(u, y, n - 1) & n > 0);
pred list(x) := emp & x = null \/ (exists u. x -> node{u} * list(u));

checkentail emp |- ls(z, z);
expect valid;

checkentail ls(x, y) * y -> node{z} |- ls(x, z);
expect valid;

checkentail lsn(x, y, n) * y -> node{z} |- lsn(x, z, n + 1);
expect valid;

checkentail ls(x, null) |- list(x);
expect valid;

checkentail list(x) |- ls(x, null);
expect valid;

// One cell too many on the left.
checkentail ls(x, y) * y -> node{z} |- ls(x, y);
expect invalid;
