#!/usr/bin/env bash
# Times "-pd" (reading, type inference, translation and the predicate facts)
# on programs of N small predicate definitions, to show that the front end
# grows about linearly with the program. Usage:
#   bench/pd_scaling.sh PATH-TO-TALVENOR [N...]   (default N: 1000 5000 20000)
set -euo pipefail
bin=${1:?usage: pd_scaling.sh PATH-TO-TALVENOR [N...]}
shift
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(1000 5000 20000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%8s %10s %12s %12s\n' defs seconds "us/def" "peak KB"
for n in "${sizes[@]}"; do
  awk -v n="$n" 'BEGIN {
    print "data node { node next; };"
    for (i = 1; i <= n; i++)
      printf "pred p%d(x, y) := x = y\n  \\/ (exists u. x -> node{u} * p%d(u, y));\n\n", i, i
    print "checkentail p1(x, y) |- p1(x, y);"
  }' >"$work/p$n.ss"
  /usr/bin/time -f '%e %M' -o "$work/time" "$bin" -pd "$work/p$n.ss" >/dev/null
  read -r secs kb <"$work/time"
  printf '%8d %10.2f %12.1f %12d\n' "$n" "$secs" "$(echo "$secs * 1000000 / $n" | bc -l)" "$kb"
done
