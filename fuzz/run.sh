#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a share of the time.
#   fuzz/run.sh [seconds] [target...]   (default 80 s over all five)
# Targets: voice_read (the RIFF library and the file layer beneath it),
# any_source (a recording through -c --any-source), info (--info of a file
# and of a pipe), pipe_lookahead (the program reading a pipe that delivers
# its bytes in pieces), rez_header (the library's REZ RIFF header parse
# against the program's reading of the same bytes). Exits non-zero when a fuzzer finds a crash, a leak or
# a hang; the input that caused it is left in the build folder's
# fuzz-artifacts/.
set -euo pipefail

seconds=${1:-80}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(voice_read any_source info pipe_lookahead rez_header)
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${VCTOOL_FUZZ_BUILD:-$root/build-fuzz}
each=$((seconds / ${#targets[@]}))
[ "$each" -gt 0 ] || each=1

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DVCTOOL_FUZZ=ON -DVCTOOL_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
# Leaks inside the system's audio libraries are theirs, not ours: lsan.supp.
export LSAN_OPTIONS="suppressions=$here/lsan.supp:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
for target in "${targets[@]}"; do
  # New inputs go to a working corpus in the build folder. The repository
  # keeps the hand-made seeds and, as regression inputs, the minimised corpus
  # of a ten-minute run for voice_read and the inputs that once failed.
  work="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target/"
  mkdir -p "$work" "$artifacts"
  corpora=("$work" "$here/corpus/$target")
  [ -d "$here/corpus/${target}_regression" ] && corpora+=("$here/corpus/${target}_regression")
  echo "--- fuzz_$target for $each s"
  # Inputs stay small: the whole program runs on each, and a pipe holds them.
  "$build/fuzz/fuzz_$target" -max_total_time="$each" -max_len=4096 -timeout=10 -detect_leaks=1 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "${corpora[@]}"
done
