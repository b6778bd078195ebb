// An entailment that holds whatever the relation is leaves nothing to infer.
data node { node next; };

pred R(a, b) := ?;

inferentail [basic] x -> node{y} & R(x, y) |- x -> node{y};
inferentail [lhs] x -> node{y} & R(x, y) |- x -> node{y};
