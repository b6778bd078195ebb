// Every mode of the entailment-inference command, with what each finds: a
// premise missing on the left (basic, lhs, all) and a conclusion missing on
// the right (rhs).
//
// A cell followed by a segment is a segment from the cell when the two ends
// differ. Only the basic mode answers: R(a,b) := -a+b!=0, that is a != b
// (R's parameters are declared without types, so the body stays
// arithmetic). The lhs and rhs modes look for lemmas and give up on a goal
// whose segment unfolds into a cell at the root of the left one; the all
// mode wants a proof by induction, and this one needs none.
data node { node next; };

pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred R(a, b) := ?;

inferentail [basic] x -> node{y} * ls(y, z) & R(x, z) |- ls(x, z);
inferentail [lhs] x -> node{y} * ls(y, z) & R(x, z) |- ls(x, z);
inferentail [all] x -> node{y} * ls(y, z) & R(x, z) |- ls(x, z);
inferentail [rhs] x -> node{y} * ls(y, z) & x != z |- ls(x, z) & R(x, z);

// A segment of length n followed by one cell is a segment of length
// n + 1: lhs and all find T(a,b) := a-b+1=0 (b = a + 1) and prove the
// entailment with it by induction.
pred lsn(x, y, n) := emp & x = y & n = 0
  \/ (exists u. x -> node{u} * lsn(u, y, n - 1));
pred T(a : int, b : int) := ?;

inferentail [lhs] lsn(x, y, n) * y -> node{z} & T(n, k) |- lsn(x, z, k);
inferentail [all] lsn(x, y, n) * y -> node{z} & T(n, k) |- lsn(x, z, k);

// The premises found are needed and enough.
checkentail x -> node{y} * ls(y, z) & x != z |- ls(x, z);
expect valid;
checkentail x -> node{y} * ls(y, z) |- ls(x, z);
expect invalid;
checkentail lsn(x, y, k - 1) * y -> node{z} |- lsn(x, z, k);
expect valid;
checkentail lsn(x, y, n) * y -> node{z} |- lsn(x, z, n);
expect invalid;
