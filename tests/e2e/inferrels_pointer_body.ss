// Relations over pointers are written with pointer comparisons: the solver
// reads pointers as numbers (null as 0), and a body it finds as x - y != 0
// states x != y.
data node { node next; };
pred P(x : node, y : node) := ?;
pred N(x : node) := ?;
inferrels x != y |- P(x, y), P(a, b) & a != b |- P(a, b);
inferrels x != null |- N(x);
