#!/usr/bin/env bash
# A whole prompt set, rezenc -j N against one classic process per file
# (xargs -P N vctool -c --any-source -r), for N = 1, 4 and every online
# processor:
#   short  PROMPTS (default 2000) three-second stereo 16 kHz prompts;
#   long   LONG_FILES (default 20) stereo 48 kHz recordings of LONG_SECONDS
#          (default 3600) each.
#
#   bench/prompt_set.sh [build-folder]          (default: build)
#   RUNS=3 LONG_SECONDS=300 SETS="short long" JOBS="1 4 15" bench/prompt_set.sh
#   CPUS=8-11 JOBS="1 4" bench/prompt_set.sh    (every run on those processors)
#
# Beside the two, every row also times a split: the same set as N
# independent "rezenc -q -f -j 1" processes at once, each over its own
# 1/N of the files. They share nothing but the machine, so their scaling is
# what the machine gives N separate single-threaded jobs (caches, memory,
# and on a virtual machine the host's sharing of its cores): the ceiling
# against which rezenc's own scaling is read.
#
# Each way works on its own copy of a set and writes every output beside
# its input (rezenc with -f, through its temporary files; vctool straight
# into place), so that none replaces files another has just written.
# Before every timed run the file system is synced, so that no run pays for
# the writeback of the one before. The three are run in turn, A B C A B C
# ..., after one warm-up of each, SHORT_RUNS (default 7) times on the short
# set and LONG_RUNS (default 3) on the long one; RUNS sets both. Each figure
# is the median: wall seconds of each way (the shell's clock around the
# run, to the microsecond) and rezenc's CPU seconds (user + system), the
# median of the pairwise ratios (xargs time / rezenc time: above 1, rezenc
# is faster), rezenc's scaling from the first N as a share of linear, by
# wall time and by CPU time, the split's wall seconds, its scaling and its
# CPU seconds, the median of the pairwise ratios split time / rezenc time
# (at or above 1, rezenc loses nothing to being one process), and the peak
# resident memory of rezenc's whole process, of one rezenc job (that over
# N) and of the largest vctool process. How to read them: bench/README.md.
# The sets are made under TMPDIR (default /tmp); TMPDIR=/dev/shm (a RAM
# file system) leaves the work itself. Needs sox and /usr/bin/time (CPU
# time and memory); the long set needs three times 691 MB per hour of
# audio. Not run by CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
short_runs=${SHORT_RUNS:-${RUNS:-7}}
long_runs=${LONG_RUNS:-${RUNS:-3}}
prompts=${PROMPTS:-2000}
long_files=${LONG_FILES:-20}
long_seconds=${LONG_SECONDS:-3600}
sets=${SETS:-short long}
jobs=${JOBS:-1 4 $(nproc)}
pin=()
if [ -n "${CPUS:-}" ]; then
  command -v taskset >/dev/null || { echo "CPUS needs taskset (Debian package: util-linux)"; exit 1; }
  pin=(taskset -c "$CPUS")
fi
rezenc=$build/rez/rezenc
vctool=$build/vctool
work=$(mktemp -d "${TMPDIR:-/tmp}/rez-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package: time)"; exit 1; }
[ -x "$rezenc" ] && [ -x "$vctool" ] || { echo "build rezenc and vctool first"; exit 1; }
command -v sox >/dev/null || { echo "needs sox"; exit 1; }

# --- the sets: copies of one take, the right and left channels differing ---
make_set() {  # make_set <folder> <count> <rate> <seconds>
  mkdir -p "$1"
  sox -V1 -D "$root/data/speech22050.wav" "$work/rev.wav" reverse
  sox -V1 -D -M "$root/data/speech22050.wav" "$work/rev.wav" -b 16 "$work/take.wav" rate -v "$3" \
      repeat "$(( $4 / 6 + 1 ))" trim 0 "$4"
  for i in $(seq -w 1 "$2"); do cp "$work/take.wav" "$1/take$i.wav"; done
  rm -f "$work/take.wav" "$work/rev.wav"
}

