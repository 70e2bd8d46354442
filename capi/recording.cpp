// The C API of include/vctool/recording.h, libvctool-recording: each object
// one RecordingStage (recording/resamplingstage.h), the very code the
// program's recording source runs, over libsoxr linked in.
#include "vctool/recording.h"

#include <cstdlib>

#include "recording/resamplingstage.h"
#include "vctool/version.h"

namespace {

// The object's kind, checked by every call, so that another pointer handed
// in is refused; destroy clears it.
constexpr uint32_t kRecordingKind = 0x56435243;  // "CRCV"

// libsoxr, linked.
constexpr SoxrFunctions kSoxr = {soxr_io_spec, soxr_quality_spec, soxr_runtime_spec,
                                 soxr_create,  soxr_process,      soxr_delete};

}  // namespace

// No ownMemory flag as in the objects of capi/objects.h: vctool_recording_create is the one place
// that makes this object, with malloc, so destroy can always free it. The stage lies inside the
// object and shares its lifetime.
struct vctool_recording {
  uint32_t kind;
  RecordingStage stage;
};

namespace {

// The null test comes first because the second half reads through the pointer.
bool Is(const vctool_recording* recording) { return recording != nullptr && recording->kind == kRecordingKind; }

// Meant for a handle that Is has refused: given a good one it would still answer with the handle
// error.
vctool_recording_status HandleStatus(const vctool_recording* recording) {
  return recording == nullptr ? VCTOOL_RECORDING_ERROR_NULL : VCTOOL_RECORDING_ERROR_HANDLE;
}

// What every process call checks before it runs.
template <typename Sample>
vctool_recording_status Process(vctool_recording* recording, const Sample* frames, size_t frame_count,
                                size_t* frames_used, int16_t* samples, size_t sample_room, size_t* samples_written,
                                size_t (*run)(RecordingStage*, const Sample*, size_t, size_t*, int16_t*, size_t)) {
  // A refusal here or on the next line leaves both counts as the caller had them; they are zeroed
  // only once both pointers are known to be given.
  if (!Is(recording)) return HandleStatus(recording);
  if (frames_used == nullptr || samples_written == nullptr) return VCTOOL_RECORDING_ERROR_NULL;
  *frames_used = 0;
  *samples_written = 0;
  // Null buffers are allowed with a count of 0, so a call can pass no frames, or offer no room.
  // From here on a refusal leaves both counts at 0.
  if ((frames == nullptr && frame_count != 0) || (samples == nullptr && sample_room != 0)) {
    return VCTOOL_RECORDING_ERROR_NULL;
  }
  RecordingStage& stage = recording->stage;
  // An error stays with the stage: once it is set, each later process call stops here and the
  // resampler is not run again.
  if (stage.error != nullptr) return VCTOOL_RECORDING_ERROR_RESAMPLER;
  // After the end an empty block is still accepted, with both counts 0, so a loop that makes one
  // last empty call does not fail. Frames are refused, since the stage takes no more.
  if (stage.ended) return frame_count == 0 ? VCTOOL_RECORDING_OK : VCTOOL_RECORDING_ERROR_FINISHED;
  *samples_written = run(&stage, frames, frame_count, frames_used, samples, sample_room);
  // The error is looked at again because this run may have set it. The counts are filled in either
  // way, so they can be nonzero beside an error status.
  return stage.error != nullptr ? VCTOOL_RECORDING_ERROR_RESAMPLER : VCTOOL_RECORDING_OK;
}

}  // namespace

const char* vctool_recording_status_text(vctool_recording_status status) {
  switch (status) {
    case VCTOOL_RECORDING_OK: return "no error";
    case VCTOOL_RECORDING_ERROR_NULL: return "a handle or a pointer the call needs is null";
    case VCTOOL_RECORDING_ERROR_RATE: return "the sample rate must be 1000 to 1000000 Hz";
    case VCTOOL_RECORDING_ERROR_CHANNELS: return "the channel count must be 1 to 1024";
    case VCTOOL_RECORDING_ERROR_NO_MEMORY: return "out of memory";
    case VCTOOL_RECORDING_ERROR_RESAMPLER: return "the resampler (libsoxr) failed";
    case VCTOOL_RECORDING_ERROR_FINISHED: return "the stream is finished: it takes no more frames";
    case VCTOOL_RECORDING_ERROR_TOO_LARGE: return "the size is too large for the result";
    case VCTOOL_RECORDING_ERROR_HANDLE: return "the handle is not a recording stream";
  }
  return "unknown status";
}

const char* vctool_recording_version(void) { return VCTOOL_VERSION_STRING; }

