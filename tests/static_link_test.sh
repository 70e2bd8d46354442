#!/usr/bin/env bash
# The static library links like a C library: only the C API's names and
# internal ones under the reserved prefix vctool__ are global in it, it needs nothing of the C++ runtime, and a C99 program links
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

# Its members' global names: the C API's, which are those the shared library
# exports, and the internal ones that cross members, all under the one
# reserved prefix vctool__.
defined=$("$nm" -g --defined-only "$archive" | awk 'NF == 3 {print $3}' | LC_ALL=C sort -u)
globals=$(grep -vE '^vctool_' <<<"$defined" || true)
[ -z "$globals" ] || { echo "global in $archive beyond the C API and vctool__: $globals"; exit 1; }
api=$(grep -E '^vctool_[a-z0-9]' <<<"$defined" || true)
listed=$(sed -n 's/^ \(vctool_[a-z0-9_]*\)@Base .*/\1/p' "$source/packaging/libvctool.symbols" | LC_ALL=C sort -u)
extra=$(LC_ALL=C comm -23 <(echo "$api") <(echo "$listed"))
[ -z "$extra" ] || { echo "global in $archive, not in the C API the shared library exports: $extra"; exit 1; }
internal=$(grep -E '^vctool__' <<<"$defined" | sed 's/^vctool__//' || true)
runtime=$("$nm" -u "$archive" | awk 'NF == 2 {print $2}' | grep -E '^(_Z|__cxa_|__gxx_|_Unwind_)' || true)
[ -z "$runtime" ] || { echo "$archive needs the C++ runtime: $runtime"; exit 1; }

# shellcheck disable=SC2086
"$cc" ${CFLAGS:-} -std=c99 -Wall -Werror -I"$include" "$source/tests/capi_digests.c" "$archive" -lm -o "$scratch/digests"
"${run[@]}" "$scratch/digests" "$source/data/speech22050.wav" "$source/tests/capi_digests.txt" >/dev/null \
  || { echo "a C program on $archive gives other bytes"; exit 1; }

# Names the library uses inside, a firmware's own here: those of its
# sources, and every internal name that crosses members as the compiler
# gave it, which the library holds only under vctool__.
{
  echo '#include <vctool/vctool.h>'
  echo 'int gCodec = 1, STEPTAB3 = 2, LEVELTAB2 = 3, PZPRED = 4, DecodeGroup = 5;'
  ours=" gCodec STEPTAB3 LEVELTAB2 PZPRED DecodeGroup "
  for name in $(grep -E '^[A-Za-z_][A-Za-z0-9_]*$' <<<"$internal" || true); do
    case $ours in *" $name "*) continue ;; esac
    echo "int $name = 1;"
  done
  cat <<'C'
int main(void) {
  vctool_decoder *d;
  vctool_encoder *e;
  vctool_converter *c;
  if (vctool_decoder_create(3, &d) != VCTOOL_OK) return 1;
  if (vctool_encoder_create(3, &e) != VCTOOL_OK) return 1;
  if (vctool_converter_create(VCTOOL_7200_TO_22050, VCTOOL_FILTERS_LONG, &c) != VCTOOL_OK) return 1;
  vctool_converter_destroy(c);
  vctool_encoder_destroy(e);
  vctool_decoder_destroy(d);
  return gCodec + STEPTAB3 + LEVELTAB2 + PZPRED + DecodeGroup == 15 ? 0 : 1;
}
C
} >"$scratch/clash.c"
# shellcheck disable=SC2086
"$cc" ${CFLAGS:-} -std=c99 -Wall -Werror -I"$include" "$scratch/clash.c" "$archive" -lm -o "$scratch/clash"
"${run[@]}" "$scratch/clash" || { echo "a program with names of its own does not run"; exit 1; }
echo "libvctool.a: only the C API and $(grep -c . <<<"$internal" || true) internal names under vctool__ global, a program with those names unprefixed links, no C++ runtime, links from C99 with -lm: ok"
