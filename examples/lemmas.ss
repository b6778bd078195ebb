// User lemmas: a "lemma NAME: A |- B;" declaration is taken as proved and
// used by every entailment check of the file. Without the lemma the first
// check below needs a generalised induction hypothesis that the search
// does not find.
data node { node next; };

pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y));
pred lsr(x, y) := emp & x = y \/ (exists u. lsr(x, u) * u -> node{y});

lemma tail_to_head: lsr(x, y) |- ls(x, y);

checkentail lsr(a, null) |- ls(a, null);
expect valid;

checkentail x -> node{a} * lsr(a, null) |- ls(x, null);
expect valid;
