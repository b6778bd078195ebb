// Entailment checks that end at the first goal: a pure entailment, a
// contradictory left side, a pure counter-example, and heaps of different
// sizes (one side empty, the other a cell).
data node { node next; };

checkentail x = 1 |- x > 0;
expect valid;

checkentail x > 1 & x < 0 |- y = 3;
expect valid;

checkentail x > 0 |- x > 1;
expect invalid;

checkentail x -> node{y} |- emp;
expect invalid;

checkentail emp |- x -> node{y};
expect invalid;

checkentail emp & x = y |- emp;
expect valid;
