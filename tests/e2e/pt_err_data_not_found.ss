checksat x -> foo{y};
