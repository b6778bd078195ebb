#!/usr/bin/env bash
# Records the prover's resident memory every few seconds while it works on
# one input, to show whether a long search grows without bound. Usage:
#   bench/rss_over_time.sh PATH-TO-TALVENOR FILE [SECONDS [STEP]] [-- OPTIONS...]
# (defaults: 300 seconds, a sample every 10). Prints one line a sample:
# elapsed seconds and resident megabytes; then the growth rate over the run.
set -euo pipefail
bin=${1:?usage: rss_over_time.sh PATH-TO-TALVENOR FILE [SECONDS [STEP]] [-- OPTIONS...]}
file=${2:?usage: rss_over_time.sh PATH-TO-TALVENOR FILE [SECONDS [STEP]] [-- OPTIONS...]}
shift 2
total=300
step=10
if [ $# -gt 0 ] && [ "$1" != "--" ]; then total=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then step=$1; shift; fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
"$bin" "$@" "$file" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
printf '%8s %10s\n' seconds "RSS MB"
first=""
last=""
t=0
while [ "$t" -le "$total" ]; do
  if ! kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || [ -z "$kb" ]; then
    echo "(the run ended after about $t s)"
    break
  fi
  mb=$((kb / 1024))
  printf '%8d %10d\n' "$t" "$mb"
  [ -n "$first" ] || first=$mb
  last=$mb
  [ "$t" -lt "$total" ] || break
  sleep "$step"
  t=$((t + step))
done
if [ -n "$first" ] && [ "$t" -gt 0 ]; then
  echo "growth: $(( (last - first) * 1000 / t )) KB/s over $t s"
fi
