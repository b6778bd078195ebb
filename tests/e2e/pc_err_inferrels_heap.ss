data cell { cell next; };
inferrels x = null |- true, x -> cell{y} |- emp;
