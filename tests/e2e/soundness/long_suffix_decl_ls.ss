// Invalid, with an unused predicate over a name ending in a very large
// number. Take x = 2, y = 3, u_3 = 1 and the heap {1 -> null, 2 -> 3}.
// Left side: ls(2, 3) is 2 -> node{3} * ls(3, 3) with 2 != 3, and ls(3, 3)
// is empty; 1 -> node{null} is the other cell; x != y holds.
// Right side: x -> node{u_3} asks for 2 -> node{1}, but the cell at 2 holds
// 3. The declaration nobody uses changes nothing of this, so the answer
// must stay what it is without it: the large number must not move the
// names the prover makes up onto u_3.
data node { node next; };

pred ls(x: node, y: node) := emp & x = y
  \/ (exists u: node. x -> node{u} * ls(u, y) & x != y);

pred unused(p_4503599627370496) := p_4503599627370496 -> node{null};

checkentail ls(x, y) * u_3 -> node{null} & x != y |- x -> node{u_3} * ls(u_3, y) * u_3 -> node{null};
expect invalid;
