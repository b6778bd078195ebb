// Singly linked lists: a list segment from x to y, and the null-terminated
// list as the segment that ends in null.
data node { node next; };

pred ls(x, y) := x = y
  \/ (exists u. x -> node{u} * ls(u, y));

pred list(x) := x = null
  \/ (exists u. x -> node{u} * list(u));

// Appending a cell to a segment gives a longer segment.
checkentail ls(x, y) * y -> node{z} |- ls(x, z);
expect valid;

// A segment that ends in null is a list.
checkentail ls(x, null) |- list(x);
expect valid;

// A list is not necessarily empty.
checkentail list(x) |- x = null;
expect invalid;
