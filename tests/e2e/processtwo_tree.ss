// Heap unification of a tree node and of a node with its two subtrees.
data tree { tree left; tree right; };
pred tr(x) := emp & x = null \/ (exists l, r. x -> tree{l, r} * tr(l) * tr(r));

// the node alone: the subtrees of the target are left over
processtwo x -> tree{l, r} /\ a -> tree{b, c} * tr(b) * tr(c);
// the node with its subtrees: the crossed matching conflicts and is dropped
processtwo x -> tree{l, r} * tr(l) * tr(r) /\ a -> tree{b, c} * tr(b) * tr(c);
// a tree against a node: the target has no predicate instance
processtwo tr(x) /\ a -> tree{b, c};
