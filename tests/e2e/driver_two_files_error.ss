// Handled first and free of errors, yet none of its commands runs: the front
// end reads every file before any command, and driver_two_files_error.first
// (given first, handled last) has a syntax error.
data cell { int v; };

process x -> cell{1};
