// The voice codec's state, its constant tables and its set-up.
//
// One state serves an encoder or a decoder: the encoder runs the decoder's
// reconstruction on its own state. Every encoder and decoder, the program's
// operations and the library's objects alike, has a state of its own
// (codec/stream.h); only the legacy entry points share one (codec/legacy.h).
//
// The codec and the sample-rate converter together are "module D", in a
// long- and a short-filter variant that differ in the converter's filters and
// in the codec's version word. Their entry points and state keep the module's
// own upper-case names, built from these parts:
//   HL       an entry point the driver calls (HLDECOMINIT, HLINTERPBUF_144)
//   DECOM    decompress: decode codes to samples (HLDECOM3BPS, HLDECOMONE)
//   COM      compress: encode samples to codes, and the encoder's working
//            words (HLCOM3BPS, COMPREV)
//   nBPS     n bits per sample, the code size of a depth (HLDECOM2BPS)
//   ONE      one sample, not a whole code group (HLCOMONE4BPS)
//   PZ       the pole-zero predictor: coefficients, ring, update (PZTABLE,
//            PZHIST, PZPRED); XPZCALC computes its prediction
//   STEP     the quantiser step and its per-code multipliers (STEPSIZE,
//            STEPMAX, STEPTAB3); LEVELTAB the reconstruction levels and
//            THRESHTAB the encoder's decision thresholds, per depth
//   LAST     the decoder's memory of the previous sample (LASTOUT, LASTDQ)
//   SL       silence records: marker words, recognition, the callback
//            (SLMARK3, SLENABLE, SLDUMMY)
//   VERADPCM the codec's version word
// In the code and comments dq is a quantised difference and sr a
// reconstructed value of the pre-emphasised signal. Helpers of this code base
// have CamelCase names.
#pragma once

#include <cstdint>

// Silence callback: receives the run length of a recognised silence record.
using SilenceCallbackFn = void (*)(uint16_t count);
// The same with the caller's context, for codec states a library user owns.
using SilenceHandlerFn = void (*)(void* context, uint16_t count);

struct CodecState {
  int16_t PZTABLE[8];  // predictor coefficients c0..c7, Q15; never reset
  int16_t PZHIST[8];   // ring: 2 reconstructed values, 6 quantised differences
  uint16_t PZINDEX;    // ring position (0..7) of the newest reconstructed value
  int16_t STEPSIZE;    // quantiser step in sample units, STEPMIN..STEPMAX
  int16_t STEPMAX;     // upper step limit for the current bits per sample
  int16_t LASTOUT;     // decoder's previous output sample (de-emphasis memory)
  int16_t LASTDQ;      // decoder's last quantised difference, sample units
  uint8_t SLENABLE;    // silence-marker recognition on (non-zero) or off
  uint8_t SLPENDING;   // a marker ended a code group; its count word is next
  SilenceCallbackFn SLCALLBACK;  // called with the run length of a silence record
  int16_t COMSAMPLE;   // encoder: the input sample being encoded
  int16_t COMPREV;     // encoder: previous input sample (pre-emphasis memory)
  int16_t COMPRED;     // encoder: high half of the prediction, sample units
  uint16_t COMCODE;    // encoder: the code chosen for the current sample
  SilenceHandlerFn silenceHandler;  // when set, called with silenceContext in place of SLCALLBACK
  void* silenceContext;             // the handler's context, passed back unchanged
};

// The lowest step, and the step after every reset.
inline constexpr int16_t STEPMIN = 31;
// Step limit by bits per sample; entries 0 and 1 are not valid settings.
inline constexpr int16_t STEPMAXTAB[5] = {0, 0, 21700, 15226, 11989};
// De-emphasis and pre-emphasis factor, 0.4 in Q15.
inline constexpr int16_t kEmphasis = 13107;

// Per-code step multipliers (Q13) and reconstruction levels (Q13 of the
// step), indexed by code. Codes below half the range are negative
// differences, largest magnitude first.
inline constexpr int16_t STEPTAB2[4] = {13107, 6554, 6554, 13107};
inline constexpr int16_t LEVELTAB2[4] = {-12370, -3709, 3709, 12370};
inline constexpr int16_t STEPTAB3[8] = {14336, 10240, 7373, 7373, 7373, 7373, 10240, 14336};
inline constexpr int16_t LEVELTAB3[8] = {-17629, -11010, -6193, -2008, 2008, 6193, 11010, 17629};
inline constexpr int16_t STEPTAB4[16] = {19661, 16384, 13107, 9830, 7373, 7373, 7373, 7373,
                                         7373,  7373,  7373,  7373, 9830, 13107, 16384, 19661};
// One pair is not symmetric: -13271 against +13255.
inline constexpr int16_t LEVELTAB4[16] = {-22389, -16949, -13271, -10289, -7720, -5381, -3179, -1052,
                                          1052,   3179,   5381,   7720,   10289, 13255, 16949, 22389};

// Encoder decision thresholds (Q13 of the step), ascending magnitudes.
inline constexpr int16_t THRESHTAB2[1] = {8041};
inline constexpr int16_t THRESHTAB3[3] = {4101, 8602, 14320};
inline constexpr int16_t THRESHTAB4[7] = {2115, 4280, 6550, 9003, 11772, 15106, 19670};

// Resets the adaptive state: history, ring position, step, de-emphasis
// memory, pending silence. Coefficients, step limit and callback stay.
void ResetAdaptation(CodecState& s);
// Prepares s for decoding. enable switches silence-marker recognition.
void PrepareDecoder(CodecState& s, int16_t enable, int16_t bitsPerSample, SilenceCallbackFn callback);
// Prepares s for encoding; the encoder's loop never recognises silence markers.
void PrepareEncoder(CodecState& s, int16_t bitsPerSample);
// Reports a recognised silence record of count samples to s's callback.
inline void ReportSilence(const CodecState& s, uint16_t count) {
  if (s.silenceHandler != nullptr) {
    s.silenceHandler(s.silenceContext, count);
  } else if (s.SLCALLBACK != nullptr) {
    s.SLCALLBACK(count);
  }
}

// The default silence callback: ignores the count.
void SLDUMMY(uint16_t count);
// The codec's version word: 0x151 for the long-filter variant of module D,
// 0x150 for the short one. The codec itself is the same in both.
inline constexpr uint16_t kVersionWordLongFilters = 0x151;
inline constexpr uint16_t kVersionWordShortFilters = 0x150;
