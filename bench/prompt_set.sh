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
#   CPUS=8-11 JOBS="1 4" bench/prompt_set.sh    (both tools on those processors)
#
# Each tool works on its own copy of a set and writes every output beside
# its input (rezenc with -f, through its temporary files; vctool straight
# into place), so that neither replaces files the other has just written.
# Before every timed run the file system is synced, so that no run pays for
# the writeback of the one before. The two are run in turn, A B A B ...,
# RUNS times each after one warm-up pair; each figure is the median: wall
# seconds of each and rezenc's CPU seconds (user + system), the median of
# the pairwise ratios (xargs time / rezenc time: above 1, rezenc is
# faster), rezenc's scaling from the first N as a share of linear, by wall
# time and by CPU time, and the peak resident memory of rezenc's whole
# process, of one rezenc job (that over N) and of the largest vctool
# process. How to read them: bench/README.md. The sets are made under
# TMPDIR (default /tmp); TMPDIR=/dev/shm (a RAM file system) leaves the
# work itself. Needs sox and /usr/bin/time; the long set needs twice 691 MB
# per hour of audio. Not run by CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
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
timed() {
  sync
  "${pin[@]}" /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>&1
  awk '{ print $1, $2 + $3, $4 }' "$work/time"
}
rez_run() { timed "$rezenc" -q -f -j "$2" "$1"/*.wav; }
classic_run() {
  timed sh -c 'find "$1" -name "*.wav" -print0 | xargs -0 -P "$2" -I{} "$3" -c --any-source -s{} -d{} -r' \
    _ "$1" "$2" "$vctool"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

level=$(python3 -c 'import ctypes, sys
lib = ctypes.CDLL(sys.argv[1]); lib.vctool_simd_level.restype = ctypes.c_char_p
print(lib.vctool_simd_level().decode())' "$build/libvctool.so" 2>/dev/null || echo "unknown")
printf '%s, %s processors online; kernel level in use: %s; pinned to: %s\n' \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)" "$(nproc)" "$level" "${CPUS:-no processors}"
echo "the machine may be shared: figures are medians of $runs A B pairs; load = 1-minute load average at the row's start"
printf '%-6s %4s %6s %9s %9s %9s %8s %8s %8s %9s %8s %9s\n' set N load rezenc_s xargs_s ratio scaling cpu_s \
  cpu_scal rezenc_MiB job_MiB vctool_MiB
for set in $sets; do
  if [ "$set" = short ]; then
    make_set "$work/$set.rez" "$prompts" 16000 3
  else
    make_set "$work/$set.rez" "$long_files" 48000 "$long_seconds"
  fi
  cp -r "$work/$set.rez" "$work/$set.classic"
  base=""
  for n in $jobs; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    rez_run "$work/$set.rez" "$n" >/dev/null
    classic_run "$work/$set.classic" "$n" >/dev/null
    : >"$work/a" ; : >"$work/b"; : >"$work/r"
    for _ in $(seq "$runs"); do
      read -r ta ca ma < <(rez_run "$work/$set.rez" "$n")
      read -r tb cb mb < <(classic_run "$work/$set.classic" "$n")
      echo "$ta $ca $ma" >>"$work/a"
      echo "$tb $cb $mb" >>"$work/b"
      awk -v a="$ta" -v b="$tb" 'BEGIN { print (a > 0 ? b / a : 0) }' >>"$work/r"
    done
    ta=$(cut -d' ' -f1 "$work/a" | median)
    ca=$(cut -d' ' -f2 "$work/a" | median)
    ma=$(cut -d' ' -f3 "$work/a" | median)
    tb=$(cut -d' ' -f1 "$work/b" | median)
    mb=$(cut -d' ' -f3 "$work/b" | median)
    ratio=$(median <"$work/r")
    [ -z "$base" ] && base=$ta && base_cpu=$ca && base_n=$n
    scaling=$(awk -v b="$base" -v bn="$base_n" -v t="$ta" -v n="$n" 'BEGIN { printf "%.0f%%", (t > 0 ? 100 * b * bn / (t * n) : 0) }')
    cpu_scaling=$(awk -v b="$base_cpu" -v c="$ca" 'BEGIN { printf "%.0f%%", (c > 0 ? 100 * b / c : 0) }')
    printf '%-6s %4s %6s %9.2f %9.2f %8.2fx %8s %8.2f %8s %10.1f %8.1f %9.1f\n' "$set" "$n" "$load" "$ta" "$tb" "$ratio" \
      "$scaling" "$ca" "$cpu_scaling" "$(awk -v m="$ma" 'BEGIN { print m / 1024 }')" \
      "$(awk -v m="$ma" -v n="$n" 'BEGIN { print m / 1024 / n }')" "$(awk -v m="$mb" 'BEGIN { print m / 1024 }')"
  done
  rm -rf "${work:?}/$set.rez" "${work:?}/$set.classic"
done
