#!/usr/bin/env bash
# A program that only decodes takes of the static library only the decoder,
# its kernels and what they share: a plain static link (no --gc-sections)
# pulls in none of the encoder's, the converters' or the REZ header's
# members, and none of their code is in the program. It decodes as the
# program linked with the whole library does.
#   static_decoder_test.sh cc nm libvctool.a include-dir [emulator...]
# CFLAGS, when set, go to the compiler too (a sanitised build's).
set -euo pipefail
cc=$1 nm=$2 archive=$3 include=$4
shift 4
run=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/decode.c" <<'C'
#include <stdio.h>
#include <vctool/vctool.h>
/* Pseudo-random words at every depth, with silence recognition on, in
 * blocks of odd sizes: the samples' hash, their count and the silence. */
static unsigned long silence;
static void on_silence(void *user, uint16_t count) {
  (void)user;
  silence += count;
}
int main(void) {
  uint32_t x = 12345u, hash = 2166136261u;
  unsigned long samples = 0;
  for (int bits = 2; bits <= 4; ++bits) {
    vctool_decoder *d;
    if (vctool_decoder_create(bits, &d) != VCTOOL_OK) return 1;
    if (vctool_decoder_recognise_silence(d, 1, on_silence, NULL) != VCTOOL_OK) return 1;
    uint16_t words[4000];
    for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) {
      x = x * 1664525u + 1013904223u;
      /* Now and then a silence marker and its count. */
      words[i] = (x >> 28) == 0 ? (uint16_t)(bits == 2 ? 0x13ec : bits == 3 ? 0x23de : 0xc11c) : (uint16_t)(x >> 16);
    }
    size_t at = 0, block = 7;
    while (at < sizeof words / sizeof words[0]) {
      int16_t out[512];
      size_t n = sizeof words / sizeof words[0] - at, used, written;
      if (n > block) n = block;
      if (vctool_decoder_process(d, words + at, n, &used, out, 512, &written) != VCTOOL_OK) return 1;
      for (size_t i = 0; i < written; ++i) hash = (hash ^ (uint16_t)out[i]) * 16777619u;
      samples += written;
      at += used;
      block = block * 5 % 97 + 3;
    }
    vctool_decoder_destroy(d);
  }
  printf("%lu samples, %lu in silence, hash %08lx\n", samples, silence, (unsigned long)hash);
  return samples > 0 ? 0 : 1;
}
C
# shellcheck disable=SC2086
"$cc" ${CFLAGS:-} -std=c99 -Wall -Werror -I"$include" "$scratch/decode.c" "$archive" -lm -Wl,-Map="$scratch/map" \
  -o "$scratch/decode"
members=$(grep -oE 'libvctool\.a\(vctool-[a-z0-9-]+\.o\)' "$scratch/map" | sed 's/.*(vctool-\(.*\)\.o)/\1/' | LC_ALL=C sort -u)
grep -qx decoder <<<"$members" || { echo "the decoder's member is not in the program: $members"; exit 1; }
foreign=$(grep -vxE 'common|codec|decoder|decoder-x86' <<<"$members" || true)
[ -z "$foreign" ] || { echo "a program that only decodes takes members it does not call:" "${foreign//$'\n'/ }"; exit 1; }
# Nor, by name, any of their code.
code=$("$nm" "$scratch/decode" | grep -E 'vctool_(encoder|converter|rez)_|EncodeStream|EncodeFrame|EncodeOne|codec_portable6Encode|ConvertStream|ConverterKernels|PolyphaseBlock|SymmetricBlock|rezheader' || true)
[ -z "$code" ] || { echo "a program that only decodes holds code it does not call:"; echo "$code"; exit 1; }

# The same program on the whole library gives the same output.
# shellcheck disable=SC2086
"$cc" ${CFLAGS:-} -std=c99 -Wall -Werror -I"$include" "$scratch/decode.c" -Wl,--whole-archive "$archive" \
  -Wl,--no-whole-archive -lm -o "$scratch/decode-whole"
"${run[@]}" "$scratch/decode" >"$scratch/out" || { echo "the program that only decodes fails"; exit 1; }
"${run[@]}" "$scratch/decode-whole" >"$scratch/out-whole"
cmp -s "$scratch/out" "$scratch/out-whole" \
  || { echo "decoded: $(cat "$scratch/out"), on the whole library: $(cat "$scratch/out-whole")"; exit 1; }
echo "a program that only decodes takes ${members//$'\n'/ } of libvctool.a and decodes: $(cat "$scratch/out"): ok"
