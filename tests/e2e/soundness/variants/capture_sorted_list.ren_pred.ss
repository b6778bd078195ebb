// Made by make-variants from ../capture_sorted_list.ss (kind ren_pred): the answer is the
// fixture's; its argument below speaks of the original names.
// sls(x, y, v): a segment from x to y whose values are in ascending order,
// the first one at least v.
// Invalid. Take u_1 = 1, u_2 = 2 and the heap {1 -> (1, 2)}. The right side
// must cover that heap: its empty case needs u_1 = null, which is
// allocated; its other case takes the cell at u_1 (d = 1, u = 2, 0 <= 1)
// and then needs sls(2, null, 1) on the empty heap, so 2 = null. The next
// field u_2 is arbitrary, so the segment does not end in null.
data inode { int val; inode next; };

pred sls(x: inode, y: inode, v: int) := emp & x = y
  \/ (exists d: int, u: inode. x -> inode{d, u} * sls(u, y, d) & v <= d);

checkentail u -> inode {1, x} |- sls (u, null, 0);
expect invalid;
