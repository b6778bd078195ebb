// Lemma synthesis on command: "inferlemma [KINDS]" looks for lemmas of the
// listed kinds (convert, split, combine) that prove the entailment, and
// prints each lemma it proved.
data node { node next; };

pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred lsr(x, y) := emp & x = y
  \/ (exists u. lsr(x, u) * u -> node{y} & x != y);

// A segment built from the head is one built from the tail.
inferlemma [convert] ls(x, y) |- lsr(x, y);

// The base cases agree.
checkentail emp & x = y |- lsr(x, y);
expect valid;
