// Made by make-variants from ../capture_lsi_left_cell.ss (kind rep6): the answer is the
// fixture's; its argument below speaks of the original names.
// Invalid. Take u_1 = null and u_2 a cell pointing to itself:
// heap {u_2 -> u_2}. The left side holds: the cell, and lsi(null, null) by
// its empty case. The right side lsi(null, null) must cover the whole heap:
// its empty case needs an empty heap, and its other case needs null to be
// allocated. The cell at u_2 is left over, so the right side fails.
// The entailment holds exactly in the models with u_1 = u_2, so a name
// that the search confuses with u_1 or u_2 makes it look valid.
data node { node next; };

pred lsi(x: node, y: node) := emp & x = y
  \/ (exists u: node. x -> node{u} * lsi(u, y));

checkentail u_2 -> node{u_2} * lsi(u_1, u_1) |- lsi(u_1, u_1);
expect invalid;
checkentail u_2 -> node{u_2} * lsi(u_1, u_1) |- lsi(u_1, u_1);
expect invalid;
checkentail u_2 -> node{u_2} * lsi(u_1, u_1) |- lsi(u_1, u_1);
expect invalid;
checkentail u_2 -> node{u_2} * lsi(u_1, u_1) |- lsi(u_1, u_1);
expect invalid;
checkentail u_2 -> node{u_2} * lsi(u_1, u_1) |- lsi(u_1, u_1);
expect invalid;
checkentail u_2 -> node{u_2} * lsi(u_1, u_1) |- lsi(u_1, u_1);
expect invalid;
