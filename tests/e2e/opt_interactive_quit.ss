// "-i": the user picks each rule from standard input. The choice prompts go
// through the muted printers, so nothing is asked on screen; standard input
// has ended here, which quits the goal, so the check (valid, and proved
// without "-i") ends Unknown.
data node { node next; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y) & x != y);
checkentail ls(x, y) * y -> node{null} |- ls(x, null);
