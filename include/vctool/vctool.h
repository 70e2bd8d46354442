/* vctool: the ADPCM speech codec at 7200 Hz (2, 3 or 4 bits per sample) and
 * the sample-rate converters of the vctool program, as a library.
 *
 * Every object is created and owned by the caller. Objects share no mutable
 * data: any number may live at once, each used by one thread at a time, on
 * any thread. Every call that can fail returns a vctool_status; nothing in
 * the library prints, touches a file or reads the environment, apart from
 * VCTOOL_SIMD, which may force the instruction-set level of the kernels
 * (portable, sse41 or avx2) exactly as it does for the program.
 *
 * Each object knows its kind: a handle of another kind (an encoder given to
 * a decoder call, say) is refused with VCTOOL_ERROR_HANDLE, and destroy
 * ignores it. A destroyed handle must not be used again.
 *
 * Streams are processed in blocks of any length: each object carries what an
 * incomplete block leaves over (part of an encoder frame, up to two words of
 * a code group, the converter's filter history and phase) to the next call,
 * so a stream cut anywhere gives the same output as in one piece, and the
 * same as the vctool program gives for it.
 *
 * Samples are signed 16-bit linear values; compressed words are 16-bit
 * values in the order of the stream. Byte order in files is the caller's
 * business (the program's raw and REZ files are little-endian).
 *
 * Interface stability. The shared library's soname is libvctool.so.0. It
 * changes only when a program built against an earlier header could go
 * wrong with this library: a function removed or renamed, a parameter or a
 * return type changed, an enumerator's value changed, or an existing call
 * given a different meaning. Adding functions, adding status codes or other
 * enumerators, and growing the objects (whose layout is private) keep the
 * soname and raise VCTOOL_VERSION_MINOR. So a caller treats any status other
 * than VCTOOL_OK as a failure, names it with vctool_status_text, and checks
 * vctool_version_number() before calling a function newer than the oldest
 * library it accepts.
 */
#ifndef VCTOOL_VCTOOL_H
#define VCTOOL_VCTOOL_H

#include <stddef.h>
#include <stdint.h>

#if defined(VCTOOL_BUILDING_LIBRARY) && defined(__GNUC__)
#define VCTOOL_API __attribute__((visibility("default")))
#else
#define VCTOOL_API
#endif

/* In C++ an enumeration without a fixed type holds only the values its
 * enumerators span, so a value a C caller passes that is none of them (which
 * the library refuses) would be out of range there. From C++11 on, the
 * enumerations below are given the type int, which C gives them too, so that
 * every int is a value of theirs on both sides; size and calling convention
 * stay the same. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#define VCTOOL_INT_ENUM : int
#else
#define VCTOOL_INT_ENUM
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status, versions, kernels ------------------------------------------ */

/* The version of this header, the same as the program's ("1.10"). The
 * number is major * 10000 + minor * 100 + patch, usable in #if. */
#define VCTOOL_VERSION_MAJOR 1
#define VCTOOL_VERSION_MINOR 10
#define VCTOOL_VERSION_PATCH 0
#define VCTOOL_VERSION_NUMBER (VCTOOL_VERSION_MAJOR * 10000L + VCTOOL_VERSION_MINOR * 100L + VCTOOL_VERSION_PATCH)

typedef enum vctool_status VCTOOL_INT_ENUM {
  VCTOOL_OK = 0,
  VCTOOL_ERROR_NULL = 1,       /* a handle or a pointer the call needs is null */
  VCTOOL_ERROR_BITS = 2,       /* bits per sample other than 2, 3 or 4 */
  VCTOOL_ERROR_CONVERSION = 3, /* not one of vctool_conversion */
  VCTOOL_ERROR_FILTERS = 4,    /* not one of vctool_filters */
  VCTOOL_ERROR_NO_MEMORY = 5,  /* the object could not be allocated */
  VCTOOL_ERROR_RATE = 6,       /* a sample rate outside 1 .. 65535 */
  VCTOOL_ERROR_TOO_LARGE = 7,  /* a size the result cannot hold */
  VCTOOL_ERROR_FORMAT = 8,     /* not an REZ RIFF file the program decompresses */
  VCTOOL_ERROR_HANDLE = 9      /* a handle of another kind of object */
} vctool_status;

/* A short English text for a status, never null. */
VCTOOL_API const char *vctool_status_text(vctool_status status);

