checksat Z(x);
