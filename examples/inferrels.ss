// Relation inference: find bodies for the unknown relations (declared with
// ":= ?") of a list of pure entailments. "[weak]" (the default) or
// "[strong]" chooses the variant of the solving. Each "+++" item is one
// candidate, with the solver that found it: "Farkas" fills a template in,
// "Iprover" substitutes the other side of an entailment. A candidate of
// either solver is not checked to be a solution (a body that makes every
// listed entailment valid): take it as a proposal and check it, for
// instance with a checkentail as below. The template solver drops from its
// body every conjunct that pins a variable to a single value, such as
// x = 3; the substituting solver may give a body for one relation that
// leaves nothing for the others to do, or "true" for all of them.
pred R(x : int) := ?;
pred P(x : int, y : int) := ?;
pred Q(x : int) := ?;

// Prints "R(x) := 0<=x" (Farkas) and "R(x) := 1<x" (Iprover): both solve it.
inferrels x > 1 |- R(x);
// Prints "P(x,y) := x-y-3=0" (Farkas) and "P(x,y) := y+2<x" (Iprover):
// both solve it.
inferrels [strong] P(x, y) |- x > y + 2;
// Prints "Q(x) := true" (Farkas), which is no solution: the template gave
// x = 3, a conjunct with a single model, and it was dropped. Then
// "Q(x) := x=3" (Iprover), which is one.
inferrels [strong] Q(x) |- x = 3;

// Prints "R(x) := true; Q(x) := true" (Iprover), which is no solution:
// with both bodies true, nothing gives x + y > 3.
inferrels [strong] R(x) & Q(y) |- x + y > 3;

// With the body found for R, the left side entails it.
checkentail emp & x > 1 |- emp & x >= 0;
expect valid;
// The body "true" printed for Q does not give x = 3.
checkentail emp |- emp & x = 3;
expect invalid;
// Nor do the bodies "true" printed for R and Q give x + y > 3.
checkentail emp |- emp & x + y > 3;
expect invalid;
