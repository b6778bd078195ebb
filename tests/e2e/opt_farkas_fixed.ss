// "-ff" makes relation inference use the fixed-template engine in place of
// the incremental one. Asked for a relation equivalent to x > 1, the
// fixed templates find no feasible one in strong mode, so only the
// substitution solver's answer (the left side itself) is given; without
// "-ff" the incremental engine gives a second answer.
pred R(x : int) := ?;
inferrels [strong] x > 1 |- R(x);
