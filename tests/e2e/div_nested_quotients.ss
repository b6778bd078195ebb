// Quotients of quotients. Halving a non-negative number forty times
// leaves it non-negative; -9 halved three times, each time toward zero, is
// -4, -2 and then -1. Each level names its operands once in the solver's
// question, which stays as long as the formula.
data node { node next; };

pred hv(x, n : int) := emp & x = null & n = 0
  \/ (exists u. x -> node{u} * hv(u, n / 2) & n != 0);

checkentail emp & x >= 0 |- emp & (((((((((((((((((((((((((((((((((((((((x / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2) / 2 >= 0;
expect valid;
checkentail emp & x = 0 - 9 |- emp & ((x / 2) / 2) / 2 = 0 - 1;
expect valid;
checkentail emp & x = 0 - 9 |- emp & ((x / 2) / 2) / 2 = 0 - 2;
expect invalid;
// 5000 halved is 2500, 1250, ..., 2, 1 and then 0: a list of 13 cells.
checksat hv(x, 5000);
