data enode { onode next; };
data onode { enode next; };
pred even(x) := emp & x = null \/ (exists y. x -> enode{y} * odd(y));
pred odd(x) := (exists y. x -> onode{y} * even(y));
