#!/usr/bin/env bash
# Peak memory of the front end on large inputs. Writes two programs and
# reports the peak resident set size (GNU time's "%M", in KB) of reading them:
#   big.ss   about 10 MB of data types, predicate definitions and entailments;
#   cmds.ss  one predicate and 100,000 checkentail commands.
# Each program is read with -pi (parse and print the input tree) and -pt (up
# to type inference); cmds.ss also with -pc (the whole front end, the core
# program printed).
# Usage:
#   bench/large_input.sh PATH-TO-TALVENOR [OUTPUT-DIR]
# With an OUTPUT-DIR the programs are kept there; otherwise in a temporary
# directory removed at the end.
#
# Peak RSS on the 8-core development machine, before and after the cuts
# (32-bit positions with an interned file name, interned data-type names in
# types, each front-end tree freed once the next one is built):
#                 before      after
#   big.ss  -pi   379 MB      278 MB
#   big.ss  -pt   819 MB      374 MB
#   cmds.ss -pi   223 MB      169 MB
#   cmds.ss -pt   449 MB      191 MB
#   cmds.ss -pc   763 MB      417 MB
set -euo pipefail
bin=${1:?usage: large_input.sh PATH-TO-TALVENOR [OUTPUT-DIR]}
if [ $# -ge 2 ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# Groups of definitions and checks with distinct names, until about 10 MB.
awk 'BEGIN {
  target = 10 * 1000 * 1000
  size = 0
  for (i = 1; size < target; i++) {
    s = sprintf("data node%d { node%d next; int val; };\n", i, i)
    s = s sprintf("data dnode%d { dnode%d prev; dnode%d next; };\n\n", i, i, i)
    s = s sprintf("pred ls%d(x, y) := x = y\n  \\/ (exists u. x -> node%d{u, _} * ls%d(u, y));\n\n", i, i, i)
    s = s sprintf("pred lsn%d(x, y, n) := x = y & n = 0\n  \\/ (exists u, v. x -> node%d{u, v} * lsn%d(u, y, n - 1) & n > 0 & v >= n + 1);\n\n", i, i, i)
    s = s sprintf("pred dll%d(hd, pr, tl, nx) := hd = nx & pr = tl\n  \\/ (exists u. hd -> dnode%d{pr, u} * dll%d(u, hd, tl, nx));\n\n", i, i, i)
    s = s sprintf("checkentail ls%d(x, y) * y -> node%d{z, 3} & x != z |- ls%d(x, z);\nexpect valid;\n\n", i, i, i)
    s = s sprintf("checkentail lsn%d(x, y, n) * lsn%d(y, null, m) & n + m > k - 1 |- (exists q. lsn%d(x, null, q) & q >= k);\nexpect unknown;\n\n", i, i, i)
    s = s sprintf("checkentail dll%d(a, b, c, d) * d -> dnode%d{c, e} |- dll%d(a, b, d, e);\nexpect valid;\n\n", i, i, i)
    printf "%s", s
    size += length(s)
  }
}' >"$work/big.ss"

# One predicate and 100,000 commands.
awk 'BEGIN {
  print "data node { node next; };"
  print ""
  print "pred ls(x, y) := x = y \\/ (exists u. x -> node{u} * ls(u, y));"
  print ""
  for (i = 1; i <= 100000; i++)
    printf "checkentail ls(x%d, y) * y -> node{z} |- ls(x%d, z);\n", i, i
}' >"$work/cmds.ss"

# -pc on big.ss is left out: it infers an invariant for each of its 40,000
# predicates with the solver, which takes a quarter of an hour.
runs=("big -pi" "big -pt" "cmds -pi" "cmds -pt" "cmds -pc")
printf '%-8s %-4s %10s %12s\n' input mode seconds "peak KB"
for r in "${runs[@]}"; do
  read -r f mode <<<"$r"
  /usr/bin/time -f '%e %M' -o "$work/time" "$bin" "$mode" "$work/$f.ss" >/dev/null
  read -r secs kb <"$work/time"
  printf '%-8s %-4s %10.2f %12d\n' "$f.ss" "$mode" "$secs" "$kb"
done
