// Invalid, with an unused predicate over a name ending in a very large
// number. Take u_1 = null and u_2 a cell pointing to itself: heap
// {u_2 -> u_2}. The left side holds: the cell, and lsi(null, null) by its
// empty case. The right side lsi(null, null) must cover the whole heap: its
// empty case needs an empty heap, and its other case needs null to be
// allocated. The cell at u_2 is left over. The entailment holds exactly in
// the models with u_1 = u_2, so a made-up name confused with u_1 or u_2
// makes it look valid.
data node { node next; };

pred lsi(x: node, y: node) := emp & x = y
  \/ (exists u: node. x -> node{u} * lsi(u, y));

pred unused_h(p_4503599627370496: int) := emp & p_4503599627370496 = 0;

checkentail u_2 -> node{u_2} * lsi(u_1, u_1) |- lsi(u_1, u_1);
expect invalid;
