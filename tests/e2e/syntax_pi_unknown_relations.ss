pred R(x : int, y : int) := ?;
pred Q(a) := a = 1 \/ a = 2;
inferentail [lhs] R(x, y) & x = 1 |- y > 0;
inferrels [strong] R(a, b) |- a < b, Q(c) |- R(c, c);
