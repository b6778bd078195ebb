checksat a */ b;
