// Entailments with several competing spatial rules at each step (matches,
// unfoldings on both sides, inductions): the order in which they are tried
// must still reach the proof.
data node { node next; };
pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);
checkentail x -> node{y} * ls(y, null) |- ls(x, null);
expect valid;
checkentail ls(x, y) * y -> node{z} * z -> node{w} * ls(w, null) |- ls(x, null);
expect valid;
checkentail ls(x, y) * ls(y, z) * z -> node{w} |- ls(x, z) * z -> node{w};
expect valid;
checkentail x -> node{y} * y -> node{z} * ls(z, w) * w -> node{null} |- ls(x, w) * ls(w, null);
expect valid;
