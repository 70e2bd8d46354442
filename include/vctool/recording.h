/* vctool/recording.h: libvctool-recording, any recording's frames brought
 * to the codec's input, 7200 Hz mono 16-bit samples, exactly as the vctool
 * program's --any-source and rezenc bring them.
 *
 * Frames come in interleaved, at any rate from 1000 to 1000000 Hz and with 1
 * to 1024 channels, as floats (full scale +-1.0) or as 16-bit samples. Each
 * frame is mixed to the mean of its channels; a NaN sample counts as 0 and
 * an infinite one as full scale, before anything is mixed. The mono stream
 * is resampled to 7200 Hz by libsoxr at its very-high-quality setting (not
 * at all when it is at 7200 Hz already), rounded to 16 bits (to nearest,
 * ties to even) and clipped at full scale, the clipped samples counted.
 * Nothing is dithered.
 *
 * The program reads a recording's samples through libsndfile as floats.
 * Given the same floats, this library gives the same samples, whatever the
 * block sizes: so 16-bit recordings may be passed as they are stored, and
 * other encodings as the floats libsndfile's sf_readf_float gives for them
 * (24-bit PCM as v / 8388608, say). The samples then
 * encode, through libvctool (vctool/vctool.h), into the program's prompts
 * byte for byte.
 *
 * Every object is created and owned by the caller; objects share no mutable
 * data, so any number may live at once, each used by one thread at a time.
 * Nothing in the library prints, touches a file or reads the environment.
 * It links libsoxr, and nothing of libvctool.
 *
 * Interface stability as for libvctool: the soname libvctool-recording.so.0
 * changes only when a program built against an earlier header could go
 * wrong; new functions and status codes keep it.
 */
#ifndef VCTOOL_RECORDING_H
#define VCTOOL_RECORDING_H

#include <stddef.h>
#include <stdint.h>

#if defined(VCTOOL_RECORDING_BUILDING_LIBRARY) && defined(__GNUC__)
#define VCTOOL_RECORDING_API __attribute__((visibility("default")))
#else
#define VCTOOL_RECORDING_API
#endif

/* From C++11 on the status enumeration has the type int, as in C, so that
 * every int is one of its values on both sides (an enumeration without a
 * fixed type holds only the values its enumerators span in C++). */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#define VCTOOL_RECORDING_INT_ENUM : int
#else
#define VCTOOL_RECORDING_INT_ENUM
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The rate of the samples that come out, and the frames that go in. */
#define VCTOOL_RECORDING_OUTPUT_RATE 7200
#define VCTOOL_RECORDING_LOWEST_RATE 1000L
#define VCTOOL_RECORDING_HIGHEST_RATE 1000000L
#define VCTOOL_RECORDING_MOST_CHANNELS 1024

typedef enum vctool_recording_status VCTOOL_RECORDING_INT_ENUM {
  VCTOOL_RECORDING_OK = 0,
  VCTOOL_RECORDING_ERROR_NULL = 1,      /* a handle or a pointer the call needs is null */
  VCTOOL_RECORDING_ERROR_RATE = 2,      /* a rate outside 1000 .. 1000000 Hz */
  VCTOOL_RECORDING_ERROR_CHANNELS = 3,  /* a channel count outside 1 .. 1024 */
  VCTOOL_RECORDING_ERROR_NO_MEMORY = 4, /* the object could not be allocated */
  VCTOOL_RECORDING_ERROR_RESAMPLER = 5, /* libsoxr failed; the stream cannot go on */
  VCTOOL_RECORDING_ERROR_FINISHED = 6,  /* frames given after vctool_recording_finish */
  VCTOOL_RECORDING_ERROR_TOO_LARGE = 7, /* a size the result cannot hold */
  VCTOOL_RECORDING_ERROR_HANDLE = 8     /* not a handle of vctool_recording_create */
} vctool_recording_status;

/* A short English text for a status, never null. */
VCTOOL_RECORDING_API const char *vctool_recording_status_text(vctool_recording_status status);

/* The library's version, the same as the program's: "1.10". */
VCTOOL_RECORDING_API const char *vctool_recording_version(void);

typedef struct vctool_recording vctool_recording;

/* A stream of frames of channels samples each at rate Hz. */
VCTOOL_RECORDING_API vctool_recording_status vctool_recording_create(long rate, int channels,
                                                                     vctool_recording **recording);
VCTOOL_RECORDING_API void vctool_recording_destroy(vctool_recording *recording); /* null is ignored */

/* Takes up to frame_count interleaved frames and writes up to sample_room
 * samples at 7200 Hz. It stops early, without error, when the room is full:
 * then *frames_used < frame_count and the caller passes the rest again.
 * Frames taken may wait inside for the resampler: the samples lag the
 * frames, and the last of them come from vctool_recording_finish. A null
 * frames pointer is allowed with frame_count 0. */
VCTOOL_RECORDING_API vctool_recording_status vctool_recording_process_float(vctool_recording *recording,
                                                                            const float *frames, size_t frame_count,
                                                                            size_t *frames_used, int16_t *samples,
                                                                            size_t sample_room,
                                                                            size_t *samples_written);
/* The same for 16-bit frames, each taken as v / 32768. */
VCTOOL_RECORDING_API vctool_recording_status vctool_recording_process_int16(vctool_recording *recording,
                                                                            const int16_t *frames, size_t frame_count,
                                                                            size_t *frames_used, int16_t *samples,
                                                                            size_t sample_room,
                                                                            size_t *samples_written);

/* Ends the stream and writes up to sample_room of the samples still to
 * come: the frames waiting inside and the resampler's tail. Call it until
 * *samples_written is 0; a room of vctool_recording_output_room(r, 0, ...)
 * takes them in one call. The stream then holds as many samples as libsoxr
 * makes of its length at 7200 Hz (as many as there were frames, at 7200
 * Hz). Frames given afterwards are refused with
 * VCTOOL_RECORDING_ERROR_FINISHED. */
VCTOOL_RECORDING_API vctool_recording_status vctool_recording_finish(vctool_recording *recording, int16_t *samples,
                                                                     size_t sample_room, size_t *samples_written);

/* Sets *sample_room to the most samples that frame_count more frames and
 * the end of the stream can give: with this room a process call takes all
 * frame_count frames. VCTOOL_RECORDING_ERROR_TOO_LARGE (and *sample_room 0)
 * when their bytes would not fit a size_t. */
VCTOOL_RECORDING_API vctool_recording_status vctool_recording_output_room(const vctool_recording *recording,
                                                                          size_t frame_count, size_t *sample_room);

/* Counts so far: samples clipped at full scale after resampling, and
 * input samples that were NaN or infinite. 0 for a handle that is not a
 * recording stream. */
VCTOOL_RECORDING_API uint64_t vctool_recording_clipped(const vctool_recording *recording);
VCTOOL_RECORDING_API uint64_t vctool_recording_nan_samples(const vctool_recording *recording);
VCTOOL_RECORDING_API uint64_t vctool_recording_infinite_samples(const vctool_recording *recording);

#ifdef __cplusplus
}
#endif

#endif /* VCTOOL_RECORDING_H */
