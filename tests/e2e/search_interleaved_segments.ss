// Two segments that each end in a cell of a two-cell cycle: proving either
// append needs the other cycle cell still on the left, so the two
// inductions nest. The pure conditions that unfolding the right segments
// leaves must be discharged while the cells that imply them are present.
// Without the cell of b the first segment may stop at b with nothing after
// it, and the entailment fails.
data node { node next; };

pred ls(in : node, out : node) :=
    emp & in = out
 \/ (exists u : node. in -> node{u} * ls(u, out) & in != out);

checkentail b -> node{c} * c -> node{b} * ls(a, b) * ls(d, c) |- ls(a, c) * ls(d, b);
expect valid;

checkentail c -> node{b} * ls(a, b) * ls(d, c) |- ls(a, c) * ls(d, b);
expect invalid;

checkentail b -> node{c} * c -> node{b} * ls(a, b) |- ls(a, c) * ls(c, b);
expect valid;