/* The library's version, the same as the program's: "1.10". */
VCTOOL_API const char *vctool_version(void);
/* The library's VCTOOL_VERSION_NUMBER, which may be newer than the header's
 * a program was built with. */
VCTOOL_API long vctool_version_number(void);

/* The two filter variants of the converters: 32 taps per output in the
 * interpolators and in the 11025 Hz decimator (long, the program vctool), or
 * 16 (short, the program vctool-short). */
typedef enum vctool_filters VCTOOL_INT_ENUM { VCTOOL_FILTERS_LONG = 0, VCTOOL_FILTERS_SHORT = 1 } vctool_filters;

/* The codec's version word that goes with a filter variant: 0x151 (long) or
 * 0x150 (short), printed by the program as 1.51 or 1.50. 0 for a value that
 * is not a variant. The codec itself is the same in both. */
VCTOOL_API unsigned vctool_codec_version(vctool_filters filters);

/* The instruction-set level the kernels run at: "portable", "sse41" or
 * "avx2". */
VCTOOL_API const char *vctool_simd_level(void);
/* When VCTOOL_SIMD asked for a level that cannot be followed, the line the
 * program prints about it on standard error; otherwise "". */
VCTOOL_API const char *vctool_simd_note(void);

/* ---- Encoder: samples to compressed words ----------------------------------
 *
 * Every frame of 24, 16 or 12 samples (2, 3 or 4 bits) becomes one code
 * group of three words. Samples short of a frame wait inside the encoder for
 * the next call. At the end of a stream, vctool_encoder_finish either
 * completes a trailing partial frame with silence or drops it, as the
 * program drops it. The encoder never writes silence records. */

typedef struct vctool_encoder vctool_encoder;

VCTOOL_API vctool_status vctool_encoder_create(int bits_per_sample, vctool_encoder **encoder);
/* An encoder in memory the caller owns, for a player without a heap: the
 * memory holds vctool_encoder_get_size() bytes, aligned as malloc aligns
 * (VCTOOL_ERROR_NO_MEMORY otherwise), and must outlive the encoder. Such an
 * encoder needs no destroy; destroy only makes its handle unusable and
 * never frees the memory. The size may grow with the library's version. */
VCTOOL_API size_t vctool_encoder_get_size(void);
VCTOOL_API vctool_status vctool_encoder_init(void *mem, size_t size, int bits_per_sample,
                                             vctool_encoder **encoder);
VCTOOL_API void vctool_encoder_destroy(vctool_encoder *encoder); /* null is ignored */

/* Back to the state of a new encoder of the same depth: adaptation, the
 * predictor's coefficients and the samples waiting for a frame are all
 * cleared, so the next sample starts a new stream. */
VCTOOL_API vctool_status vctool_encoder_reset(vctool_encoder *encoder);

/* Takes up to sample_count samples and writes up to word_room words. It
 * stops early, without error, when the next code group would not fit: then
 * *samples_used < sample_count and the caller passes the rest again. A null
 * samples pointer is allowed with sample_count 0. */
VCTOOL_API vctool_status vctool_encoder_process(vctool_encoder *encoder, const int16_t *samples,
                                                size_t sample_count, size_t *samples_used, uint16_t *words,
                                                size_t word_room, size_t *words_written);

/* Ends the stream. With pad non-zero, the samples waiting for a frame are
 * completed with silence (zeros) and encoded into one more code group,
 * which needs a word_room of 3: with less, nothing is written and the call
 * may be made again. With pad 0 they are dropped, as the program drops
 * them. *samples_dropped (may be null) says how many were dropped. Either
 * way no samples wait afterwards; the encoder's adaptation goes on, so a
 * new stream starts with vctool_encoder_reset. */
VCTOOL_API vctool_status vctool_encoder_finish(vctool_encoder *encoder, int pad, uint16_t *words, size_t word_room,
                                               size_t *words_written, size_t *samples_dropped);

/* Samples waiting for a frame to fill (0 .. frame length - 1); 0 for a
 * handle that is not an encoder. */
VCTOOL_API size_t vctool_encoder_pending(const vctool_encoder *encoder);
/* Sets *word_room to the words that sample_count more samples complete:
 * room for them is always enough. VCTOOL_ERROR_TOO_LARGE (and *word_room 0)
 * when their bytes would not fit a size_t. */
