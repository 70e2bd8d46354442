#!/usr/bin/env bash
# End-to-end speed of both builds against other tools on the same audio.
#
#   bench/compare.sh [build-folder]      (default: build)
#   RUNS=5 SECONDS_OF_AUDIO=3600 bench/compare.sh
#
# Makes SECONDS_OF_AUDIO (default one hour) of speech at 7200, 11025, 22050
# and 44100 Hz by looping the bundled recording, then times each whole
# process with /usr/bin/time (user + system CPU, peak resident memory) and
# prints the median over RUNS runs (default 3) as million input samples per
# CPU second. Peers are timed when installed: ffmpeg's G.726 coder (run at a
# declared 8000 Hz on the same samples, so rates compare by sample count)
# and the rate converters of sox (rate -q) and ffmpeg (-ar). With sox, the
# last row compresses an hour of 48 kHz stereo 24-bit speech with
# --any-source against sox doing the conversion to 7200 Hz mono alone
# (sox -D in.wav -t s16 -c 1 out.raw remix - rate -v 7200); its samples are
# frames. Where that time goes: bench/recording.sh, or the split printed
# below when the build folder has the benchmarks. Not run by CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
seconds=${SECONDS_OF_AUDIO:-3600}
work=$(mktemp -d "${TMPDIR:-/tmp}/vctool-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package: time)"; exit 1; }
[ -x "$build/vctool" ] && [ -x "$build/vctool-short" ] || { echo "build vctool first: cmake --preset release && cmake --build --preset release"; exit 1; }
have() { command -v "$1" >/dev/null 2>&1; }

# --- the audio -------------------------------------------------------------
cd "$work"
"$build/vctool" -v1 -s"$root/data/speech22050.wav" -dseed7200.raw >/dev/null
tail -c +45 "$root/data/speech22050.wav" > seed22050.raw
"$build/vctool" -v2 -sseed22050.raw -dseed11025.raw >/dev/null
loop() {  # loop <seed> <rate> <out>: repeat the seed to the wanted length
  local want=$(( $2 * seconds * 2 ))
  : > "$3"
  while [ "$(stat -c %s "$3")" -lt "$want" ]; do cat "$1" >> "$3"; done
  truncate -s "$want" "$3"
}
loop seed7200.raw 7200 s7200.raw
loop seed11025.raw 11025 s11025.raw
loop seed22050.raw 22050 s22050.raw
# 44100 Hz: every sample twice is speech enough for timing.
if have sox; then
  sox -t raw -r 22050 -e signed -b 16 -c 1 s22050.raw -t raw s44100.raw rate -q 44100
else
  loop seed22050.raw 22050 s44100.raw; cat s44100.raw s44100.raw > t && mv t s44100.raw
fi
for bits in 2 3 4; do "$build/vctool" -c -$bits -ss7200.raw -dc$bits.rez >/dev/null; done
for bits in 2 3 4; do "$build/vctool" -c -$bits -ss7200.raw -dc$bits -r >/dev/null; done

samples() { echo $(( $(stat -c %s "$1") / 2 )); }

# --- timing ----------------------------------------------------------------
# measure <samples> <command...>: prints "<median cpu s> <median peak KiB>"
# Standard input is /dev/null, so that no run watches a terminal for keys.
measure() {
  local n=$1; shift
  local cpu=() rss=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%U %S %M" -o t.txt "$@" >/dev/null 2>&1 </dev/null || { echo "failed: $*" >&2; }
    read -r u s m < t.txt
    cpu+=("$(echo "$u + $s" | bc -l)"); rss+=("$m")
  done
  local c r
  c=$(printf '%s\n' "${cpu[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p")
  r=$(printf '%s\n' "${rss[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p")
  echo "$c $r"
}

printf '%-42s %8s %8s %8s %11s %8s\n' "job" "vctool" "short" "peer" "vctool/peer" "RSS KiB"
row() {  # row <label> <samples> <peer cpu or -> <vctool args...>
  local label=$1 n=$2 peer=$3; shift 3
  local l s
  l=($(measure "$n" "$build/vctool" "$@"))
  s=($(measure "$n" "$build/vctool-short" "$@"))
  local ml ms mp ratio
  ml=$(echo "$n / ${l[0]} / 1000000" | bc -l 2>/dev/null || echo 0)
  ms=$(echo "$n / ${s[0]} / 1000000" | bc -l 2>/dev/null || echo 0)
  if [ "$peer" != "-" ]; then
    mp=$(echo "$n / $peer / 1000000" | bc -l)
    ratio=$(printf '%.1fx' "$(echo "$ml / $mp" | bc -l)")
    mp=$(printf '%.1f' "$mp")
  else
    mp="-"; ratio="-"
  fi
  printf '%-42s %8.1f %8.1f %8s %11s %8s\n' "$label" "$ml" "$ms" "$mp" "$ratio" "${l[1]}"
}
peer_cpu() {  # peer_cpu <samples> <command...>: median cpu seconds, or - on failure
  local r
  if r=($(measure "$@")); then echo "${r[0]}"; else echo "-"; fi
}

