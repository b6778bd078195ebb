data cell { cell next; };
data cell { int v; };
