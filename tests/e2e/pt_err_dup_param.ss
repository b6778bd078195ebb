pred P(x, x) := x = 1;
