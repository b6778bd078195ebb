data cell { cell next; };
checksat x -> cell{y} | emp;
