#include "recording/resamplingstage.h"

#include <cstdlib>

namespace {

// Frames mixed at a time. The block of interleaved frames is capped in
// samples, so a recording with many channels mixes fewer frames at a time.
constexpr size_t kBlockFrames = 4096;
constexpr size_t kBlockSamples = 16384;

// The stage's one allocation: count floats, or null.
float* AllocateFloats(size_t count) { return static_cast<float*>(std::malloc(count * sizeof(float))); }

size_t Smaller(size_t a, size_t b) { return a < b ? a : b; }

// n frames into stage->mono, made finite and mixed. 16-bit samples come in
// as libsndfile gives them as floats, and need no making finite.
void Load(RecordingStage* stage, const float* frames, size_t n) {
  const size_t samples = n * stage->channels;
  float* target = stage->channels == 1 ? stage->mono : stage->frames;
  for (size_t i = 0; i < samples; ++i) target[i] = frames[i];
  MakeFinite(target, samples, &stage->nonFinite);
  if (stage->channels > 1) MixToMono(stage->frames, n, stage->channels, stage->mono);
}

void Load(RecordingStage* stage, const int16_t* frames, size_t n) {
  const size_t samples = n * stage->channels;
  float* target = stage->channels == 1 ? stage->mono : stage->frames;
  for (size_t i = 0; i < samples; ++i) target[i] = static_cast<float>(frames[i]) * (1.0f / 32768.0f);
  if (stage->channels > 1) MixToMono(stage->frames, n, stage->channels, stage->mono);
}

// Passes the mixed frames waiting in stage->mono on, or, once flushing, the
// resampler's tail, into up to room samples; returns how many.
size_t Drain(RecordingStage* stage, int16_t* out, size_t room) {
  size_t written = 0;
  if (stage->resampler == nullptr) {
    written = Smaller(stage->monoCount - stage->monoUsed, room);
    stage->clipped += ConvertToPcm16(stage->mono + stage->monoUsed, written, out);
    stage->monoUsed += written;
  }
  while (stage->resampler != nullptr && written < room) {
    const bool pending = stage->monoUsed < stage->monoCount;
    if (!pending && !stage->flushing) break;
    size_t taken = 0;
    size_t got = 0;
    // A null input asks libsoxr for its tail.
    const soxr_error_t failure = stage->soxr->soxr_process(
        stage->resampler, pending ? stage->mono + stage->monoUsed : nullptr,
        pending ? stage->monoCount - stage->monoUsed : 0, &taken, stage->resampled,
        Smaller(room - written, stage->blockFrames), &got);
    if (failure != nullptr) {
      stage->error = failure;
      break;
    }
    stage->monoUsed += taken;
    stage->clipped += ConvertToPcm16(stage->resampled, got, out + written);
    written += got;
    if (got == 0 && !pending) break;  // the tail is out
    if (got == 0 && taken == 0) {
      // Never seen; a stage that stood still here would hold its caller in
      // a loop for ever.
      stage->error = "libsoxr took no input and gave no output";
      break;
    }
  }
  stage->samplesOut += written;
  return written;
}

template <typename Sample>
size_t Run(RecordingStage* stage, const Sample* frames, size_t count, size_t* used, int16_t* out, size_t room) {
  size_t taken = 0;
  size_t written = 0;
  while (stage->error == nullptr && !stage->ended) {
    if (stage->monoUsed == stage->monoCount) {
      if (taken == count) break;
      const size_t n = Smaller(count - taken, stage->blockFrames);
      Load(stage, frames + taken * stage->channels, n);
      stage->monoUsed = 0;
      stage->monoCount = n;
      stage->framesIn += n;
      taken += n;
    }
    if (written == room) break;
    written += Drain(stage, out + written, room - written);
  }
  if (used != nullptr) *used = taken;
  return written;
}

}  // namespace

soxr_t CreateResampler(const SoxrFunctions& soxr, double inputRate, double outputRate, const char** error) {
  const soxr_io_spec_t io = soxr.soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr.soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t runtime = soxr.soxr_runtime_spec(1);  // one thread, like the rest of the tool
  soxr_error_t failure = nullptr;
  soxr_t resampler = soxr.soxr_create(inputRate, outputRate, 1, &failure, &io, &quality, &runtime);
  if (resampler == nullptr || failure != nullptr) {
    *error = soxr_strerror(failure);
    soxr.soxr_delete(resampler);
    return nullptr;
  }
  return resampler;
}

bool OpenRecordingStage(RecordingStage* stage, const SoxrFunctions* soxr, int rate, int channels,
                        const char** error) {
  *stage = RecordingStage{};
  *error = nullptr;
  stage->soxr = soxr;
  stage->rate = rate;
  stage->channels = static_cast<size_t>(channels);
  stage->blockFrames = Smaller(kBlockFrames, kBlockSamples / stage->channels);
  if (stage->blockFrames == 0) stage->blockFrames = 1;
  stage->mono = AllocateFloats(stage->blockFrames);
  if (channels > 1) stage->frames = AllocateFloats(stage->blockFrames * stage->channels);
  if (rate != kRecordingTargetRate) stage->resampled = AllocateFloats(stage->blockFrames);
  bool ok = stage->mono != nullptr && (channels == 1 || stage->frames != nullptr) &&
            (rate == kRecordingTargetRate || stage->resampled != nullptr);
  if (ok && rate != kRecordingTargetRate) {
    stage->resampler = CreateResampler(*soxr, rate, kRecordingTargetRate, error);
    ok = stage->resampler != nullptr;
  }
  if (!ok) CloseRecordingStage(stage);
  return ok;
}

void CloseRecordingStage(RecordingStage* stage) {
  if (stage->resampler != nullptr) stage->soxr->soxr_delete(stage->resampler);
  std::free(stage->mono);
  std::free(stage->frames);
  std::free(stage->resampled);
  *stage = RecordingStage{};
}

size_t RunRecordingStage(RecordingStage* stage, const float* frames, size_t count, size_t* used, int16_t* out,
                         size_t room) {
  return Run(stage, frames, count, used, out, room);
}

size_t RunRecordingStageInt16(RecordingStage* stage, const int16_t* frames, size_t count, size_t* used,
                              int16_t* out, size_t room) {
  return Run(stage, frames, count, used, out, room);
}

size_t FinishRecordingStage(RecordingStage* stage, int16_t* out, size_t room) {
  stage->ended = true;
  if (stage->error != nullptr) return 0;
  size_t written = Drain(stage, out, room);
  if (stage->error == nullptr && stage->monoUsed == stage->monoCount && stage->resampler != nullptr &&
      !stage->flushing) {
    stage->flushing = true;
    written += Drain(stage, out + written, room - written);
  }
  return written;
}

bool RecordingStageRoom(const RecordingStage& stage, uint64_t count, uint64_t* room) {
  *room = 0;
  if (count > UINT64_MAX - stage.framesIn) return false;
  const uint64_t frames = stage.framesIn + count;
  if (frames > UINT64_MAX / kRecordingTargetRate) return false;
  // Without the resampler every frame gives one sample. libsoxr gives the
  // stream's length in 7200 Hz samples, rounded, and never runs ahead of
  // its input; one more for the rounding and one for good measure.
  const uint64_t most = stage.resampler == nullptr
                            ? frames
                            : frames * kRecordingTargetRate / static_cast<uint64_t>(stage.rate) + 2;
  *room = most > stage.samplesOut ? most - stage.samplesOut : 0;
  return true;
}
