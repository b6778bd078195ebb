data dnode {
  int val;
  dnode prev;
  dnode next;
};

pred dll(hd, pr, tl, nx) :=
    hd = nx & pr = tl & emp
 \/ (exists u, v. hd -> dnode{val: v, prev: pr, next: u} * dll(u, hd, tl, nx));

checkentail x -> dnode{next: y, prev: null, val: 1} * dll(y, x, z, null) |- dll(x, null, z, null);
