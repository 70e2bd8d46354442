#!/usr/bin/env bash
# Peak memory of vctool-preview on long recordings: the bundled speech
# looped to 30 minutes and to one hour (22050 Hz mono 16-bit, as bundled),
# and for comparison the bundled recording itself. Prints the peak RSS and
# the time of each run, measured with /usr/bin/time.
#
#   bench/preview.sh [build-folder]              (default: build)
#   LENGTHS="1800 3600 7200" bench/preview.sh    (seconds of audio)
#
# The build folder holds vctool and the Python package (python/), whose
# vctool.preview runs under $PYTHON (default python3). Needs sox and
# /usr/bin/time. Not run by CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
lengths=${LENGTHS:-1800 3600}
python=${PYTHON:-python3}
work=$(mktemp -d "${TMPDIR:-/tmp}/vctool-bench-preview.XXXXXX")
trap 'rm -rf "$work"' EXIT

[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package: time)"; exit 1; }
command -v sox >/dev/null || { echo "needs sox"; exit 1; }
[ -x "$build/vctool" ] || { echo "build it first: cmake -S . -B build && cmake --build build"; exit 1; }

speech=$root/data/speech22050.wav
run() {  # run <label> <recording>
  /usr/bin/time -f "%M %e" -o "$work/t.txt" env PYTHONPATH="$build/python" \
    "$python" -m vctool.preview --vctool "$build/vctool" "$2" -o "$work/out" >/dev/null
  read -r kib seconds < "$work/t.txt"
  printf '%-12s peak RSS %6d MiB   %7.1f s\n' "$1" $(( kib / 1024 )) "$seconds"
  rm -rf "$work/out"
}
run "$(soxi -D "$speech" | cut -d. -f1) s" "$speech"
for s in $lengths; do
  loops=$(( s * 22050 / $(soxi -s "$speech") + 1 ))
  sox "$speech" "$work/long.wav" repeat "$loops" trim 0 "$s"
  run "$(( s / 60 )) min" "$work/long.wav"
  rm -f "$work/long.wav"
done
