data cell { cell next; };
checkentail x -> cell{y, z} |- emp;
