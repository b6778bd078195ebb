data dnode {
  dnode prev;
  dnode next;
};

pred dll(hd, pr, tl, nx) :=
    emp & hd = nx & pr = tl
 \/ (exists u. hd -> dnode{pr, u} * dll(u, hd, tl, nx));

checkentail x -> dnode{null, y} * dll(y, x, z, null) |- dll(x, null, z, null);
expect valid;
