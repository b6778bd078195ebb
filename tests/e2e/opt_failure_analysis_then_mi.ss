// "-mi" after "-fa" brings mutual induction back but leaves the proof
// statistics switched on: the block is still printed.
data node { node next; };
checkentail x -> node{y} |- x -> node{y};
expect valid;
