data node { int val; node next; };

pred lsn(x, y, n : int) := emp & x = y & n = 0
  \/ (exists u, v : int. x -> node{v, u} * lsn(u, y, n - 1) & n >= 1 & v > 2 \* n + 3);

pred pos(a : int, b : int) := a > 0 & b > a \/ a = 0;

pred R(a : int, b : int) := ?;

checkentail lsn(x, y, 5) * y -> node{len, null} & pos(len, 4) & len <= 3 - k |- lsn(x, null, 6);
expect invalid;
checksat [approx] lsn(x, null, 2);
expect true;
inferentail R(x, y) & x = 1 |- y > 0;
