#!/usr/bin/env bash
# libvctool-recording links like a C library: its header is clean from C89
# to C++20, only its own prefixed names are global in the static archive,
# which needs nothing of the C++ runtime, and a C89 program links it shared
# and static (with -lsoxr -lm) and gives the same samples either way.
#   recording_link_test.sh cc c++ nm libvctool-recording.a libvctool-recording.so include-dir source-dir
# CFLAGS, when set, go to the compilers too (a sanitised build's).
set -euo pipefail
cc=$1 cxx=$2 nm=$3 archive=$4 shared=$5 include=$6 source=$7
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf '#include <vctool/recording.h>\nint main(void) { return VCTOOL_RECORDING_OK; }\n' >"$scratch/header.c"
for std in c89 c99 c11; do
  # shellcheck disable=SC2086
  "$cc" ${CFLAGS:-} -std=$std -pedantic -Wall -Wextra -Werror -I"$include" -c "$scratch/header.c" -o "$scratch/h.o" \
    || { echo "vctool/recording.h is not clean $std"; exit 1; }
done
cp "$scratch/header.c" "$scratch/header.cpp"
for std in c++98 c++11 c++20; do
  # shellcheck disable=SC2086
  "$cxx" ${CFLAGS:-} -std=$std -pedantic -Wall -Wextra -Werror -I"$include" -c "$scratch/header.cpp" -o "$scratch/h.o" \
    || { echo "vctool/recording.h is not clean $std"; exit 1; }
done

globals=$("$nm" -g --defined-only "$archive" | awk 'NF == 3 {print $3}' | grep -v '^vctool_recording_' || true)
[ -z "$globals" ] || { echo "global in $archive beyond its C API: $globals"; exit 1; }
runtime=$("$nm" -u "$archive" | awk 'NF == 2 {print $2}' | grep -E '^(_Z|__cxa_|__gxx_|_Unwind_)' || true)
[ -z "$runtime" ] || { echo "$archive needs the C++ runtime: $runtime"; exit 1; }
# (A sanitised build needs the sanitizers' runtimes too.)
if [ -z "${CFLAGS:-}" ]; then
  needed=$(objdump -p "$shared" | awk '/NEEDED/ {print $2}' | grep -vE '^lib(soxr|c|m)\.so' || true)
  [ -z "$needed" ] || { echo "$shared needs $needed"; exit 1; }
fi

# shellcheck disable=SC2086
"$cc" ${CFLAGS:-} -std=c89 -pedantic -Wall -Werror -I"$include" "$source/tests/capi_recording_link.c" "$archive" \
  -lsoxr -lm -o "$scratch/static"
# shellcheck disable=SC2086
"$cc" ${CFLAGS:-} -std=c89 -pedantic -Wall -Werror -I"$include" "$source/tests/capi_recording_link.c" "$shared" \
  -lm -o "$scratch/shared"
static=$("$scratch/static") || { echo "the program on $archive fails"; exit 1; }
dynamic=$(LD_LIBRARY_PATH=$(dirname "$shared") "$scratch/shared") || { echo "the program on $shared fails"; exit 1; }
[ "$static" = "$dynamic" ] || { echo "static gives '$static', shared '$dynamic'"; exit 1; }
# A 440 Hz tone of peak 16000 at 7200 Hz: one second, the same peak, nothing clipped.
[ "$static" = "7200 160 0" ] || { echo "the program gives '$static'"; exit 1; }
echo "libvctool-recording: clean header, only vctool_recording_* global, links from C89 shared and static: ok"
