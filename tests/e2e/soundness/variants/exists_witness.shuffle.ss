// Made by make-variants from ../exists_witness.ss (kind shuffle): the answer is the
// fixture's; its argument below speaks of the original names.
// Valid. The right side's u is bound: take it to be the left side's free u.
// ls(u, null) unfolds to u -> node{y} * ls(y, null) with u != null (u is
// allocated), and ls(y, null) to y -> node{null} * ls(null, null) with
// y != null; ls(null, null) is empty. That is exactly the left side's heap.
// The bound u and the free u are different variables.
data node { node next; };

pred ls(x: node, y: node) := emp & x = y
  \/ (exists u: node. x -> node{u} * ls(u, y) & x != y);

checkentail u -> node {y} * y -> node {null} |- (exists u: node. ls (u, null));
expect valid;
