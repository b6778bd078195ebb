data node { node next; };
pred nll(x) := (exists y. x -> node{y} * nll(y)) \/ x -> node{null};
