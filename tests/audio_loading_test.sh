#!/usr/bin/env bash
# libsndfile and libsoxr are in the dynamic section of neither program nor
# the Python module, and only reading a recording loads them: the classic
# operations, the usage text and importing the module do not.
#   audio_loading_test.sh source vctool vctool-short python module (a file, or -) soname...
set -euo pipefail
source=$(realpath "$1")
programs=("$(realpath "$2")" "$(realpath "$3")")
python=$4
module=$5
[ "$module" = - ] || module=$(realpath "$module")
shift 5
sonames=("$@")
[ ${#sonames[@]} -eq 2 ] || { echo "expected the sonames of libsndfile and libsoxr, got: ${sonames[*]}"; exit 1; }
speech=$source/data/speech22050.wav
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "$*"; failed=1; }

binaries=("${programs[@]}")
[ "$module" = - ] || binaries+=("$module")
for binary in "${binaries[@]}"; do
  needed=$(readelf -d "$binary" | awk '/\(NEEDED\)/ {printf "%s ", $NF}')
  if grep -qE 'sndfile|soxr' <<<"$needed"; then fail "$binary links what it should load on use: $needed"; fi
done

# loads <expected: yes|no> <what> <command...>: the command, with the dynamic
# loader telling which files it opens, loads both sonames or neither.
loads() {
  local expected=$1 what=$2
  shift 2
  local log
  log=$(cd "$work" && LD_DEBUG=files "$@" 2>&1 >/dev/null </dev/null || true)
  for soname in "${sonames[@]}"; do
    if grep -qF "file=$soname " <<<"$log"; then
      [ "$expected" = yes ] || fail "$what loads $soname"
    else
      [ "$expected" = no ] || fail "$what does not load $soname"
    fi
  done
}
for program in "${programs[@]}"; do
  name=$(basename "$program")
  loads no "$name '?'" "$program" '?'
  loads no "$name -v1" "$program" -v1 -s"$speech" -dspeech7200.raw
  loads no "$name -c" "$program" -c -sspeech7200.raw -dspeech.rez
  loads no "$name -c -r from a WAV" "$program" -c -s"$speech" -dwrong-rate -r --quiet
  loads no "$name decompress -i4" "$program" -sspeech.rez -dback.raw -i4
  loads yes "$name -c --any-source" "$program" -c --any-source -s"$speech" -dprompt -r
done
if [ "$module" != - ]; then
  dir=$(dirname "$(dirname "$module")")  # the folder that holds the package vctool
  loads no "import vctool, encode" env PYTHONPATH="$dir" "$python" -c 'import vctool, numpy; vctool.encode(numpy.zeros(16, numpy.int16), 3)'
  loads yes "vctool.read_recording" env PYTHONPATH="$dir" "$python" -c "import vctool; vctool.read_recording('$speech')"
fi
[ "$failed" = 0 ] && echo "libsndfile and libsoxr: linked by none, loaded only to read a recording"
exit "$failed"
