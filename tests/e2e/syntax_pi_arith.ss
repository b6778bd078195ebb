data node { int val; node next; }
// a list segment with its length
pred lsn(x, y, n : int) := x = y & n = 0 & emp
  \/ (exists u, m : int. x -> node{m, u} * lsn(u, y, n - 1) & n >= 1);
checkentail lsn(x, y, 5) * y -> node{-3, null} & a = max(1, b) + min(c, 2) \* abs(-d) / 4 - 0x10
  |- lsn(x, null, 6) & a != 7 & b < c & c <= d & d > 1;
checksat x = 1_000 + 12l - 3 & (y : int) = x;
