#!/usr/bin/env bash
# End-to-end speed of vctool against other tools on the same audio, timed in
# pairs so that the ratios hold on a machine whose speed drifts.
#
#   bench/compare.sh [build-folder]      (default: build)
#   RUNS=7 PIN=3 SECONDS_OF_AUDIO=3600 bench/compare.sh
#
# Makes SECONDS_OF_AUDIO (default one hour) of speech at 7200, 11025, 22050
# and 44100 Hz by looping the bundled recording. Each row then runs vctool
# and its peer in turn, A B A B ..., one warm-up pair and RUNS counted pairs
# (default 5), and times every whole process (user + system CPU, as the kernel accounts
# it to the finished process). The figure of a row is the median over the pairs of
# peer CPU / vctool CPU, with the smallest and largest pair beside it, so a
# change of machine speed between pairs does not move it; the rates are the
# medians of million input samples per CPU second. PIN=CPU runs every
# command on that processor (taskset), which keeps a shared machine's
# migrations out of the figures. SHORT=1 adds the short-filter build's rows.
# ROWS=REGEX runs only the rows whose job matches it (bash regular
# expression), e.g. ROWS='-i|-v' for the conversions.
#
# Peers, when installed, each named in its row: ffmpeg's G.726 coder (run at
# a declared 8000 Hz on the same samples, so rates compare by sample count)
# and sox's rate converter. sox always runs with -D: without it, sox dithers
# whenever it writes 16 bits, which vctool never does, and the dither costs
# sox about as much as the conversion. The last row compresses an hour of
# 48 kHz stereo 24-bit speech with --any-source against sox doing the
# conversion to 7200 Hz mono alone; its samples are frames. Where that time
# goes: bench/recording.sh. How to read the figures: bench/README.md. Not
# run by CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-5}
seconds=${SECONDS_OF_AUDIO:-3600}
work=$(mktemp -d "${TMPDIR:-/tmp}/vctool-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

have() { command -v "$1" >/dev/null 2>&1; }
have python3 || { echo "needs python3, which times the runs"; exit 1; }
[ -x "$build/vctool" ] || { echo "build vctool first: cmake --preset release && cmake --build --preset release"; exit 1; }
pin=()
if [ -n "${PIN:-}" ]; then
  have taskset || { echo "PIN needs taskset (Debian package: util-linux)"; exit 1; }
  pin=(taskset -c "$PIN")
fi

# --- what is measured ------------------------------------------------------
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
level=$(python3 -c 'import ctypes, sys
lib = ctypes.CDLL(sys.argv[1]); lib.vctool_simd_level.restype = ctypes.c_char_p
print(lib.vctool_simd_level().decode())' "$build/libvctool.so" 2>/dev/null || echo "unknown")
echo "processor: ${cpu:-unknown}, $(nproc) online; kernel level in use: $level${VCTOOL_SIMD:+ (VCTOOL_SIMD=$VCTOOL_SIMD)}"
echo "pinned to: ${PIN:-no processor}; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "audio: $seconds s; $runs pairs after one warm-up pair; ratio = peer CPU / vctool CPU, median [min-max]"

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
  sox -D -t raw -r 22050 -e signed -b 16 -c 1 s22050.raw -t raw s44100.raw rate -q 44100
else
  loop seed22050.raw 22050 s44100.raw; cat s44100.raw s44100.raw > t && mv t s44100.raw
fi
for bits in 2 3 4; do "$build/vctool" -c -$bits -ss7200.raw -dc$bits.rez >/dev/null; done

samples() { echo $(( $(stat -c %s "$1") / 2 )); }

# --- timing ----------------------------------------------------------------
# cpu_of <command...>: the CPU seconds (user + system) of one whole run, as
# the kernel accounts them to the finished process, to the microsecond.
# Standard input is /dev/null, so that no run watches a terminal for keys.
cpu_of() {
  python3 -c 'import os, sys
pid = os.fork()
if pid == 0:
    null = os.open(os.devnull, os.O_RDWR)
    err = os.open("err.txt", os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    os.dup2(null, 0); os.dup2(null, 1); os.dup2(err, 2)
    os.execvp(sys.argv[1], sys.argv[1:])
_, status, use = os.wait4(pid, 0)
if status != 0:
    print("failed:", " ".join(sys.argv[1:]), open("err.txt").read()[:200], file=sys.stderr)
print("%.6f" % (use.ru_utime + use.ru_stime))' "${pin[@]}" "$@"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minmax() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }'; }

wanted() { [ -z "${ROWS:-}" ] || [[ $1 =~ $ROWS ]]; }
tool_bin=$build/vctool
printf '%-34s %9s %9s %19s  %s\n' "job" "vctool" "peer" "ratio" "peer command"
# pair <label> <samples> <peer command as one string> <vctool args...>
# Runs the two in turn and prints the row; "-" as peer times vctool alone.
pair() {
  local label=$1 n=$2 peer=$3; shift 3
  wanted "$label" || return 0
  local tool=("$tool_bin" "$@") other=()
  [ "$peer" != "-" ] && read -r -a other <<<"$peer"
  local a b ratios=() rates=() prates=()
  for k in $(seq 0 "$runs"); do
    a=$(cpu_of "${tool[@]}")
    [ "$peer" != "-" ] && b=$(cpu_of "${other[@]}")
    [ "$k" -eq 0 ] && continue  # the warm-up pair
    rates+=("$(awk -v n="$n" -v t="$a" 'BEGIN { printf "%.2f", (t > 0 ? n / t / 1e6 : 0) }')")
    if [ "$peer" != "-" ]; then
      prates+=("$(awk -v n="$n" -v t="$b" 'BEGIN { printf "%.2f", (t > 0 ? n / t / 1e6 : 0) }')")
      ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", (a > 0 ? b / a : 0) }')")
    fi
  done
  local rate prate="-" ratio="-"
  rate=$(printf '%s\n' "${rates[@]}" | median)
  if [ "$peer" != "-" ]; then
    prate=$(printf '%.1f' "$(printf '%s\n' "${prates[@]}" | median)")
    ratio="$(printf '%.2fx' "$(printf '%s\n' "${ratios[@]}" | median)") [$(printf '%s\n' "${ratios[@]}" | minmax)]"
  fi
  printf '%-34s %9.1f %9s %19s  %s\n' "$label" "$rate" "$prate" "$ratio" "$peer"
}

n7200=$(samples s7200.raw)
echo "rates: million input samples per CPU second, median of the pairs"
g726=-
for bits in 2 3 4; do
  have ffmpeg && g726="ffmpeg -nostdin -v error -y -f s16le -ar 8000 -ac 1 -i s7200.raw -c:a g726 -b:a $(( bits * 8 ))k -f g726 out.g726"
  pair "compress $bits-bit" "$n7200" "$g726" -c -$bits -ss7200.raw -dout.rez
done
for bits in 2 3 4; do
  if have ffmpeg && wanted "decompress $bits-bit"; then
    ffmpeg -nostdin -v error -y -f s16le -ar 8000 -ac 1 -i s7200.raw -c:a g726 -b:a $(( bits * 8 ))k -f g726 g$bits.g726
    g726="ffmpeg -nostdin -v error -y -f g726 -code_size $bits -ar 8000 -i g$bits.g726 -f s16le out.raw"
  fi
  pair "decompress $bits-bit" "$n7200" "$g726" -$bits -sc$bits.rez -dout.raw
done
# The interpolations decode 3-bit codes as they go: the decoding is part of
# vctool's figure, not of sox's.
rates=(0 14400 21600 11025 22050)
rate=-
for i in 1 2 3 4; do
  to=${rates[$i]}
  have sox && rate="sox -D -t raw -r 7200 -e signed -b 16 -c 1 s7200.raw -t raw out.raw rate -q $to"
  pair "decompress 3-bit -i$i (7200->$to)" "$n7200" "$rate" -3 -sc3.rez -dout.raw -i$i
done
decims=("-v:11025:7200" "-v1:22050:7200" "-v2:22050:11025" "-v3:44100:11025")
for d in "${decims[@]}"; do
  IFS=: read -r opt from to <<<"$d"
  have sox && rate="sox -D -t raw -r $from -e signed -b 16 -c 1 s$from.raw -t raw out.raw rate -q $to"
  pair "decimate $opt ($from->$to)" "$(samples s$from.raw)" "$rate" "$opt" -ss$from.raw -dout.raw
done
if [ "${SHORT:-0}" = 1 ] && [ -x "$build/vctool-short" ] && have sox; then
  tool_bin=$build/vctool-short
  for i in 1 2 3 4; do
    pair "short: decompress 3-bit -i$i" "$n7200" "sox -D -t raw -r 7200 -e signed -b 16 -c 1 s7200.raw -t raw out.raw rate -q ${rates[$i]}" \
      -3 -sc3.rez -dout.raw -i$i
  done
  for d in "${decims[@]}"; do
    IFS=: read -r opt from to <<<"$d"
    pair "short: decimate $opt" "$(samples s$from.raw)" "sox -D -t raw -r $from -e signed -b 16 -c 1 s$from.raw -t raw out.raw rate -q $to" \
      "$opt" -ss$from.raw -dout.raw
  done
  tool_bin=$build/vctool
fi
# Any recording: the whole --any-source compress against sox's conversion.
if have sox && have soxi && wanted "compress --any-source 48k stereo"; then
  speech=$root/data/speech22050.wav
  sox -D "$speech" reversed.wav reverse
  loops=$(( seconds * 22050 / $(soxi -s "$speech") + 1 ))
  sox -D -M "$speech" reversed.wav -b 24 s48k.wav rate -v 48000 repeat "$loops" trim 0 "$seconds"
  pair "compress --any-source 48k stereo" "$(( seconds * 48000 ))" "sox -D s48k.wav -t s16 -c 1 out.raw remix - rate -v 7200" \
    -c --any-source -ss48k.wav -dout.rez
fi
