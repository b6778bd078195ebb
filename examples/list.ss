// Singly linked lists: a list segment from x to y, and the null-terminated
// list as the segment that ends in null.
data node { node next; };

pred ls(x, y) := x = y
  \/ (exists u. x -> node{u} * ls(u, y));

pred list(x) := x = null
  \/ (exists u. x -> node{u} * list(u));

// Two segments in a row make one segment.
checkentail ls(x, y) * ls(y, null) |- ls(x, null);
expect valid;

// A segment that ends in null is a list.
checkentail ls(x, null) |- list(x);
expect valid;

// A list whose first cell is allocated is no empty heap.
checkentail x -> node{y} * list(y) |- emp;
expect invalid;
