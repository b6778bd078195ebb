data cell { int val; };

pred one(x) := x -> cell{0};

checkentail one(x) |- one(x);
expect valid;