VCTOOL_API vctool_status vctool_encoder_output_room(const vctool_encoder *encoder, size_t sample_count,
                                                    size_t *word_room);

/* ---- Decoder: compressed words to samples ----------------------------------
 *
 * A code group of three words becomes 24, 16 or 12 samples. Words short of
 * a group wait inside the decoder for the next call; the last one or two
 * words of a stream are never decoded, as by the program. Silence records
 * (a marker word and a count word) are recognised only when asked for. */

typedef struct vctool_decoder vctool_decoder;

/* Called from inside vctool_decoder_process with the count word of a
 * recognised silence record; producing the silence is the caller's
 * business. It must not call the same decoder. */
typedef void (*vctool_silence_fn)(void *user_data, uint16_t count);

VCTOOL_API vctool_status vctool_decoder_create(int bits_per_sample, vctool_decoder **decoder);
/* A decoder in memory the caller owns, as for the encoder. */
VCTOOL_API size_t vctool_decoder_get_size(void);
VCTOOL_API vctool_status vctool_decoder_init(void *mem, size_t size, int bits_per_sample,
                                             vctool_decoder **decoder);
VCTOOL_API void vctool_decoder_destroy(vctool_decoder *decoder); /* null is ignored */

/* Switches silence-record recognition on (enable non-zero) or off, the
 * default. callback may be null; a record is then recognised and its count
 * dropped. A recognised record resets the decoder's adaptation but keeps the
 * predictor's coefficients, as the stream format defines. */
VCTOOL_API vctool_status vctool_decoder_recognise_silence(vctool_decoder *decoder, int enable,
                                                          vctool_silence_fn callback, void *user_data);

/* Back to the state of a new decoder of the same depth, with the same
 * silence settings: adaptation, the predictor's coefficients, a pending
 * silence count and the words waiting for a group are all cleared. */
VCTOOL_API vctool_status vctool_decoder_reset(vctool_decoder *decoder);

/* Takes up to word_count words and writes up to sample_room samples. It
 * stops early, without error, when the samples of the next code group would
 * not fit: then *words_used < word_count and the caller passes the rest
 * again. */
VCTOOL_API vctool_status vctool_decoder_process(vctool_decoder *decoder, const uint16_t *words, size_t word_count,
                                                size_t *words_used, int16_t *samples, size_t sample_room,
                                                size_t *samples_written);

/* Words waiting for a group to fill (0 .. 2); 0 for a handle that is not a
 * decoder. */
VCTOOL_API size_t vctool_decoder_pending(const vctool_decoder *decoder);
/* Sets *sample_room to the samples that word_count more words give at most:
 * room for them is always enough. VCTOOL_ERROR_TOO_LARGE (and *sample_room
 * 0) when their bytes would not fit a size_t. */
VCTOOL_API vctool_status vctool_decoder_output_room(const vctool_decoder *decoder, size_t word_count,
                                                    size_t *sample_room);

/* ---- Converters: interpolators and decimators ------------------------------ */

typedef enum vctool_conversion VCTOOL_INT_ENUM {
  VCTOOL_7200_TO_14400 = 0,  /* x2 */
  VCTOOL_7200_TO_21600 = 1,  /* x3; the program announces this rate as 21100 Hz */
  VCTOOL_7200_TO_11025 = 2,  /* x49/32 */
  VCTOOL_7200_TO_22050 = 3,  /* x49/16 */
  VCTOOL_11025_TO_7200 = 4,  /* x32/49 */
  VCTOOL_22050_TO_7200 = 5,  /* x16/49 */
  VCTOOL_22050_TO_11025 = 6, /* half rate */
  VCTOOL_44100_TO_11025 = 7  /* quarter rate */
} vctool_conversion;

typedef struct vctool_converter vctool_converter;

VCTOOL_API vctool_status vctool_converter_create(vctool_conversion conversion, vctool_filters filters,
                                                 vctool_converter **converter);
/* A converter in memory the caller owns, as for the encoder. */
VCTOOL_API size_t vctool_converter_get_size(void);
VCTOOL_API vctool_status vctool_converter_init(void *mem, size_t size, vctool_conversion conversion,
                                               vctool_filters filters, vctool_converter **converter);
VCTOOL_API void vctool_converter_destroy(vctool_converter *converter); /* null is ignored */

