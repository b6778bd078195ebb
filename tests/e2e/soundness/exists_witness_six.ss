// The valid entailment of exists_witness.ss six times in one file (see the
// argument there). Each check starts from the same state as the first, so
// a later copy must not answer differently, least of all Invalid.
data node { node next; };

pred ls(x: node, y: node) := emp & x = y
  \/ (exists u: node. x -> node{u} * ls(u, y) & x != y);

checkentail u -> node{y} * y -> node{null} |- (exists u: node. ls(u, null));
expect valid;
checkentail u -> node{y} * y -> node{null} |- (exists u: node. ls(u, null));
expect valid;
checkentail u -> node{y} * y -> node{null} |- (exists u: node. ls(u, null));
expect valid;
checkentail u -> node{y} * y -> node{null} |- (exists u: node. ls(u, null));
expect valid;
checkentail u -> node{y} * y -> node{null} |- (exists u: node. ls(u, null));
expect valid;
checkentail u -> node{y} * y -> node{null} |- (exists u: node. ls(u, null));
expect valid;
