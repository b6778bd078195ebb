// Thirteen names, two two-cell cycles (x2, x6 and x3, x7) and segments
// running into them. Deep in the proof the goal of an induction comes back
// with one name moved along its segment; by then earlier subproofs have left
// several theorems, and the hypothesis that closes the cycle must still be
// among the candidates tried.
data node { node next; };

pred ls(in : node, out : node) :=
    emp & in = out
 \/ (exists u : node. in -> node{u} * ls(u, out) & in != out);

checkentail x11 -> node{x8} * x13 -> node{x6} * x2 -> node{x6} * x3 -> node{x7} * x4 -> node{x1} * x6 -> node{x2} * x7 -> node{x3} * x8 -> node{x6} * x9 -> node{x2} * ls(x1, x3) * ls(x10, x11) * ls(x12, x7) * ls(x5, x11)
  |- ls(x1, x7) * ls(x10, x11) * ls(x11, x2) * ls(x12, x3) * ls(x13, x6) * ls(x4, x1) * ls(x5, x11) * ls(x9, x6);
expect valid;
