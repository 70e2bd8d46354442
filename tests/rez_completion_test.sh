#!/usr/bin/env bash
# The bash completion of rezenc and rezdec, called as bash calls it, with
# COMPREPLY compared (sorted) with what a user should be offered.
#   rez_completion_test.sh completion-file
set -uo pipefail
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p takes
touch a.wav b.flac c.dat d.rez notes.txt takes/x.wav
# shellcheck disable=SC1090
source "$completion"

failed=0
# check WANTED WORD...: the last word is the one being completed; WANTED is
# every completion offered, split by |, each as handed over (a file's with
# its trailing space).
check() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _rez
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd'|')
  want=$(tr '|' '\n' <<<"$want" | sort | paste -sd'|')
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$*' gave '$got', wanted '$want'"
    failed=1
  fi
}
check "--manifest " rezenc --ma
check "--trim |--trim=" rezenc --tr
check "2|3|4" rezenc --bits ""
check "big" rezenc --endian b
check "a.wav |b.flac |takes/" rezenc ""
check "takes/" rezenc -f t
check "c.dat |d.rez |takes/" rezdec ""
check "flac" rezdec --format f
check "22050" rezdec --rate 22
check "takes/" rezdec --rate 16000 -O t
check "notes.txt " rezdec -- n
check "--raw |--rate " rezdec --ra
exit $failed
