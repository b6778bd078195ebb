// Satisfiability by over-approximation (the default) and by proof search:
// a cell allocated twice has no model, one cell has.
data node { node next; };

checksat x -> node{y} * x -> node{z};
checksat x -> node{y};
checksat [indt] x -> node{y} * x -> node{z};
checksat [indt] x -> node{y};
checksat [indt] emp & x > y + 1;
checksat [indt] emp & x > y & y > x;
