// "-xml", "-latex" and "--latex-full" each write the proof of the check to
// their file: one goal closed by the pure entailment rule. The full LaTeX
// form also shows the search step above the goal, on a wider page.
data node { node next; };
checkentail emp & x = y |- emp & y = x;
expect valid;
