data cell { cell next; };
checksat x -> cell{y} & x = 1;
