// Induction on a left segment, then its hypothesis on the smaller segment
// that the unfolding leaves behind; the even-length segment is two mutually
// recursive predicates. The reversed segment does not follow.
data node { node next; };

pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred lsn(x, y, n) := emp & x = y & n = 0 \/ (exists u. x -> node{u} * lsn(u, y, n - 1) & n > 0 & x != y);
pred els(x, y) := emp & x = y \/ (exists u. x -> node{u} * ols(u, y) & x != y);
pred ols(x, y) := (exists u. x -> node{u} * els(u, y) & x != y);

checkentail ls(x, y) * ls(y, null) |- ls(x, null);
expect valid;

checkentail ls(x, y) * y -> node{null} |- ls(x, null);
expect valid;

checkentail lsn(x, y, n) * lsn(y, null, m) |- lsn(x, null, m + n);
expect valid;

checkentail els(x, y) * els(y, null) |- els(x, null);
expect valid;

checkentail ls(x, y) |- ls(y, x);
expect invalid;
