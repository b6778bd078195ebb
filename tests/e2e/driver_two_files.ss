// Given last on the command line, so handled first: its commands run before
// those of driver_two_files.first, whose Expect judges the check made here.
data cell { int v; };

process x -> cell{1};
checkentail x -> cell{1} |- x -> cell{1};
