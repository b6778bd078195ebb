// "--dis-fa" after "-fa" turns the failure-analysis statistics off again:
// the same check prints no statistics block.
data node { node next; };
checkentail x -> node{y} |- x -> node{y};
expect valid;
