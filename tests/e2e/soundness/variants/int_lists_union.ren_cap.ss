// Made by make-variants from ../int_lists_union.ss (kind ren_cap): the answer is the
// fixture's; its argument below speaks of the original names.
// G(r, n): a non-empty null-terminated list whose values are all >= n;
// L(r, n): the same with <= n; W(r, n): G(r, n) or one cell holding n.
// Invalid. Take c = -1 and the heap {s -> (0, null)}. W holds through G
// (one cell, 0 >= -1). L(s, -1) needs 0 <= -1 in either case (its second
// case also needs a list from null, which has no cell), so it fails.
data cell { int val; cell next; };

pred G(r: cell, n: int) := (exists v: int. r -> cell{v, null} & v >= n)
  \/ (exists v: int, t: cell. r -> cell{v, t} * G(t, n) & v >= n);

pred L(r: cell, n: int) := (exists v: int. r -> cell{v, null} & v <= n)
  \/ (exists v: int, t: cell. r -> cell{v, t} * L(t, n) & v <= n);

pred W(r: cell, n: int) := G(r, n) \/ r -> cell{n, null};

checkentail W (t_1, v_2) |- L (t_1, v_2);
expect invalid;
