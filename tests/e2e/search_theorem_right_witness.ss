// With mutual induction off, lemmas also apply on the right side. The lemma
// below is valid, but its conclusion only says that some middle point z
// exists: it must not be taken as a proof that c is one.
//   ls(a, b) & c != null |- ls(a, c) * ls(c, b)
// is invalid: a = b, the empty heap and any c other than a and null refute it.
data node { node next; };

pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y));

lemma split_at: ls(x, y) |- (exists z. ls(x, z) * ls(z, y));

checkentail ls(a, b) & c != null |- ls(a, c) * ls(c, b);

// Valid: c = a.
checkentail ls(a, b) |- (exists c. ls(a, c) * ls(c, b));
