#!/usr/bin/env bash
# Builds everything and runs the whole test suite: a release build (warnings
# as errors, the benchmarks compiled but not run, the Python module), a
# build under AddressSanitizer and UndefinedBehaviorSanitizer, the threads
# tests of the library, the recording layer and rezenc/rezdec's job pool
# under ThreadSanitizer, and a short fuzzing run of each
# fuzz target; the library and its layers built for arm64 and armhf, their
# tests run under qemu-user; then the Debian packages of the release build. Installs first
# what the machine lacks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${VCTOOL_FUZZ_SECONDS:-80}

bash "$root/tools/install-deps.sh" test

echo "=== Release build and tests"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DVCTOOL_WERROR=ON -DVCTOOL_BENCH=ON
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs"

echo "=== The Python package's wheel, built offline and imported in a fresh venv"
CMAKE_BUILD_PARALLEL_LEVEL=$jobs bash "$root/tests/wheel_test.sh" "$root"

echo "=== Sanitizer build and tests"
# The Python module stays out: the interpreter does not load the sanitizer's runtime.
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVCTOOL_SANITIZE=ON -DVCTOOL_WERROR=ON \
  -DVCTOOL_PYTHON=OFF
cmake --build "$root/build-asan" -j"$jobs"
LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs"

echo "=== Thread sanitizer: many library objects on many threads, the front ends on many jobs"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVCTOOL_SANITIZE_THREAD=ON -DVCTOOL_WERROR=ON
cmake --build "$root/build-tsan" -j"$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$root/build-tsan" --output-on-failure -j"$jobs"

if [ -x "$root/fuzz/run.sh" ] && [ "$fuzz_seconds" -gt 0 ]; then
  echo "=== Fuzzing the RIFF reader, the recording path, --info and pipes for ${fuzz_seconds} s in all"
  "$root/fuzz/run.sh" "$fuzz_seconds"
fi
for triple in aarch64-linux-gnu arm-linux-gnueabihf; do
  echo "=== Cross build for $triple: the library's tests under qemu-user"
  cmake -S "$root" -B "$root/build-$triple" -DCMAKE_BUILD_TYPE=Release -DVCTOOL_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$triple.cmake"
  cmake --build "$root/build-$triple" -j"$jobs"
  ctest --test-dir "$root/build-$triple" --output-on-failure -j"$jobs"
done
echo "=== Debian packages of the release build: lintian, then installed into a clean root and removed"
cmake --build "$root/build" --target package -j"$jobs" >"$root/build/package.log" 2>&1 \
  || { tail -40 "$root/build/package.log"; exit 1; }
bash "$root/tests/package_test.sh" "$root/build" "$root"
echo "=== All tests passed"
