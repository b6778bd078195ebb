// "-d" after "-dd" turns the statistics and the option summary off again; the
// core program is still printed, and deep debugging still hides node.
data cell { int v; };
data node { node next; };

expect valid;
