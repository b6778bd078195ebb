// Heap unification of list segments: ls passes its second parameter to its
// recursive instance, so a variable there may never be in conflict.
data node { node next; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y) & x != y);

// two segments in a row: only the matching in order keeps y consistent
processtwo ls(x, y) * ls(y, z) /\ ls(a, b) * ls(b, c);
// one segment into a heap of two: each target segment in turn
processtwo ls(x, y) /\ ls(a, b) * ls(b, c);
// x would be bound twice, and x is at the inductive position
processtwo ls(x, x) /\ ls(a, b);
