checksat b;
