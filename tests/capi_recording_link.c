/* A C89 program on libvctool-recording: a 16 kHz stereo tone of one second,
 * fed in uneven blocks, becomes 7200 samples at 7200 Hz whose peak is the
 * tone's; its own names beside the library's inner ones (MixToMono,
 * MakeFinite, ...) do not clash. Prints "7200 <peak> <clipped>". */
#include <stdio.h>
#include <math.h>
#include <vctool/recording.h>

int MixToMono = 1, MakeFinite = 2, ConvertToPcm16 = 3, CreateResampler = 4;

int main(void) {
  static int16_t frames[2 * 16000];
  int16_t out[500];
  vctool_recording *r, *bad;
  size_t at = 0, used, written, total = 0, block = 1;
  int peak = 0, i;
  vctool_recording_status s;
  for (i = 0; i < 16000; ++i) {
    frames[2 * i] = (int16_t)floor(16000.0 * sin(2.0 * 3.14159265358979 * 440.0 * i / 16000.0) + 0.5);
    frames[2 * i + 1] = frames[2 * i];
  }
  s = vctool_recording_create(16000, 2, &r);
  if (s != VCTOOL_RECORDING_OK) {
    fprintf(stderr, "%s\n", vctool_recording_status_text(s));
    return 1;
  }
  while (at < 16000) {
    size_t n = block < 16000 - at ? block : 16000 - at;
    s = vctool_recording_process_int16(r, frames + 2 * at, n, &used, out, 500, &written);
    if (s != VCTOOL_RECORDING_OK) return 2;
    at += used;
    total += written;
    block = block * 3 % 1009 + 1;
    for (i = 0; i < (int)written; ++i) peak = out[i] > peak ? out[i] : peak;
  }
  do {
    if (vctool_recording_finish(r, out, 500, &written) != VCTOOL_RECORDING_OK) return 3;
    total += written;
    for (i = 0; i < (int)written; ++i) peak = out[i] > peak ? out[i] : peak;
  } while (written > 0);
  printf("%lu %d %lu\n", (unsigned long)total, peak / 100, (unsigned long)vctool_recording_clipped(r));
  vctool_recording_destroy(r);
  if (vctool_recording_create(999, 1, &bad) != VCTOOL_RECORDING_ERROR_RATE || bad != NULL) return 4;
  return MixToMono + MakeFinite + ConvertToPcm16 + CreateResampler == 10 ? 0 : 5;
}
