data cell { cell next; };
checksat (exists u. x -> cell{u}) & x = y;
