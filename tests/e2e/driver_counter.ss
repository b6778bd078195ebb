// Every command numbers its fresh names from just past the largest numeric
// suffix of the names in the program and in the command itself, whatever
// the commands before it drew: the unfolding command shows it, the bound
// variable u of each unfolding gets the name u_1 after checks whose names
// end in 3 and 12, after a check with no suffixes and after one with no
// variables at all.
data node { node next; };

pred p(x) := (exists u. x -> node{u});

checkentail x -> node{y_3} |- z_12 -> node{x};
process p(a);
checkentail x -> node{y} |- y -> node{x};
process p(a);
checkentail emp |- emp;
process p(a);
