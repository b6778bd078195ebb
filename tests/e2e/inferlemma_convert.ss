// A list segment built from the head is one built from the tail.
data node { node next; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred lsr(x, y) := emp & x = y \/ (exists u. lsr(x, u) * u -> node{y} & x != y);
inferlemma [convert] ls(x, y) |- lsr(x, y);
inferlemma [convert] ls(x, y) |- lsr(x, y);
