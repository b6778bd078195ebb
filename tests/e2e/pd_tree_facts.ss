data tree { tree left; tree right; };
pred tr(x) := emp & x = null \/ (exists l, r. x -> tree{l, r} * tr(l) * tr(r));
