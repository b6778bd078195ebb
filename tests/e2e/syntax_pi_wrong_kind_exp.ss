pred p(x) := x = 1
  \/ x + 1;
