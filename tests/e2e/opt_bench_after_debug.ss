// "-b" after "-d" turns debugging off again: the core program is not
// printed before the commands run.
data node { node next; };
checkentail x -> node{y} |- x -> node{y};
expect valid;
