data node { node next; };
pred p(x) := (exists y. x -> node{y} * p(y));
pred q(x) := emp & x = null \/ (exists y. x -> node{y} * p(y));
