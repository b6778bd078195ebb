// Every case needs a smaller instance of the predicate itself, so it has no
// finite model, and every strengthening of a bound stays valid: the number of
// strengthening steps is bounded, and the run goes on to its command.
pred inf(n) := (exists m. inf(m) & n = m + 1);
checksat inf(k);
