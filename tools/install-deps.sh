#!/usr/bin/env bash
# Installs what vctool needs and the machine lacks, through apt-get (Debian
# and its kin; as root, or through sudo). tools/demo.sh, tools/test-all.sh
# and .ci/run all start with it, so that each works on a fresh machine.
#
#   tools/install-deps.sh         to build: cmake, make, g++, pkg-config,
#                                 libsndfile and libsoxr (read and resample
#                                 any recording), pybind11 and the Python
#                                 headers (the Python module), CLI11 and
#                                 nlohmann-json (rezenc and rezdec)
#   tools/install-deps.sh test    and to run the whole test suite: GoogleTest,
#                                 Google Benchmark (compiled, not run), sox,
#                                 numpy and matplotlib (the preview page),
#                                 setuptools, wheel, pip and venv (the
#                                 Python wheel), dask.distributed (its
#                                 example),
#                                 Chromium (the page in a browser), clang with
#                                 its fuzzer runtime, man, and what builds,
#                                 checks and installs the Debian packages,
#                                 and the cross compilers for arm64 and
#                                 armhf with qemu-user, which runs their tests
#   tools/install-deps.sh bench   and to run the benchmarks: Google Benchmark,
#                                 sox, ffmpeg, time, bc, strace
set -euo pipefail
want=${1:-build}
case "$want" in build | test | bench) ;; *) echo "usage: $0 [build|test|bench]" >&2; exit 2 ;; esac

packages=()
lacks() { ! command -v "$1" >/dev/null 2>&1; }
command_or() { lacks "$1" && packages+=("$2"); return 0; }
file_or() { [ -e "$1" ] || packages+=("$2"); }
python_or() { /usr/bin/python3 -c "import $1" >/dev/null 2>&1 || packages+=("$2"); }

command_or cmake cmake
command_or make make
command_or g++ g++
command_or pkg-config pkg-config
file_or /usr/include/sndfile.h libsndfile1-dev
file_or /usr/include/soxr.h libsoxr-dev
file_or /usr/bin/python3 python3
file_or /usr/include/pybind11/pybind11.h pybind11-dev
file_or /usr/include/CLI/CLI.hpp libcli11-dev
file_or /usr/include/nlohmann/json.hpp nlohmann-json3-dev
/usr/bin/python3 -c 'import sysconfig, os, sys; sys.exit(not os.path.exists(sysconfig.get_paths()["include"] + "/Python.h"))' \
  >/dev/null 2>&1 || packages+=(python3-dev)
if [ "$want" = test ]; then
  file_or /usr/include/gtest/gtest.h libgtest-dev
  file_or /usr/include/gmock/gmock.h libgmock-dev
  file_or /usr/include/benchmark/benchmark.h libbenchmark-dev
  command_or sox sox
  # The front ends' tests: a file-size limit stands in for a full disk.
  command_or prlimit util-linux
  python_or numpy python3-numpy
  python_or matplotlib python3-matplotlib
  python_or PIL python3-pil
  # The wheel (built offline, installed into a venv) and the dask example.
  python_or setuptools python3-setuptools
  python_or wheel python3-wheel
  python_or pip python3-pip
  python_or ensurepip python3-venv
  python_or distributed python3-distributed
  command_or chromium chromium
  command_or man man-db
  command_or clang++ clang
  # The Debian packages: built (dpkg-shlibdeps, file), checked (lintian), the
  # bash completion tested with its helpers, installed into a clean root.
  command_or dpkg-shlibdeps dpkg-dev
  command_or file file
  command_or lintian lintian
  file_or /usr/share/bash-completion/bash_completion bash-completion
  command_or mmdebstrap mmdebstrap
  # The library built for arm64 and armhf, its tests run under the emulator.
  command_or aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
  command_or arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf
  command_or qemu-aarch64 qemu-user
  command_or qemu-arm qemu-user
fi
if [ "$want" = bench ]; then
  file_or /usr/include/benchmark/benchmark.h libbenchmark-dev
  command_or sox sox
  command_or ffmpeg ffmpeg
  file_or /usr/bin/time time
  command_or bc bc
  command_or strace strace
fi

install() {
  [ $# -eq 0 ] && return 0
  if lacks apt-get; then
    echo "vctool needs: $* (Debian names); install them with your package manager" >&2
    exit 1
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    lacks sudo && { echo "vctool needs: $*; run this as root to install them" >&2; exit 1; }
    sudo=(sudo)
  fi
  echo "=== Installing: $*"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "$@"
}
install "${packages[@]}"

# The fuzzer's runtime comes in a package of its own, named after the
# compiler's major version: the compiler names the file it links, or only its
# bare name when the file is missing.
if [ "$want" = test ]; then
  runtime=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)
  if [ ! -f "$runtime" ]; then
    install "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
  fi
fi