# --- one timed run: prints "wall-seconds cpu-seconds peak-kB" ---------------
# The wall time is the shell's clock (microseconds) around the run;
# /usr/bin/time (10 ms steps) gives the CPU time and the peak memory.
timed() {
  sync
  local t0=$EPOCHREALTIME t1
  "${pin[@]}" /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >/dev/null 2>&1
  t1=$EPOCHREALTIME
  awk -v t0="${t0/,/.}" -v t1="${t1/,/.}" '{ printf "%.6f %s %s\n", t1 - t0, $1 + $2, $3 }' "$work/time"
}
rez_run() { timed "$rezenc" -q -f -j "$2" "$1"/*.wav; }
classic_run() {
  timed sh -c 'find "$1" -name "*.wav" -print0 | xargs -0 -P "$2" -I{} "$3" -c --any-source -s{} -d{} -r' \
    _ "$1" "$2" "$vctool"
}
# The split: the files in N consecutive slices of (nearly) equal length,
# one rezenc -j 1 process over each, all started at once, each under its
# own /usr/bin/time as a single rezenc is; the CPU time is their sum, the
# memory their largest.
split_slices() {  # split_slices <folder> <N>
  local k count=0 take
  split_files=("$1"/*.wav); split_start=(); split_take=()
  for ((k = 0; k < $2; k++)); do
    take=$(( (${#split_files[@]} - count) / ($2 - k) ))
    split_start+=("$count"); split_take+=("$take")
    count=$((count + take))
  done
}
split_run() {
  local k t0 t1
  sync
  t0=$EPOCHREALTIME
  for k in "${!split_start[@]}"; do
    "${pin[@]}" /usr/bin/time -f '%U %S %M' -o "$work/time.$k" \
      "$rezenc" -q -f -j 1 "${split_files[@]:${split_start[k]}:${split_take[k]}}" >/dev/null 2>&1 &
  done
  wait
  t1=$EPOCHREALTIME
  cat "$work"/time.* | awk -v t0="${t0/,/.}" -v t1="${t1/,/.}" '
    { cpu += $1 + $2; if ($3 > kb) kb = $3 } END { printf "%.6f %s %s\n", t1 - t0, cpu, kb }'
  rm -f "$work"/time.*
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

level=$(python3 -c 'import ctypes, sys
lib = ctypes.CDLL(sys.argv[1]); lib.vctool_simd_level.restype = ctypes.c_char_p
print(lib.vctool_simd_level().decode())' "$build/libvctool.so" 2>/dev/null || echo "unknown")
printf '%s, %s processors online; kernel level in use: %s; pinned to: %s\n' \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)" "$(nproc)" "$level" "${CPUS:-no processors}"
echo "the machine may be shared: figures are medians of A B C runs (short: $short_runs, long: $long_runs); load = 1-minute load average at the row's start"
printf '%-6s %4s %6s %9s %9s %9s %8s %8s %8s %9s %8s %9s %8s %10s %8s %9s\n' set N load rezenc_s xargs_s ratio scaling cpu_s \
  cpu_scal split_s split_scal vs_split split_cpu rezenc_MiB job_MiB vctool_MiB
median_of() { cut -d' ' -f"$2" "$work/$1" | median; }
for set in $sets; do
  if [ "$set" = short ]; then
    make_set "$work/$set.rez" "$prompts" 16000 3
    runs=$short_runs
  else
    make_set "$work/$set.rez" "$long_files" 48000 "$long_seconds"
    runs=$long_runs
  fi
  cp -r "$work/$set.rez" "$work/$set.classic"
  cp -r "$work/$set.rez" "$work/$set.split"
  base=""
  for n in $jobs; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    split_slices "$work/$set.split" "$n"
    rez_run "$work/$set.rez" "$n" >/dev/null
    classic_run "$work/$set.classic" "$n" >/dev/null
    split_run >/dev/null
    : >"$work/a"; : >"$work/b"; : >"$work/c"; : >"$work/r"
    for _ in $(seq "$runs"); do
      read -r ta ca ma < <(rez_run "$work/$set.rez" "$n")
      read -r tb cb mb < <(classic_run "$work/$set.classic" "$n")
      read -r tc cc mc < <(split_run)
      echo "$ta $ca $ma" >>"$work/a"
      echo "$tb $cb $mb" >>"$work/b"
      echo "$tc $cc $mc" >>"$work/c"
      awk -v a="$ta" -v b="$tb" -v c="$tc" 'BEGIN { print (a > 0 ? b / a : 0), (a > 0 ? c / a : 0) }' >>"$work/r"
    done
    ta=$(median_of a 1); ca=$(median_of a 2); ma=$(median_of a 3)
    tb=$(median_of b 1); mb=$(median_of b 3)
    tc=$(median_of c 1); cc=$(median_of c 2)
    ratio=$(median_of r 1); vs_split=$(median_of r 2)
    [ -z "$base" ] && base=$ta && base_cpu=$ca && base_split=$tc && base_n=$n
    share() { awk -v b="$1" -v bn="$base_n" -v t="$2" -v n="$n" 'BEGIN { printf "%.0f%%", (t > 0 ? 100 * b * bn / (t * n) : 0) }'; }
    scaling=$(share "$base" "$ta")
    split_scaling=$(share "$base_split" "$tc")
    cpu_scaling=$(awk -v b="$base_cpu" -v c="$ca" 'BEGIN { printf "%.0f%%", (c > 0 ? 100 * b / c : 0) }')
    printf '%-6s %4s %6s %9.3f %9.3f %8.2fx %8s %8.2f %8s %9.3f %10s %8.2fx %9.2f %10.1f %8.1f %9.1f\n' \
      "$set" "$n" "$load" "$ta" "$tb" "$ratio" "$scaling" "$ca" "$cpu_scaling" "$tc" "$split_scaling" "$vs_split" "$cc" \
      "$(awk -v m="$ma" 'BEGIN { print m / 1024 }')" \
      "$(awk -v m="$ma" -v n="$n" 'BEGIN { print m / 1024 / n }')" "$(awk -v m="$mb" 'BEGIN { print m / 1024 }')"
  done
  rm -rf "${work:?}/$set.rez" "${work:?}/$set.classic" "${work:?}/$set.split"
done
