// A divisor that only the command's rewriting makes 0 (the substitution of
// y = 0, the argument 0 put in for a parameter of a predicate or of a
// relation) leaves a term without a value: that command answers Unknown
// with one warning on standard error, and the commands after it run as
// usual.
data node { node next; };

pred ls(x, y) := x = y
  \/ (exists u. x -> node{u} * ls(u, y));

pred q(a : int, b : int) := emp & a / b = 1;
pred R(a : int) := ?;
pred D(a : int, b : int) := a / b = 1;

checkentail emp & y = 0 & x = 7 |- emp & x / y = 1;
expect unknown;
checkentail emp & x = 1 |- emp & x = 1;
expect valid;
checksat [indt] q(x, 0);
process q(x, 0);
inferlemma [convert] q(x, 0) |- emp & x = 1;
inferentail q(x, 0) & R(x) |- emp & x = 1;
checkentail emp & D(x, 0) |- emp & x = 1;
expect unknown;
checkentail emp & D(x, 2) |- emp & x >= 2;
expect valid;
checkentail emp & x = 7 & y = 2 |- emp & x / y = 3;
expect valid;
checkentail emp & x = 7 & y = 2 |- emp & x / y = 4;
expect invalid;
checkentail ls(x, y) * ls(y, null) |- ls(x, null);
expect valid;
