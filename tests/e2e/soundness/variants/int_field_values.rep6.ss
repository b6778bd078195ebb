// Made by make-variants from ../int_field_values.ss (kind rep6): the answer is the
// fixture's; its argument below speaks of the original names.
// Invalid. Take c = 0, d = 1 and the heap {s -> (0, null)}: the left side
// holds, the right side asks the cell to hold 1. A small counter-model that
// gives the right side's own free variable d a value finds it.
data cell { int val; cell next; };

checkentail s -> cell{c, null} |- s -> cell{d, null};
expect invalid;
checkentail s -> cell{c, null} |- s -> cell{d, null};
expect invalid;
checkentail s -> cell{c, null} |- s -> cell{d, null};
expect invalid;
checkentail s -> cell{c, null} |- s -> cell{d, null};
expect invalid;
checkentail s -> cell{c, null} |- s -> cell{d, null};
expect invalid;
checkentail s -> cell{c, null} |- s -> cell{d, null};
expect invalid;
