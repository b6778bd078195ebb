data node { node next; };
checkentail x -> node{y} |- emp
expect valid;