n7200=$(samples s7200.raw)
echo "audio: $seconds s; million input samples per CPU second (median of $runs); peak RSS of vctool"
for bits in 2 3 4; do
  kbit=$(( bits * 8 ))
  peer="-"
  if have ffmpeg; then
    peer=$(peer_cpu "$n7200" ffmpeg -nostdin -v error -y -f s16le -ar 8000 -ac 1 -i s7200.raw -c:a g726 -b:a ${kbit}k -f g726 out.g726)
  fi
  row "compress $bits-bit raw" "$n7200" "$peer" -c -$bits -ss7200.raw -dout.rez
  row "compress $bits-bit to REZ RIFF" "$n7200" "$peer" -c -$bits -ss7200.raw -dout -r
  if have ffmpeg; then
    ffmpeg -nostdin -v error -y -f s16le -ar 8000 -ac 1 -i s7200.raw -c:a g726 -b:a ${kbit}k -f g726 g$bits.g726
    peer=$(peer_cpu "$n7200" ffmpeg -nostdin -v error -y -f g726 -code_size $bits -ar 8000 -i g$bits.g726 -f s16le out.raw)
  fi
  row "decompress $bits-bit raw" "$n7200" "$peer" -$bits -sc$bits.rez -dout.raw
  row "decompress $bits-bit REZ RIFF" "$n7200" "$peer" -sc$bits.dat -dout -r
done
rates=(0 14400 21600 11025 22050)
for i in 1 2 3 4; do
  to=${rates[$i]}
  peer="-"
  if have ffmpeg; then
    peer=$(peer_cpu "$n7200" ffmpeg -nostdin -v error -y -f s16le -ar 7200 -ac 1 -i s7200.raw -ar "$to" -f s16le out.raw)
  fi
  row "decompress 3-bit -i$i (7200->$to)" "$n7200" "$peer" -3 -sc3.rez -dout.raw -i$i
done
# The decimators, with both peers.
decims=("-v:11025:7200" "-v1:22050:7200" "-v2:22050:11025" "-v3:44100:11025")
for d in "${decims[@]}"; do
  IFS=: read -r opt from to <<<"$d"
  n=$(samples s$from.raw)
  peer="-"
  if have ffmpeg; then
    peer=$(peer_cpu "$n" ffmpeg -nostdin -v error -y -f s16le -ar "$from" -ac 1 -i s$from.raw -ar "$to" -f s16le out.raw)
  fi
  row "decimate $opt ($from->$to) vs ffmpeg" "$n" "$peer" "$opt" -ss$from.raw -dout.raw
  if have sox; then
    peer=$(peer_cpu "$n" sox -t raw -r "$from" -e signed -b 16 -c 1 s$from.raw -t raw out.raw rate -q "$to")
    row "decimate $opt ($from->$to) vs sox" "$n" "$peer" "$opt" -ss$from.raw -dout.raw
  fi
done
if have sox; then
  for i in 1 2 3 4; do
    to=${rates[$i]}
    peer=$(peer_cpu "$n7200" sox -t raw -r 7200 -e signed -b 16 -c 1 s7200.raw -t raw out.raw rate -q "$to")
    # The interpolation alone: decoding is part of the vctool figure here.
    row "decompress -i$i vs sox rate (7200->$to)" "$n7200" "$peer" -3 -sc3.rez -dout.raw -i$i
  done
fi
# Any recording: the whole --any-source compress against sox's conversion.
if have sox; then
  speech=$root/data/speech22050.wav
  sox "$speech" reversed.wav reverse
  loops=$(( seconds * 22050 / $(soxi -s "$speech") + 1 ))
  sox -M "$speech" reversed.wav -b 24 s48k.wav rate -v 48000 repeat "$loops" trim 0 "$seconds"
  n48=$(( seconds * 48000 ))
  peer=$(peer_cpu "$n48" sox -D s48k.wav -t s16 -c 1 out.raw remix - rate -v 7200)
  row "compress --any-source 48k stereo 24-bit" "$n48" "$peer" -c --any-source -ss48k.wav -dout.rez
  if [ -x "$build/bench/vctool-bench-recording" ]; then
    echo "where the --any-source time goes:"
    "$build/bench/vctool-bench-recording" s48k.wav
  fi
fi
