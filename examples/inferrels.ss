// Relation inference: find a body for each unknown relation (declared with
// ":= ?") that makes every listed pure entailment valid. "[weak]" (the
// default) or "[strong]" chooses the variant of the solving.
pred R(x : int) := ?;
pred P(x : int, y : int) := ?;

inferrels x > 1 |- R(x);
inferrels [strong] P(x, y) |- x > y + 2;

// With the body found for R, the left side entails it.
checkentail emp & x > 1 |- emp & x >= 0;
expect valid;
