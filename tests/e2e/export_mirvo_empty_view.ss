data node { node next; };

pred P() := emp;

checkentail P() |- emp;
