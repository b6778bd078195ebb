checksat a = b = c;
