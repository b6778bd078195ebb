// The proof outputs of a check that fails: each file tells the tree's status
// in place of a proof.
data node { node next; };
checkentail x -> node{y} * y -> node{z} |- x -> node{y};
