data cell { int val; cell next; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> cell{_, u} * ls(u, y));
pred R(a, b) := ?;
pred Q(a) := a > 0 \/ a = 5;
checkentail x = y |- x = y;
checkentail ls(p, null) * q -> cell{next: p} & R(n, m) |- Q(n);
