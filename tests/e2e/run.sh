#!/usr/bin/env bash
# Runs the prover once per fixture NAME.out in this folder and compares, byte
# for byte, what it prints with NAME.out (standard output) and with NAME.err
# (standard error, only when that file exists), and its exit status with
# NAME.status (0 when absent). NAME.args, when present, holds the options, one per line; the
# source file NAME.ss, when present, comes after them. NAME.env, when present,
# holds VAR=value lines set in the prover's environment. The prover is run
# under the name "talvenor", so texts that show the invocation name are fixed.
# NAME.files, when present, lists files (one per line) that the run may write:
# each is removed before the run (or, when NAME.FILE.before exists, given that
# content), compared byte for byte afterwards with NAME.FILE.expected (or, when
# there is none, required not to exist), and removed again.
set -u
bin=${1:?usage: run.sh PATH-TO-TALVENOR}
case "$bin" in
  /*) ;;
  *) bin="$PWD/$bin" ;;
esac
cd "$(dirname "$0")"
pass=0
fail=0
errfile=$(mktemp)
outfile=$(mktemp)
trap 'rm -f "$errfile" "$outfile"' EXIT
for expected in *.out; do
  [ -e "$expected" ] || continue
  name=${expected%.out}
  args=()
  if [ -e "$name.args" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      [ -n "$line" ] && args+=("$line")
    done <"$name.args"
  fi
  [ -e "$name.ss" ] && args+=("$name.ss")
  envs=()
  if [ -e "$name.env" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      [ -n "$line" ] && envs+=("$line")
    done <"$name.env"
  fi
  files=()
  if [ -e "$name.files" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      [ -n "$line" ] && files+=("$line")
    done <"$name.files"
  fi
  for f in "${files[@]+"${files[@]}"}"; do
    rm -f "$f"
    if [ -e "$name.$f.before" ]; then cp "$name.$f.before" "$f"; fi
  done
  want_status=0
  [ -e "$name.status" ] && want_status=$(tr -d '[:space:]' <"$name.status")
  (
    for e in "${envs[@]+"${envs[@]}"}"; do export "${e?}"; done
    exec -a talvenor "$bin" "${args[@]+"${args[@]}"}" >"$outfile" 2>"$errfile" </dev/null
  )
  got_status=$?
  ok=1
  cmp -s "$outfile" "$expected" || ok=0
  [ "$got_status" == "$want_status" ] || ok=0
  if [ -e "$name.err" ] && ! cmp -s "$errfile" "$name.err"; then ok=0; fi
  bad_files=()
  for f in "${files[@]+"${files[@]}"}"; do
    if [ -e "$name.$f.expected" ]; then
      cmp -s "$f" "$name.$f.expected" || bad_files+=("$f")
    elif [ -e "$f" ]; then
      bad_files+=("$f")
    fi
  done
  [ "${#bad_files[@]}" -eq 0 ] || ok=0
  if [ "$ok" -eq 1 ]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    echo "FAIL: $name (status $got_status, wanted $want_status)"
    diff "$outfile" "$expected" | head -n 20
    if [ -e "$name.err" ]; then
      diff "$errfile" "$name.err" | head -n 20
    fi
    for f in "${bad_files[@]+"${bad_files[@]}"}"; do
      echo "file $f differs"
      if [ -e "$name.$f.expected" ]; then diff "$f" "$name.$f.expected" | head -n 20; fi
    done
  fi
  for f in "${files[@]+"${files[@]}"}"; do rm -f "$f"; done
done
echo "e2e: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
