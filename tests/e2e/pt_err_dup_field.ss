data cell { cell next; int next; };
