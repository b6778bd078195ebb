// Eleven consecutive segments make one. The first phase of the staged check
// runs out of its 20 seconds and the left side is satisfiable; the retry
// with lemma synthesis is stuck on two segments at its first goal, infers
// that two consecutive segments combine into one, and proves the check with
// that lemma.
data node { node next; };
pred lsd(x, y) := emp & x = y \/ (exists u. x -> node{u} * lsd(u, y));
checkentail lsd(x1, x2) * lsd(x2, x3) * lsd(x3, x4) * lsd(x4, x5) * lsd(x5, x6) * lsd(x6, x7) * lsd(x7, x8) * lsd(x8, x9) * lsd(x9, x10) * lsd(x10, x11) * lsd(x11, x12) |- lsd(x1, x12);
