// Segments without the x != y step split at any point and two consecutive
// ones combine into one: the lemmas of both kinds hold and are found. The
// lemma numbers go on from command to command.
data node { node next; };
pred lsd(x, y) := emp & x = y \/ (exists u. x -> node{u} * lsd(u, y));
inferlemma [split] lsd(x, z) |- lsd(x, y) * lsd(y, z);
inferlemma [combine] lsd(x, y) * lsd(y, z) |- lsd(x, z);
