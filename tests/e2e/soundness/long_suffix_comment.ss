// Invalid. note_4503599627370496: this comment is read like any other
// text. Take u = 1, u_1 = 2 and the heap {1 -> node{1}}: the left side
// holds. The right side asks for a cell pointing to u_1 = 2, and the only
// cell points to 1. The existential u of the right side shadows the free u
// of the left: renaming it must not give it the name u_1, or the check
// becomes (exists u_1. u_1 -> node{u_1}), which the left side implies.
data node { node next; };

checkentail u -> node{u} |- (exists u. u -> node{u_1});
expect invalid;
