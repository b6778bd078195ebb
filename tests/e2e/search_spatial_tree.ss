// A tree node with two subtrees is a tree; so is a node whose children are
// null or a leaf. Swapping the children changes the heap.
data tree { tree left; tree right; };
pred tr(x) := emp & x = null \/ (exists l, r. x -> tree{l, r} * tr(l) * tr(r));

checkentail x -> tree{l, r} * tr(l) * tr(r) |- tr(x);
expect valid;
checkentail x -> tree{null, null} |- tr(x);
expect valid;
checkentail x -> tree{l, null} * l -> tree{null, null} |- tr(x);
expect valid;
checkentail tr(x) & x != null |- (exists a, b. x -> tree{a, b} * tr(a) * tr(b));
expect valid;
checkentail x -> tree{l, r} * tr(l) * tr(r) |- x -> tree{r, l} * tr(l) * tr(r);
expect invalid;
