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
#
# Both write every output beside its input (rezenc with -f, through its
# temporary files; vctool straight into place). The two are run in turn,
# A B A B ..., RUNS times each after one warm-up pair, and each figure is
# the median: wall seconds of each, the median of the pairwise ratios
# (xargs time / rezenc time: above 1, rezenc is faster), rezenc's scaling
# from N = 1 as a share of linear, and the peak resident memory of rezenc
# (the whole process, all N jobs) and of the largest vctool process.
# The sets are made under TMPDIR (default /tmp). On a disk file system the
# writeback of thousands of fresh files weighs on both tools alike;
# TMPDIR=/dev/shm (a RAM file system) leaves the work itself. Needs sox and
# /usr/bin/time; the long set needs 691 MB per hour of audio. Not run by CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
prompts=${PROMPTS:-2000}
long_files=${LONG_FILES:-20}
long_seconds=${LONG_SECONDS:-3600}
sets=${SETS:-short long}
jobs=${JOBS:-1 4 $(nproc)}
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

# --- one timed run: prints "wall-seconds peak-kB" ---------------------------
timed() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1
  cat "$work/time"
}
rez_run() { timed "$rezenc" -q -f -j "$2" "$1"/*.wav; }
classic_run() {
  timed sh -c 'find "$1" -name "*.wav" -print0 | xargs -0 -P "$2" -I{} "$3" -c --any-source -s{} -d{} -r' \
    _ "$1" "$2" "$vctool"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%s, %s processors online; the machine may be shared: figures are medians of pairs\n' \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)" "$(nproc)"
printf '%-6s %4s %11s %11s %12s %9s %12s %12s\n' set N rezenc_s xargs_s xargs/rezenc scaling rezenc_MiB vctool_MiB
for set in $sets; do
  if [ "$set" = short ]; then
    make_set "$work/$set" "$prompts" 16000 3
  else
    make_set "$work/$set" "$long_files" 48000 "$long_seconds"
  fi
  base=""
  for n in $jobs; do
    rez_run "$work/$set" "$n" >/dev/null
    classic_run "$work/$set" "$n" >/dev/null
    : >"$work/a" ; : >"$work/b"; : >"$work/r"
    for _ in $(seq "$runs"); do
      read -r ta ma < <(rez_run "$work/$set" "$n")
      read -r tb mb < <(classic_run "$work/$set" "$n")
      echo "$ta $ma" >>"$work/a"
      echo "$tb $mb" >>"$work/b"
      awk -v a="$ta" -v b="$tb" 'BEGIN { print b / a }' >>"$work/r"
    done
    ta=$(cut -d' ' -f1 "$work/a" | median)
    tb=$(cut -d' ' -f1 "$work/b" | median)
    ma=$(cut -d' ' -f2 "$work/a" | median)
    mb=$(cut -d' ' -f2 "$work/b" | median)
    ratio=$(median <"$work/r")
    [ -z "$base" ] && base=$ta && base_n=$n
    scaling=$(awk -v b="$base" -v bn="$base_n" -v t="$ta" -v n="$n" 'BEGIN { printf "%.0f%%", 100 * b * bn / (t * n) }')
    printf '%-6s %4s %11.2f %11.2f %12.2f %9s %12.1f %12.1f\n' "$set" "$n" "$ta" "$tb" "$ratio" "$scaling" \
      "$(awk -v m="$ma" 'BEGIN { print m / 1024 }')" "$(awk -v m="$mb" 'BEGIN { print m / 1024 }')"
  done
  rm -rf "${work:?}/$set"
done
