#!/usr/bin/env bash
# Builds the voice-file reading fuzzer and runs it for a while.
#   fuzz/run.sh [seconds]   (default 60)
# Exits non-zero when the fuzzer finds a crash, a leak or a hang; the input
# that caused it is left in the build folder's fuzz-artifacts/.
set -euo pipefail

seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${VCTOOL_FUZZ_BUILD:-$root/build-fuzz}

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DVCTOOL_FUZZ=ON -DVCTOOL_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_voice_read -j"$(nproc)"

# New inputs go to a working corpus in the build folder. The repository keeps
# the hand-made seeds and, as regression inputs, the minimised corpus of a
# ten-minute run (voice_read_regression).
work="$build/fuzz-corpus/voice_read"
artifacts="$build/fuzz-artifacts/"
mkdir -p "$work" "$artifacts"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
"$build/fuzz/fuzz_voice_read" -max_total_time="$seconds" -timeout=10 -detect_leaks=1 -print_final_stats=1 \
  -artifact_prefix="$artifacts" "$work" "$here/corpus/voice_read" "$here/corpus/voice_read_regression"
