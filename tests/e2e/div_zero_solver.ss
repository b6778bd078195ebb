// A divisor the solver meets as a variable, or as a 0 that is no literal,
// may be 0 in its models, where the solver gives the quotient a value of its
// own choice. x / 0 has no value, so no answer rests on that choice: such a
// check is Unknown; the others keep their answers.
checksat emp & y = 0 & x = 7 & x / y = 1;
checksat emp & y = 2 & x = 7 & x / y = 3;
checksat emp & y = 2 & x = 7 & x / y = 4;
checkentail emp & x = 7 & x / (1 - 1) = 1 |- emp & x = 8;
expect unknown;
checkentail emp & x = 7 & y >= 0 & y <= 0 |- emp & 0 / y = 0;
expect unknown;
checkentail emp & x = 7 & y >= 0 & y <= 0 |- emp & x / y = x / y;
expect unknown;
checkentail emp & y != 0 |- emp & x / y = x / y;
expect valid;
checkentail emp & y > 0 & z = x / y |- emp & z = x / y;
expect valid;
checkentail emp & y > 0 & x = 0 - 7 |- emp & x / y <= 0 - 4;
expect invalid;
