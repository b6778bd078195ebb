// "-fa" switches to failure-learning mode, which prints, after a valid
// proof, how many excluded-middle and generalisation steps it used; a proof
// by matching the one cell uses none of them.
data node { node next; };
checkentail x -> node{y} |- x -> node{y};
expect valid;
