data node { node next; };
pred ls(x, y) := x = y & emp \/ x -> node{z} * ls(z, y);
checkentail ls(a, b) * ls(b, null) |- ls(a, null);
expect valid;
