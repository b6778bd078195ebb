// The template engine calls the unknown coefficients of R's templates R_c_1_0,
// R_c_1_1, ... Variables and parameters of those names are the user's own:
// they are never solved for, and the answers are those of other names.
pred R(a : int) := ?;
pred S(S_c_1_1 : int) := ?;

// x >= 5 is what y = 5 |- y <= x asks of x, whatever the name of y.
inferrels R(x) & y = 5 |- y <= x;
inferrels R(x) & R_c_1_0 = 5 |- R_c_1_0 <= x;
inferrels R(x) & R_c_1_1 = 5 |- R_c_1_1 <= x;

// The same for a relation whose parameter has a coefficient's name.
inferrels S(x) & y = 5 |- y <= x;

// Only false makes R(x) |- 1 <= z hold for every z, and false is no answer:
// the template engine has none (the substitution solver's candidate stays).
inferrels R(x) |- 1 <= R_c_1_0;
