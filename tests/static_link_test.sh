#!/usr/bin/env bash
# The static library links like a C library: only the C API's names are
# global in it, it needs nothing of the C++ runtime, and a C99 program links
# it with the C compiler and the maths library alone, beside names of its own
# that the library uses inside (gCodec, STEPTAB3, ...), and gives the pinned
# output.
#   static_link_test.sh cc nm libvctool.a include-dir source-dir [emulator...]
# CFLAGS, when set, go to the compiler too (a sanitised build's).
set -euo pipefail
cc=$1 nm=$2 archive=$3 include=$4 source=$5
shift 5
run=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

globals=$("$nm" -g --defined-only "$archive" | awk 'NF == 3 {print $3}' | grep -v '^vctool_' || true)
[ -z "$globals" ] || { echo "global in $archive beyond the C API: $globals"; exit 1; }
runtime=$("$nm" -u "$archive" | awk 'NF == 2 {print $2}' | grep -E '^(_Z|__cxa_|__gxx_|_Unwind_)' || true)
[ -z "$runtime" ] || { echo "$archive needs the C++ runtime: $runtime"; exit 1; }

# shellcheck disable=SC2086
"$cc" ${CFLAGS:-} -std=c99 -Wall -Werror -I"$include" "$source/tests/capi_digests.c" "$archive" -lm -o "$scratch/digests"
"${run[@]}" "$scratch/digests" "$source/data/speech22050.wav" "$source/tests/capi_digests.txt" >/dev/null \
  || { echo "a C program on $archive gives other bytes"; exit 1; }

cat >"$scratch/clash.c" <<'C'
#include <vctool/vctool.h>
/* Names the library uses inside, a firmware's own here. */
int gCodec = 1, STEPTAB3 = 2, LEVELTAB2 = 3, PZPRED = 4, DecodeGroup = 5;
int main(void) {
  vctool_decoder *d;
  if (vctool_decoder_create(3, &d) != VCTOOL_OK) return 1;
  vctool_decoder_destroy(d);
  return gCodec + STEPTAB3 + LEVELTAB2 + PZPRED + DecodeGroup == 15 ? 0 : 1;
}
C
# shellcheck disable=SC2086
"$cc" ${CFLAGS:-} -std=c99 -Wall -Werror -I"$include" "$scratch/clash.c" "$archive" -lm -o "$scratch/clash"
"${run[@]}" "$scratch/clash" || { echo "a program with names of its own does not run"; exit 1; }
echo "libvctool.a: only vctool_* global, no C++ runtime, links from C99 with -lm: ok"
