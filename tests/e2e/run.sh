#!/usr/bin/env bash
# Runs the prover once per fixture NAME.out in this folder (or once per NAME
# given after the program) and compares, byte for byte, what it prints with
# NAME.out (standard output) and with NAME.err (standard error, only when that
# file exists), and its exit status with NAME.status (0 when absent).
# NAME.args, when present, holds the options, one per line; the source file
# NAME.ss, when present, comes after them. NAME.env, when present,
# holds VAR=value lines set in the prover's environment. The prover is run
# under the name "talvenor", so texts that show the invocation name are fixed.
# NAME.files, when present, lists files (one per line) that the run may write:
# each is removed before the run (or, when NAME.FILE.before exists, given that
# content), compared byte for byte afterwards with NAME.FILE.expected (or, when
# there is none, required not to exist), and removed again.
#
# Seconds differ from run to run: the number after " ==> Time: " is replaced
# by "<secs>" before the comparison. NAME.verdicts, when present, makes the
# fixture independent of the proof search's answers: the answer after
# " ==> Result: " of an entailment or satisfiability check becomes "<verdict>",
# and the outcome of an Expect that judges an entailment check becomes
# "<judged>" when it agrees with the answer printed for that check (OK exactly
# when the expected value is the answer) and "<misjudged>" otherwise. An Expect
# that judges "UnknownCommand" keeps its outcome. The results of lemma
# synthesis, entailment and relation inference and heap unification, up to the
# next command or statistics block, become the one line " ==> Result: <results>".
set -u
bin=${1:?usage: run.sh PATH-TO-TALVENOR [NAME...]}
shift
case "$bin" in
  /*) ;;
  *) bin="$PWD/$bin" ;;
esac
cd "$(dirname "$0")"
pass=0
fail=0
errfile=$(mktemp)
outfile=$(mktemp)
rawfile=$(mktemp)
trap 'rm -f "$errfile" "$outfile" "$rawfile"' EXIT

# Standard input: the prover's output; $1: 1 to mask the answers (see above).
mask() {
  awk -v verdicts="$1" '
    function mvl(answer) {
      if (answer == "Valid") return "MvlTrue"
      if (answer == "Invalid") return "MvlFalse"
      if (answer == "Unknown") return "MvlUnkn"
      if (answer == "Infer") return "MvlInfer"
      return "?" answer
    }
    /^ ==> Time: -?[0-9]/ { sub(/: -?[0-9][0-9.e+-]*/, ": <secs>") }
    verdicts != 1 { print; next }
    skipping {
      if ($0 !~ /^\[\+\] / && $0 !~ /^   (Statistics|Option used): $/) { blank = ($0 == ""); next }
      skipping = 0
      if (blank) print ""
    }
    # A command whose text spans several lines starts on the line after "[+] ".
    /^\[\+\] / || after_label {
      text = after_label ? $0 : substr($0, 5)
      after_label = (text == "" && !after_label)
      if (after_label) { print; next }
      kind = text
      sub(/[[ ].*/, "", kind)
      if (kind != "Expect") answer = ""
      else { expected = text; sub(/^Expect /, "", expected) }
    }
    /^ ==> Result: / && (kind == "CheckEntail" || kind == "CheckSat") {
      if (kind == "CheckEntail") answer = mvl(substr($0, 14))
      print " ==> Result: <verdict>"
      next
    }
    /^ ==> Result: / && kind ~ /^(InferLemma|InferEntail|InferRels|ProcessTwo)$/ {
      print " ==> Result: <results>"
      skipping = 1
      blank = 0
      next
    }
    /^ \+\+ COMMAND: / { judged = ($0 != " ++ COMMAND: UnknownCommand") }
    /^ \+\+ EXPECTED RESULT: / && judged {
      ok = index($0, "=====> OK ") > 0
      print " ++ EXPECTED RESULT:  =====> " ((ok == (expected == answer)) ? "<judged>" : "<misjudged>")
      next
    }
    { print }
  '
}
# Each fixture is its own CTest entry: entries run side by side, so a run
# writes only its private temporary files and the files its NAME.files lists.
if [ "$#" -eq 0 ]; then
  set -- *.out
  set -- "${@%.out}"
fi
for name in "$@"; do
  expected=$name.out
  if [ ! -e "$expected" ]; then
    fail=$((fail + 1))
    echo "FAIL: $name (no fixture $expected)"
    continue
  fi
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
    exec -a talvenor "$bin" "${args[@]+"${args[@]}"}" >"$rawfile" 2>"$errfile" </dev/null
  )
  got_status=$?
  masked=0
  [ -e "$name.verdicts" ] && masked=1
  if [ "$masked" -eq 1 ] || grep -q '^ ==> Time: ' "$rawfile"; then
    mask "$masked" <"$rawfile" >"$outfile"
  else
    cp "$rawfile" "$outfile"
  fi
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
