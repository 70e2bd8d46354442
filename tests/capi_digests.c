/* The library's output on the bundled speech, as digests that every target
 * must reproduce: the 22050 Hz recording taken to 7200 Hz, encoded at each
 * depth and decoded again, every conversion in both filter variants, and the
 * REZ RIFF header of each depth.
 * The digests are pinned in a file, so a cross build run under an emulator
 * shows that it gives the same bytes as the machine that pinned them.
 *
 *   test_capi_digests speech22050.wav expected.txt
 *
 * Prints the digests; exits 1 when any differs from the file (or when the
 * file is "-", prints them only). Plain C99: it also shows the header and
 * the library link from C. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vctool/vctool.h>

/* 64-bit FNV-1a over the little-endian bytes of 16-bit values. */
static uint64_t digest16(const void *values, size_t count, int is_signed) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t v = is_signed ? (uint16_t)((const int16_t *)values)[i] : ((const uint16_t *)values)[i];
    h = (h ^ (v & 0xffu)) * 1099511628211ull;
    h = (h ^ (unsigned)(v >> 8)) * 1099511628211ull;
  }
  return h;
}

static void die(const char *what) {
  fprintf(stderr, "test_capi_digests: %s\n", what);
  exit(2);
}

static void check(vctool_status status, const char *what) {
  if (status != VCTOOL_OK) {
    fprintf(stderr, "test_capi_digests: %s: %s\n", what, vctool_status_text(status));
    exit(2);
  }
}

static size_t room_for_encoder(const vctool_encoder *e, size_t n) {
  size_t room;
  check(vctool_encoder_output_room(e, n, &room), "room");
  return room;
}

static size_t room_for_decoder(const vctool_decoder *d, size_t n) {
  size_t room;
  check(vctool_decoder_output_room(d, n, &room), "room");
  return room;
}

static size_t room_for_converter(const vctool_converter *c, size_t n) {
  size_t room;
  check(vctool_converter_output_room(c, n, &room), "room");
  return room;
}

