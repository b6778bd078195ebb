// A list built from its tail is a list built from its head. The search
// cannot find this by itself (it needs a generalised induction hypothesis);
// with the lemma each check is one lemma step away from the right side.
data node { node next; };

pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y));
pred lsr(x, y) := emp & x = y \/ (exists u. lsr(x, u) * u -> node{y});

lemma tail_to_head: lsr(x, y) |- ls(x, y);

checkentail lsr(a, null) |- ls(a, null);
expect valid;

checkentail lsr(a, b) * b -> node{c} |- ls(a, b) * b -> node{c};
expect valid;

checkentail x -> node{a} * lsr(a, null) |- ls(x, null);
expect valid;