vctool_recording_status vctool_recording_create(long rate, int channels, vctool_recording** recording) {
  if (recording == nullptr) return VCTOOL_RECORDING_ERROR_NULL;
  *recording = nullptr;
  // The range is checked while rate is still a long, which makes the narrowing to int further down
  // lossless.
  if (rate < kLowestRecordingRate || rate > kHighestRecordingRate) return VCTOOL_RECORDING_ERROR_RATE;
  if (channels < 1 || channels > kMostRecordingChannels) return VCTOOL_RECORDING_ERROR_CHANNELS;
  // malloc runs no constructor, so nothing in the object has a value until OpenRecordingStage and
  // the line that sets kind have run.
  auto* r = static_cast<vctool_recording*>(std::malloc(sizeof(vctool_recording)));
  if (r == nullptr) return VCTOOL_RECORDING_ERROR_NO_MEMORY;
  const char* failure = nullptr;
  // The stage reports two sorts of failure: a text in failure means the resampler refused, and
  // failure left null means memory ran out. That is why failure must start as null.
  if (!OpenRecordingStage(&r->stage, &kSoxr, static_cast<int>(rate), channels, &failure)) {
    std::free(r);
    return failure != nullptr ? VCTOOL_RECORDING_ERROR_RESAMPLER : VCTOOL_RECORDING_ERROR_NO_MEMORY;
  }
  // Set last, so that only an object whose stage opened can pass Is.
  r->kind = kRecordingKind;
  *recording = r;
  return VCTOOL_RECORDING_OK;
}

void vctool_recording_destroy(vctool_recording* recording) {
  // Null and handles of another kind are ignored, as there is no status to return.
  if (!Is(recording)) return;
  // The stage must be closed before the free below, because it lies in the memory being freed.
  CloseRecordingStage(&recording->stage);
  recording->kind = 0;
  std::free(recording);
}

vctool_recording_status vctool_recording_process_float(vctool_recording* recording, const float* frames,
                                                       size_t frame_count, size_t* frames_used, int16_t* samples,
                                                       size_t sample_room, size_t* samples_written) {
  // The run function fixes how the samples are read: this one takes float frames, its Int16
  // counterpart takes int16_t. All checks are shared in Process.
  return Process(recording, frames, frame_count, frames_used, samples, sample_room, samples_written,
                 RunRecordingStage);
}

vctool_recording_status vctool_recording_process_int16(vctool_recording* recording, const int16_t* frames,
                                                       size_t frame_count, size_t* frames_used, int16_t* samples,
                                                       size_t sample_room, size_t* samples_written) {
  return Process(recording, frames, frame_count, frames_used, samples, sample_room, samples_written,
                 RunRecordingStageInt16);
}

vctool_recording_status vctool_recording_finish(vctool_recording* recording, int16_t* samples, size_t sample_room,
                                                size_t* samples_written) {
  if (!Is(recording)) return HandleStatus(recording);
  // Unlike Process, nothing here tests for an earlier error or an earlier finish; both are left to
  // FinishRecordingStage.
  if (samples_written == nullptr || (samples == nullptr && sample_room != 0)) return VCTOOL_RECORDING_ERROR_NULL;
  *samples_written = FinishRecordingStage(&recording->stage, samples, sample_room);
  return recording->stage.error != nullptr ? VCTOOL_RECORDING_ERROR_RESAMPLER : VCTOOL_RECORDING_OK;
}

vctool_recording_status vctool_recording_output_room(const vctool_recording* recording, size_t frame_count,
                                                     size_t* sample_room) {
  // Tested before the handle, so that the room can be set to 0 even when the handle is refused.
  if (sample_room == nullptr) return VCTOOL_RECORDING_ERROR_NULL;
  *sample_room = 0;
  if (!Is(recording)) return HandleStatus(recording);
  uint64_t room = 0;
  // The room is counted in 64 bits and can exceed what a size_t holds in bytes. With a 32-bit
  // size_t the limit is 4294967295 / 2 = 2147483647 samples; one more would need 4294967296 bytes,
  // which wraps to 0.
  if (!RecordingStageRoom(recording->stage, frame_count, &room) || room > SIZE_MAX / sizeof(int16_t)) {
    return VCTOOL_RECORDING_ERROR_TOO_LARGE;
  }
  *sample_room = static_cast<size_t>(room);
  return VCTOOL_RECORDING_OK;
}

uint64_t vctool_recording_clipped(const vctool_recording* recording) {
  // A refused handle also gives 0, so 0 alone does not prove that nothing was clipped.
  return Is(recording) ? recording->stage.clipped : 0;
}

uint64_t vctool_recording_nan_samples(const vctool_recording* recording) {
  return Is(recording) ? recording->stage.nonFinite.nan : 0;
}

uint64_t vctool_recording_infinite_samples(const vctool_recording* recording) {
  return Is(recording) ? recording->stage.nonFinite.infinite : 0;
}
