#!/usr/bin/env bash
# Times the prover on a chain of N cells against a list segment,
#   x1 -> node{x2} * ... * xN -> node{null} |- ls(x1, null)   (valid),
# for each N given (default 100 200 500 1000), and prints the answer, the
# wall time and the peak resident memory. The work per cell should stay
# about constant: a time that grows with the square of N shows a step that
# looks at every pair of atoms again in each goal. Usage:
#   bench/long_left_side.sh PATH-TO-TALVENOR [N...]
set -euo pipefail
bin=${1:?usage: long_left_side.sh PATH-TO-TALVENOR [N...]}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 200 500 1000)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '%6s %8s %10s %10s\n' cells answer seconds "peak MB"
for n in "${sizes[@]}"; do
  f="$dir/cells$n.ss"
  awk -v n="$n" 'BEGIN {
    print "data node { node next; };"
    print "pred ls(x, y) := x = y \\/ (exists u. x -> node{u} * ls(u, y));"
    s = "checkentail "
    for (i = 1; i <= n; i++) {
      nx = (i < n) ? "x" (i + 1) : "null"
      s = s (i > 1 ? " * " : "") "x" i " -> node{" nx "}"
    }
    print s " |- ls(x1, null);"
  }' > "$f"
  /usr/bin/time -f '%e %M' -o "$dir/time" "$bin" "$f" > "$dir/out" 2>&1 || true
  answer=$(sed -n 's/.*==> Result: //p' "$dir/out" | head -n 1)
  read -r secs kb < "$dir/time"
  printf '%6d %8s %10s %10d\n' "$n" "${answer:-none}" "$secs" $((kb / 1024))
done