/* Clears the filter history and the phase: the next sample starts a new
 * stream. */
VCTOOL_API vctool_status vctool_converter_reset(vctool_converter *converter);

/* Takes up to sample_count samples and writes up to room samples. It stops
 * early, without error, at the last input whose outputs still fit: then
 * *used < sample_count and the caller passes the rest again. The last
 * samples of a stream stay in the filter until vctool_converter_flush. */
VCTOOL_API vctool_status vctool_converter_process(vctool_converter *converter, const int16_t *samples,
                                                  size_t sample_count, size_t *used, int16_t *out, size_t room,
                                                  size_t *written);

/* Sets *room to the samples that sample_count more inputs give, exactly.
 * VCTOOL_ERROR_TOO_LARGE (and *room 0) when their bytes would not fit a
 * size_t. */
VCTOOL_API vctool_status vctool_converter_output_room(const vctool_converter *converter, size_t sample_count,
                                                      size_t *room);

/* The converter's group delay in output samples: an impulse at input k
 * comes out with its peak at output round(k * up / down) + the delay, up and
 * down being the conversion's ratio (where the true delay, the centre of the
 * filter, falls between two outputs, the peak may be on the one next to
 * that: the delay is the centre rounded to the nearest output, ties down).
 * Dropping that many outputs from the
 * start of a flushed stream lines it up with its input. -1 for a handle that
 * is not a converter. */
VCTOOL_API long vctool_converter_delay(const vctool_converter *converter);

/* The most samples vctool_converter_flush writes. */
#define VCTOOL_CONVERTER_TAIL_MAX 98

/* Ends the stream: writes the tail, the outputs the filter history still
 * holds, exactly as feeding silence (zeros) until the filter holds only
 * silence would write them, and leaves the converter as that silence leaves
 * it; a new stream starts with vctool_converter_reset. With room for fewer
 * samples than the tail (at most VCTOOL_CONVERTER_TAIL_MAX), nothing is
 * written and the call may be made again. */
VCTOOL_API vctool_status vctool_converter_flush(vctool_converter *converter, int16_t *out, size_t room,
                                                size_t *written);

/* ---- REZ RIFF files: the header in memory --------------------------------
 *
 * An REZ RIFF file is a RIFF WAVE file of format category 2 whose data chunk
 * holds the compressed words, low byte first. The program writes an 88-byte
 * header in front of them; a player that keeps its prompts in memory reads
 * and writes it with these two calls, byte for byte as the program does. */

#define VCTOOL_REZ_HEADER_SIZE 88

/* Writes the header of a file holding word_count words at bits_per_sample,
 * declaring rate (the program declares 7200), into buf, which holds
 * VCTOOL_REZ_HEADER_SIZE bytes; the words follow it, low byte first.
 * VCTOOL_ERROR_TOO_LARGE when the file would pass the 4 GiB a RIFF size can
 * describe (more than 2147483607 words). */
VCTOOL_API vctool_status vctool_rez_header_write(uint8_t *buf, int bits_per_sample, size_t word_count,
                                                 uint32_t rate);

/* What the header of an REZ RIFF file says. The words are
 * buf[data_offset ..] and there are word_count of them: the data chunk's,
 * cut at the end of the buffer, as the program reads them. */
typedef struct vctool_rez_info {
  int bits_per_sample; /* 2, 3 or 4 */
  uint32_t rate;       /* as declared; the program decodes any */
  size_t data_offset;  /* where the first word starts in buf */
  size_t word_count;   /* whole words of the data chunk that buf holds */
} vctool_rez_info;

/* Reads the header of the REZ RIFF file whose bytes are buf[0 .. len): the
 * whole file, since its sizes are checked against its length. It takes what
 * the program decompresses as an REZ RIFF file and refuses everything else
 * with VCTOOL_ERROR_FORMAT (a file the program takes for raw words is not an
 * REZ RIFF file either), or with VCTOOL_ERROR_BITS when the header declares a
 * depth other than 2, 3 or 4. Other chunks may stand around the format and
 * data chunks. On an error *info is zero but for what was read. */
VCTOOL_API vctool_status vctool_rez_header_parse(const uint8_t *buf, size_t len, vctool_rez_info *info);

#ifdef __cplusplus
}
#endif

#endif /* VCTOOL_VCTOOL_H */
