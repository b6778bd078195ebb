data cell { cell next; };
checkentail (x = y) * x -> cell{y} |- emp;
