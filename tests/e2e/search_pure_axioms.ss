// Goals without heap that the axioms close at once: the pure prover decides
// them, a contradictory left side proves anything, and an emp left side with
// only pure facts entails emp.
checkentail x = 1 |- x > 0;
expect valid;

checkentail x > 1 & x < 0 |- y = 3;
expect valid;

checkentail x > 0 |- x > 1;
expect invalid;

checkentail emp & x = y |- emp;
expect valid;