static uint32_t le32(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* The samples of a 16-bit mono WAV file's data chunk. */
static int16_t *read_wav(const char *path, size_t *count) {
  FILE *f = fopen(path, "rb");
  if (f == NULL) die("cannot open the recording");
  unsigned char head[12];
  if (fread(head, 1, 12, f) != 12 || memcmp(head, "RIFF", 4) != 0) die("not a RIFF file");
  for (;;) {
    unsigned char chunk[8];
    if (fread(chunk, 1, 8, f) != 8) die("no data chunk");
    const uint32_t size = le32(chunk + 4);
    if (memcmp(chunk, "data", 4) == 0) {
      unsigned char *bytes = malloc(size);
      int16_t *samples = malloc(size / 2 * sizeof *samples);
      if (bytes == NULL || samples == NULL || fread(bytes, 1, size, f) != size) die("cannot read the data");
      for (uint32_t i = 0; i < size / 2; ++i) samples[i] = (int16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8);
      free(bytes);
      fclose(f);
      *count = size / 2;
      return samples;
    }
    if (fseek(f, (long)(size + (size & 1)), SEEK_CUR) != 0) die("truncated chunk");
  }
}

/* One conversion of a whole stream, fed in blocks of 1000. */
static int16_t *convert(vctool_conversion conversion, vctool_filters filters, const int16_t *in, size_t n,
                        size_t *made) {
  vctool_converter *c;
  check(vctool_converter_create(conversion, filters, &c), "converter");
  const size_t room = room_for_converter(c, n);
  int16_t *out = malloc((room + 1) * sizeof *out);
  if (out == NULL) die("out of memory");
  size_t at = 0, written = 0;
  while (at < n) {
    const size_t block = n - at < 1000 ? n - at : 1000;
    size_t used, w;
    check(vctool_converter_process(c, in + at, block, &used, out + written, room - written, &w), "convert");
    at += used;
    written += w;
  }
  vctool_converter_destroy(c);
  *made = written;
  return out;
}

static char lines[64][80];
static int line_count;

static void record(const char *name, uint64_t h, size_t count) {
  if (line_count == 64) die("too many digests");
  snprintf(lines[line_count++], sizeof lines[0], "%s %zu %016llx", name, count, (unsigned long long)h);
}

int main(int argc, char **argv) {
  if (argc != 3) die("usage: test_capi_digests speech22050.wav expected.txt|-");
  size_t n;
  int16_t *speech = read_wav(argv[1], &n);
  static const char *const conversion_names[] = {"x2", "x3", "7200-11025", "7200-22050",
                                                 "11025-7200", "22050-7200", "half", "quarter"};
  for (int f = 0; f < 2; ++f) {
    for (int k = 0; k < 8; ++k) {
      size_t made;
      int16_t *out = convert((vctool_conversion)k, (vctool_filters)f, speech, n, &made);
      char name[40];
      snprintf(name, sizeof name, "convert-%s-%s", f == 0 ? "long" : "short", conversion_names[k]);
      record(name, digest16(out, made, 1), made);
      free(out);
    }
  }

  size_t m;
  int16_t *speech7200 = convert(VCTOOL_22050_TO_7200, VCTOOL_FILTERS_LONG, speech, n, &m);
  for (int bits = 2; bits <= 4; ++bits) {
    vctool_encoder *e;
    check(vctool_encoder_create(bits, &e), "encoder");
    const size_t room = room_for_encoder(e, m);
    uint16_t *words = malloc((room + 1) * sizeof *words);
    size_t used, words_made;
    if (words == NULL) die("out of memory");
    check(vctool_encoder_process(e, speech7200, m, &used, words, room, &words_made), "encode");
    vctool_encoder_destroy(e);
    char name[40];
    snprintf(name, sizeof name, "encode-%d", bits);
    record(name, digest16(words, words_made, 0), words_made);

    vctool_decoder *d;
    check(vctool_decoder_create(bits, &d), "decoder");
    const size_t sample_room = room_for_decoder(d, words_made);
    int16_t *samples = malloc((sample_room + 1) * sizeof *samples);
    size_t samples_made;
    if (samples == NULL) die("out of memory");
    check(vctool_decoder_process(d, words, words_made, &used, samples, sample_room, &samples_made), "decode");
    vctool_decoder_destroy(d);
    snprintf(name, sizeof name, "decode-%d", bits);
    record(name, digest16(samples, samples_made, 1), samples_made);
    free(samples);
    free(words);
  }
  free(speech7200);
  free(speech);

  /* The REZ RIFF header of each depth, and what the parse reads from it. */
  for (int bits = 2; bits <= 4; ++bits) {
    uint8_t header[VCTOOL_REZ_HEADER_SIZE + 4] = {0};
    check(vctool_rez_header_write(header, bits, 2, 7200), "header");
    vctool_rez_info info;
    check(vctool_rez_header_parse(header, sizeof header, &info), "parse");
    if (info.bits_per_sample != bits || info.rate != 7200 || info.data_offset != VCTOOL_REZ_HEADER_SIZE ||
        info.word_count != 2) {
      die("the parse does not read the header back");
    }
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < VCTOOL_REZ_HEADER_SIZE; ++i) h = (h ^ header[i]) * 1099511628211ull;
    char name[40];
    snprintf(name, sizeof name, "rez-header-%d", bits);
    record(name, h, VCTOOL_REZ_HEADER_SIZE);
  }

  for (int i = 0; i < line_count; ++i) printf("%s\n", lines[i]);
  if (strcmp(argv[2], "-") == 0) return 0;
  FILE *expected = fopen(argv[2], "r");
  if (expected == NULL) die("cannot open the expected digests");
  int differ = 0, i = 0;
  char want[80];
  while (fgets(want, sizeof want, expected) != NULL) {
    want[strcspn(want, "\n")] = '\0';
    if (want[0] == '\0' || want[0] == '#') continue;
    if (i >= line_count || strcmp(want, lines[i]) != 0) {
      fprintf(stderr, "expected \"%s\", got \"%s\"\n", want, i < line_count ? lines[i] : "nothing");
      differ = 1;
    }
    ++i;
  }
  fclose(expected);
  if (i != line_count) {
    fprintf(stderr, "expected %d digests, got %d\n", i, line_count);
    differ = 1;
  }
  return differ;
}
