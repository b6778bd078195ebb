// Goals that the normalisation rules bring down to an axiom: defined
// relations unfolded, quantifiers removed or instantiated, aliases of heap
// variables substituted, pure facts that matter to nobody dropped.
data node { node next; };
pred P(a) := a > 0;

// unfold-relation on both sides
checkentail P(x) & y = x + 1 |- P(y);
expect valid;

checkentail P(x) |- x > 1;
expect invalid;

// exists-left
checkentail (exists u. x -> node{u} & u = y) |- x -> node{y};
expect valid;

// the freed b is not the right side's b
checkentail x -> node{y} & (exists b. a > b & b > 0) |- x -> node{y} & a > b;
expect invalid;

checkentail x -> node{y} & (exists b. a > b & b > 0) |- x -> node{y} & a > 1;
expect valid;

// an existential on the right fixed by an equality
checkentail x -> node{y} |- (exists z. x -> node{z} & z = y);
expect valid;

// equal-left
checkentail x -> node{y} & y = z |- x -> node{z};
expect valid;

// drop-left: a > 3 is about nothing else in the goal
checkentail x -> node{y} & a > 3 |- x -> node{y};
expect valid;

// drop-right: the cell itself says x != null
checkentail x -> node{y} |- x -> node{y} & x != null;
expect valid;

checkentail x -> node{y} & a > 0 |- x -> node{y} & a > 1;
expect invalid;
