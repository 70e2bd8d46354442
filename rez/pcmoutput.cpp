/*
 * Writes decoded samples by one of two routes, chosen in Open: WAV and raw bytes go straight to
 * the AtomicOutput, other formats through libsndfile on its descriptor. A non-null file_ marks the
 * second route for Write and Finish. The calls run Open, any number of Writes, then Finish.
 */
#include "rez/pcmoutput.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <vector>

#include "recording/audiolibraries.h"
#include "rez/rezfile.h"

namespace rez {

namespace {

// The containers by name: wav (written here, as the classic tool writes
// it) and raw (bare samples), the others through libsndfile.
struct Container {
  const char* name;
  int sndfileFormat;  // 0: not libsndfile's
};
constexpr Container kContainers[] = {
    {"wav", 0},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    {"aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
    {"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16},
    {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    {"raw", 0},
};

int SndfileFormat(const std::string& format) {
  // An unknown name gives 0, which sf_format_check turns down in Open.
  for (const Container& c : kContainers) {
    if (format == c.name) return c.sndfileFormat;
  }
  return 0;
}

}  // namespace

const std::vector<std::string>& DecoderFormats() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const Container& c : kContainers) names.emplace_back(c.name);
    return names;
  }();
  return kNames;
}

PcmOutput::~PcmOutput() {
  // Reached with an open file only when Finish did not run, since Finish clears the pointer.
  if (file_ != nullptr) sf_close(file_);
}

bool PcmOutput::Fail(const std::string& why) {
  error_ = why;
  return false;
}

bool PcmOutput::Open(AtomicOutput& out, const std::string& format, int rate) {
  // Only the address is kept, so the AtomicOutput must outlive the last Write and Finish.
  out_ = &out;
  rate_ = rate;
  if (format == "wav" || format == "raw") {
    ownWav_ = format == "wav";
    raw_ = format == "raw";
    if (!ownWav_) return true;
    std::vector<uint8_t> header;
    // A header for zero data bytes holds the place until Finish knows the size, and an impossible
    // rate fails before any sample is written.
    if (!PcmWavHeader(static_cast<uint32_t>(rate), 0, &header)) {
      return Fail("no WAV file holds " + std::to_string(rate) + " Hz");
    }
    return out.Write(header.data(), header.size()) || Fail(out.Error());
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SndfileFormat(format);
  if (!sf_format_check(&info)) return Fail("libsndfile cannot write " + format + " at " + std::to_string(rate) + " Hz");
  std::string why;
  const AudioLibraries* audio = LoadAudioLibraries(&why);
  if (audio == nullptr) return Fail(why);
  file_ = OpenSoundFile(*audio, out.Handle(), SFM_WRITE, &info, &why);
  if (file_ == nullptr) return Fail("libsndfile: " + why);
  return true;
}

bool PcmOutput::Write(const int16_t* samples, size_t count) {
  if (count == 0) return true;
  if (file_ != nullptr) {
    const sf_count_t n = sf_writef_short(file_, samples, static_cast<sf_count_t>(count));
    if (n != static_cast<sf_count_t>(count)) return Fail(std::string("cannot write: ") + sf_strerror(file_));
    return true;
  }
  std::vector<uint8_t> bytes(count * 2);
  for (size_t i = 0; i < count; ++i) {
    // Low byte first on any host, as WAV requires: -2 is 0xfffe and is stored as fe ff.
    const auto v = static_cast<uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<uint8_t>(v & 0xff);
    bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  if (!out_->Write(bytes.data(), bytes.size())) return Fail(out_->Error());
  // Counted only after a successful write, because Finish puts this total in the header.
  dataBytes_ += bytes.size();
  return true;
}

bool PcmOutput::Finish() {
  if (file_ != nullptr) {
    sf_write_sync(file_);
    const int failed = sf_error(file_);
    // The message is copied while the handle is still open; sf_close frees it.
    const std::string why = failed ? sf_strerror(file_) : "";
    // The close of libsndfile's own descriptor is where a file system that
    // reports a write late (over NFS, say) reports it.
    const int closed = sf_close(file_);
    // Cleared before the failure returns, so the destructor cannot close it again.
    file_ = nullptr;
    if (failed) return Fail("cannot write: " + why);
    if (closed != 0) return Fail(std::string("cannot write: ") + sf_error_number(closed));
    struct stat st {};
    // This size covers the whole container, headers included, and Bytes adds nothing to it.
    if (::fstat(out_->Handle(), &st) == 0) dataBytes_ = static_cast<uint64_t>(st.st_size);
    return true;
  }
  if (!ownWav_) return true;
  std::vector<uint8_t> header;
  if (!PcmWavHeader(static_cast<uint32_t>(rate_), dataBytes_, &header)) {
    return Fail("the output would pass the 4 GiB a WAV file holds");
  }
  // Overwrites the placeholder in place, leaving the samples after it untouched.
  return out_->WriteAt(0, header.data(), header.size()) || Fail(out_->Error());
}

// For WAV, 7200 samples give 14400 + 44 = 14444. On the libsndfile route it is 0 until Finish.
uint64_t PcmOutput::Bytes() const { return dataBytes_ + (ownWav_ ? kWavHeaderBytes : 0); }

}  // namespace rez
