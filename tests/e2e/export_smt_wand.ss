data node { node next; };

checkentail emp |- emp;
checkentail x -> node{y} --* emp |- emp;
