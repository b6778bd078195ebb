data bb { int x; };
