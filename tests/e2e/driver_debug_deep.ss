// "-dd" (here after "-d") prints the core program, then after every command
// the statistics and the options in use. Deep debugging leaves the built-in
// data structures (named node...) out of the printed program.
data cell { int v; };
data node { node next; };

expect valid;
process x -> cell{1};
