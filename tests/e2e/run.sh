#!/usr/bin/env bash
# Runs the prover on every fixture NAME.ss in this folder and compares what it
# prints with NAME.out (standard output) and its exit status with NAME.status
# (0 when absent). NAME.args, when present, holds the options, one per line,
# put before the source file.
set -u
bin=${1:?usage: run.sh PATH-TO-TALVENOR}
cd "$(dirname "$0")"
pass=0
fail=0
for src in *.ss; do
  [ -e "$src" ] || continue
  name=${src%.ss}
  [ -e "$name.out" ] || continue
  args=()
  if [ -e "$name.args" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      [ -n "$line" ] && args+=("$line")
    done <"$name.args"
  fi
  want_status=0
  [ -e "$name.status" ] && want_status=$(tr -d '[:space:]' <"$name.status")
  got=$("$bin" "${args[@]}" "$src" 2>/dev/null; echo "status=$?")
  got_status=${got##*status=}
  got_out=${got%status=*}
  if [ "$got_out" == "$(cat "$name.out")" ] && [ "$got_status" == "$want_status" ]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    echo "FAIL: $name (status $got_status, wanted $want_status)"
    diff <(printf '%s' "$got_out") "$name.out" | head -n 20
  fi
done
echo "e2e: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
