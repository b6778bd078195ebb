// Made by make-variants from ../int_field_values.ss (kind ren_u): the answer is the
// fixture's; its argument below speaks of the original names.
// Invalid. Take c = 0, d = 1 and the heap {s -> (0, null)}: the left side
// holds, the right side asks the cell to hold 1. A small counter-model that
// gives the right side's own free variable d a value finds it.
data cell { int val; cell next; };

checkentail u_1 -> cell {n_1, null} |- u_1 -> cell {n_2, null};
expect invalid;
