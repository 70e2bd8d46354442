/* Decodes a raw REZ file (compressed words, low byte first) into raw 16-bit
 * samples at 7200 Hz, low byte first, with the vctool library:
 *
 *   vctool-example-decode 2|3|4 input.rez output.raw
 *
 * The words go through the decoder in blocks of any size; the decoder keeps
 * the words of an incomplete code group for the next block. */
#include <stdio.h>
#include <stdlib.h>
#include <vctool/vctool.h>

static int fail(const char *what, vctool_status status) {
  fprintf(stderr, "decode_rez: %s: %s\n", what, vctool_status_text(status));
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s 2|3|4 input.rez output.raw\n", argv[0]);
    return 2;
  }
  FILE *in = fopen(argv[2], "rb");
  FILE *out = fopen(argv[3], "wb");
  if (in == NULL || out == NULL) {
    perror("decode_rez");
    return 1;
  }
  vctool_decoder *decoder;
  vctool_status status = vctool_decoder_create(atoi(argv[1]), &decoder);
  if (status != VCTOOL_OK) return fail("create", status);

  unsigned char bytes[2 * 1000];
  uint16_t words[1000];
  int16_t samples[4096];
  size_t got;
  while ((got = fread(bytes, 2, 1000, in)) > 0) {
    for (size_t i = 0; i < got; ++i) words[i] = (uint16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8);
    /* The decoder takes what fits the room it is given; call again with the rest. */
    for (size_t at = 0, used; at < got; at += used) {
      size_t written;
      status = vctool_decoder_process(decoder, words + at, got - at, &used, samples,
                                      sizeof samples / sizeof samples[0], &written);
      if (status != VCTOOL_OK) return fail("decode", status);
      for (size_t i = 0; i < written; ++i) {
        const uint16_t v = (uint16_t)samples[i];
        const unsigned char le[2] = {(unsigned char)(v & 0xff), (unsigned char)(v >> 8)};
        fwrite(le, 2, 1, out);
      }
    }
  }
  vctool_decoder_destroy(decoder);
  fclose(in);
  return fclose(out) == 0 ? 0 : 1;
}
