#!/usr/bin/env bash
# Cost of turning a long 48 kHz stereo 24-bit recording into the encoder's
# 7200 Hz mono input, against sox doing the same conversion.
#
#   bench/recording.sh [bench-build-folder]      (default: build-bench)
#   RUNS=5 SECONDS_OF_AUDIO=3600 bench/recording.sh
#
# Makes SECONDS_OF_AUDIO (default one hour) of stereo speech by looping the
# bundled recording (the right channel is it reversed), then runs
# vctool-bench-recording on it (CPU split between reading, resampling,
# converting and encoding; peak RSS) and times sox's conversion
#   sox -D in.wav -t s16 -c 1 out.raw remix - rate -v 7200
# with /usr/bin/time, the median of RUNS runs (default 3). A one-minute
# recording is measured too, to show the memory does not grow with length.
# Needs sox and /usr/bin/time. Not run by CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-bench}" && pwd)
tool=$build/bench/vctool-bench-recording
runs=${RUNS:-3}
seconds=${SECONDS_OF_AUDIO:-3600}
work=$(mktemp -d "${TMPDIR:-/tmp}/vctool-bench-recording.XXXXXX")
trap 'rm -rf "$work"' EXIT

[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package: time)"; exit 1; }
command -v sox >/dev/null || { echo "needs sox"; exit 1; }
[ -x "$tool" ] || { echo "build it first: cmake --preset bench && cmake --build --preset bench"; exit 1; }

cd "$work"
speech=$root/data/speech22050.wav
sox "$speech" reversed.wav reverse
make() {  # make <seconds> <out>: 48 kHz stereo 24-bit speech of that length
  local loops
  loops=$(( $1 * 22050 / $(soxi -s "$speech") + 1 ))
  sox -M "$speech" reversed.wav -b 24 "$2" rate -v 48000 repeat "$loops" trim 0 "$1"
}
make 60 minute.wav
make "$seconds" long.wav

echo "== one minute"
/usr/bin/time -f "process: %U s user, %S s system, peak RSS %M KiB" "$tool" minute.wav
echo "== $seconds s"
/usr/bin/time -f "process: %U s user, %S s system, peak RSS %M KiB" "$tool" long.wav

cpu=() rss=()
for _ in $(seq "$runs"); do
  /usr/bin/time -f "%U %S %M" -o t.txt sox -D long.wav -t s16 -c 1 out.raw remix - rate -v 7200
  read -r u s m < t.txt
  cpu+=("$(echo "$u + $s" | bc -l)"); rss+=("$m")
done
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( (runs + 1) / 2 ))p"; }
echo "== sox -D long.wav -t s16 -c 1 out.raw remix - rate -v 7200 (median of $runs)"
echo "sox: $(median "${cpu[@]}") s CPU, peak RSS $(median "${rss[@]}") KiB"
