#!/usr/bin/env bash
# The text a decoder adds to a static program: `size` of a program that only
# decodes, linked statically with libvctool.a, against the same program
# without the library, for a portable-only and a default build of the
# library, linked plainly and with --gc-sections.
#   bench/static_size.sh [work-folder]
# CC picks the compiler (default cc). The library builds go into the work
# folder (default: a temporary one), in build-portable/ and build-default/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cc=${CC:-cc}
if [ $# -gt 0 ]; then
  work=$1
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# The same calls of the C library in both programs, so that the difference
# is the decoder's alone.
cat >"$work/decode.c" <<'C'
#include <stdio.h>
#include <vctool/vctool.h>
int main(int argc, char **argv) {
  (void)argv;
  vctool_decoder *d;
  if (vctool_decoder_create(3, &d) != VCTOOL_OK) return 1;
  uint16_t words[3] = {(uint16_t)argc, 2, 3};
  int16_t out[16];
  size_t used, written;
  vctool_status s = vctool_decoder_process(d, words, 3, &used, out, 16, &written);
  vctool_decoder_destroy(d);
  printf("%s %zu %zu %d\n", vctool_status_text(s), used, written, out[0]);
  return 0;
}
C
cat >"$work/empty.c" <<'C'
#include <stdio.h>
int main(int argc, char **argv) {
  (void)argv;
  printf("%s %zu %zu %d\n", "", (size_t)argc, (size_t)0, 0);
  return 0;
}
C

text() { size "$1" | awk 'NR == 2 {print $1}'; }

printf '%-14s %-16s %10s %10s %10s\n' build link empty decode-only added
for build in portable default; do
  dir=$work/build-$build
  options=(-DVCTOOL_LIBRARY_ONLY=ON -DVCTOOL_TESTS=OFF -DVCTOOL_PYTHON=OFF -DCMAKE_BUILD_TYPE=Release)
  [ "$build" = portable ] && options+=(-DVCTOOL_PORTABLE_ONLY=ON)
  cmake -S "$root" -B "$dir" "${options[@]}" >"$work/$build-configure.log"
  cmake --build "$dir" --target vctool_static -j"${JOBS:-4}" >"$work/$build-build.log"
  for link in plain gc-sections; do
    flags=(-static -O2)
    [ "$link" = gc-sections ] && flags+=("-Wl,--gc-sections")
    "$cc" "${flags[@]}" -std=c99 "$work/empty.c" -o "$work/empty-$build-$link"
    "$cc" "${flags[@]}" -std=c99 -I"$root/include" "$work/decode.c" "$dir/libvctool.a" -lm \
      -o "$work/decode-$build-$link"
    empty=$(text "$work/empty-$build-$link")
    decode=$(text "$work/decode-$build-$link")
    printf '%-14s %-16s %10d %10d %10d\n' "$build" "$link" "$empty" "$decode" $((decode - empty))
  done
done
