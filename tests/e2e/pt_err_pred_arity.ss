pred P(x) := x = 1;
checkentail P(a, b) |- emp;
