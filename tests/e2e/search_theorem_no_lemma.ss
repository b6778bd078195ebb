// The checks of search_theorem_lemma.ss without the lemma. All three are
// valid. The second the search proves alone: its last goal unfolds an
// instance into its empty case against an empty left heap. The other two
// need an induction hypothesis more general than the goal, which the search
// does not invent: it answers Unknown, where the lemma lets it answer Valid.
data node { node next; };

pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y));
pred lsr(x, y) := emp & x = y \/ (exists u. lsr(x, u) * u -> node{y});

checkentail lsr(a, null) |- ls(a, null);

checkentail lsr(a, b) * b -> node{c} |- ls(a, b) * b -> node{c};

checkentail x -> node{a} * lsr(a, null) |- ls(x, null);
