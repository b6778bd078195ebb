// A literal with digit separators, 1_4503599627370496, is the number
// 14503599627370496, and its text ends like a name with a very large
// number. The first check is valid: both sides say k = 14503599627370496.
// The second is invalid: take u = 1, u_1 = 2 and the heap {1 -> node{1}}.
// The left side holds; the right side asks for a cell pointing to 2. Its
// existential u shadows the free u of the left side and must not be renamed
// to u_1, or the check becomes (exists u_1. u_1 -> node{u_1}), which the
// left side implies.
data node { node next; };

checkentail emp & k = 1_4503599627370496 |- emp & k = 14503599627370496;
expect valid;

checkentail u -> node{u} |- (exists u. u -> node{u_1});
expect invalid;
