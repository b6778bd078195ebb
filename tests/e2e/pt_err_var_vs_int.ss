data cell { cell next; };
checksat x -> cell{y} & 1 = x;
