#!/usr/bin/env bash
# Installs what vctool needs and the machine lacks, through apt-get (Debian
# and its kin; as root, or through sudo). tools/demo.sh, tools/test-all.sh
# and .ci/run all start with it, so that each works on a fresh machine.
#
#   tools/install-deps.sh         to build: cmake, make, g++, pkg-config,
#                                 libsndfile and libsoxr (read and resample
#                                 any recording)
#   tools/install-deps.sh test    and to run the whole test suite: GoogleTest,
#                                 sox, python3, clang with its fuzzer runtime,
#                                 man
#   tools/install-deps.sh bench   and to run the benchmarks: Google Benchmark,
#                                 sox, time, bc
set -euo pipefail
want=${1:-build}
case "$want" in build | test | bench) ;; *) echo "usage: $0 [build|test|bench]" >&2; exit 2 ;; esac

packages=()
lacks() { ! command -v "$1" >/dev/null 2>&1; }
command_or() { lacks "$1" && packages+=("$2"); return 0; }
file_or() { [ -e "$1" ] || packages+=("$2"); }

command_or cmake cmake
command_or make make
command_or g++ g++
command_or pkg-config pkg-config
file_or /usr/include/sndfile.h libsndfile1-dev
file_or /usr/include/soxr.h libsoxr-dev
if [ "$want" = test ]; then
  file_or /usr/include/gtest/gtest.h libgtest-dev
  file_or /usr/include/gmock/gmock.h libgmock-dev
  command_or sox sox
  command_or python3 python3
  command_or man man-db
  command_or clang++ clang
  # The fuzzer's runtime comes apart from the compiler.
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || packages+=(libclang-rt-dev)
fi
if [ "$want" = bench ]; then
  file_or /usr/include/benchmark/benchmark.h libbenchmark-dev
  command_or sox sox
  file_or /usr/bin/time time
  command_or bc bc
fi
[ ${#packages[@]} -eq 0 ] && exit 0
if lacks apt-get; then
  echo "vctool needs: ${packages[*]} (Debian names); install them with your package manager" >&2
  exit 1
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  lacks sudo && { echo "vctool needs: ${packages[*]}; run this as root to install them" >&2; exit 1; }
  sudo=(sudo)
fi
echo "=== Installing: ${packages[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
