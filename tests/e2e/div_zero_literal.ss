// A division by 0 written in the input is an error of the input: the run
// ends while the file is read, before any command.
checkentail emp & x = 1 |- emp & x = 1;
checkentail emp & x = 7 |- emp & x / 0 = 1;
