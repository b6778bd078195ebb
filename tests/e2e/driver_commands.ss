// Every kind of command prints its result lines; an Expect judges the last
// entailment check only when no other command came after that check.
data node { node next; };

pred q(x) := x -> node{null} \/ x = null;
pred R(a, b) := ?;

expect valid;
checkentail x -> node{y} |- q(x);
expect valid;
expect invalid;
expect unknown;
checksat [approx] x -> node{y};
expect unknown;
checkentail x -> node{y} |- q(x);
checksat [indt] x -> node{y};
expect unknown;
checkentail x -> node{y} |- q(x);
inferlemma [split] x -> node{y} |- q(x);
expect unknown;
checkentail x -> node{y} |- q(x);
inferentail x -> node{y} |- q(x);
expect unknown;
checkentail x -> node{y} |- q(x);
inferrels [strong] R(a, b) & a = b |- a >= b;
expect unknown;
checkentail x -> node{y} |- q(x);
process q(a);
expect unknown;
checkentail x -> node{y} |- q(x);
processtwo x -> node{y} /\ y -> node{x};
expect unknown;
