data dnode { dnode prev; dnode next; };
pred dll(hd, pr, tl, nx) := (exists u. hd -> dnode{pr, u} * dll(u, hd, tl, nx)) \/ emp & hd = nx & pr = tl;
