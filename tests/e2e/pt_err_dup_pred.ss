pred P(x) := x = 1;
pred P(y) := y = 2;
