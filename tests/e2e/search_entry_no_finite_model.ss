// Every case of inf needs a further instance of inf: it has no finite model,
// so nothing built on it is satisfiable. The over-approximation's own
// "satisfiable" is no witness, and no base case gives one.
data node { node next; };
pred inf(x) := (exists u. x -> node{u} * inf(u));

checksat inf(x);
checksat x -> node{y} * inf(y);
