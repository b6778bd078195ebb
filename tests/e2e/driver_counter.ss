// Before each entailment check the fresh-name counter goes just past the
// largest numeric suffix of the check's free variables (to 0 when none has
// one, up by one when there are no free variables). The unfolding command
// shows it: the bound variable u gets the counter's next value. The check
// itself starts the counter again from 0 and its search draws names from
// it; the first two entailments are refuted by a small counter-model before
// any search, so the next name is 1.
data node { node next; };

pred p(x) := (exists u. x -> node{u});

checkentail x -> node{y_3} |- z_12 -> node{x};
process p(a);
checkentail x -> node{y} |- y -> node{x};
process p(a);
checkentail emp |- emp;
process p(a);
