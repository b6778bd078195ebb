// Answers of the substitution solver alone: two relations named in one
// entailment (the template engines take one at a time), an entailment the
// template engines cannot read (abs), and an instance whose argument is no
// variable (no answer at all).
pred R(x : int) := ?;
pred S(x : int, y : int) := ?;
pred Q(a : int) := a = 1 \/ a = 2;
inferrels R(x) & Q(x) |- x > 0;
inferrels x = abs(y) & x > 0 |- R(x);
inferrels R(x + 1) & S(x, y) |- x > 0;
inferrels S(x, x) & R(y) |- x = 0 & y > 2;
