// "-drc" turns debugging on with a trace filter: the core program is printed
// before the commands. The trace itself goes through the muted printers and
// this build mutes them for the whole run, so no trace line appears.
data node { node next; };
checkentail x -> node{y} |- x -> node{y};
expect valid;
