/*
 * Feeds a compression from a decoded recording and reports what became of its samples. Open does
 * the real opening, so an object exists only with a live recording behind it; ReadSource then
 * hands out its samples as bytes until the end or a failure. CloseSource saves the totals before
 * it lets the recording go, which is why PlayTimeMs and ReportClipping can be asked before or
 * after the close.
 */
#include "driver/anysource.h"

#include <cstdio>

#include "driver/report.h"
#include "driver/transforms.h"

namespace {

// Expects zero or more. The three-digit padding keeps the fraction right: 83456 gives "83.456 s",
// and 5 gives "0.005 s" rather than "0.5 s".
std::string Seconds(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld s", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
  return text;
}

std::string Channels(int channels) { return channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + " channels"; }

}  // namespace

std::unique_ptr<AnySource> AnySource::Open(const std::string& name) {
  RecordingError error;
  std::unique_ptr<RecordingSource> recording = RecordingSource::Open(name, &error);
  if (!recording) {
    // The system's error number is tested first, so a file that cannot be opened gets the same
    // line as for any other source; the last branch takes whatever the flags do not mark.
    if (error.systemError != 0) {
      ReportError(site::kSourceOpen, error.systemError);
    } else if (error.librariesMissing) {
      ReportError(site::kAnySourceLibraries, 0, error.message);
    } else if (error.rateRefused) {
      ReportError(site::kAnySourceRate, 0, error.message);
    } else {
      ReportError(site::kAnySourceOpen, 0, error.message);
    }
    return nullptr;
  }
  const RecordingFacts& facts = recording->Facts();
  std::string note = "'" + name + "' is " + facts.format + ", " + facts.encoding + ", " + Channels(facts.channels) +
                     ", " + std::to_string(facts.rate) + " Hz";
  // A recording without a known duration is noted without one.
  if (const std::optional<int64_t> ms = facts.DurationMs()) note += ", " + Seconds(*ms);
  if (facts.channels > 1 && recording->Resampled()) {
    note += ": mixed to mono and resampled to 7200 Hz";
  } else if (facts.channels > 1) {
    note += ": mixed to mono";
  } else if (recording->Resampled()) {
    note += ": resampled to 7200 Hz";
  } else {
    note += ": read at its own rate";
  }
  Note(note);
  // The constructor is private, out of reach of std::make_unique, hence the plain new.
  std::unique_ptr<AnySource> source(new AnySource);
  source->name_ = name;
  source->standardInput_ = IsStandardInput(name);
  source->recording_ = std::move(recording);
  return source;
}

ReadResult AnySource::ReadSource(void* buffer, size_t count) {
  if (!recording_) return {};
  auto* samples = static_cast<int16_t*>(buffer);
  // count is in bytes and Read takes samples: 4096 bytes ask for 2048 samples, and the return
  // turns samples back into bytes.
  const size_t n = recording_->Read(samples, count / 2);
  // The error is looked at only when nothing was read, so samples that came before it are still
  // delivered and the next call reports it.
  if (n == 0 && !recording_->ReadError().empty()) {
    ReportError(site::kSourceRead, 0, recording_->ReadError());
    return {0, true};
  }
  if (n == 0) {
    // An end before the stated length counts as a failure, so that a cut recording does not pass
    // for a whole one.
    if (const std::string shortEnd = recording_->ShortEnd(); !shortEnd.empty()) {
      ReportError(site::kAnySourceShort, 0, shortEnd);
      return {0, true};
    }
  }
  // ReadWords undoes this order on its side, so both must stay in step. Its 16-bit count also
  // keeps n within the cast.
  WordsToFileOrder(samples, static_cast<uint16_t>(n));
  return {n * 2, false};
}

int AnySource::CloseSource() {
  if (!recording_) return 0;
  // These must be copied before the reset below destroys their owner. A second close returns early
  // and leaves them alone.
  durationMs_ = recording_->DurationMs();
  clipped_ = recording_->ClippedSamples();
  nan_ = recording_->NanSamples();
  infinite_ = recording_->InfiniteSamples();
  recording_.reset();
  return 0;
}

std::optional<int64_t> AnySource::PlayTimeMs() const { return recording_ ? recording_->DurationMs() : durationMs_; }

void AnySource::ReportClipping() const {
  const uint64_t nan = recording_ ? recording_->NanSamples() : nan_;
  const uint64_t infinite = recording_ ? recording_->InfiniteSamples() : infinite_;
  if (nan != 0) {
    Warn(std::to_string(nan) + (nan == 1 ? " sample" : " samples") + " of '" + name_ + "' " +
         (nan == 1 ? "was" : "were") + " not a number (NaN) and " + (nan == 1 ? "was" : "were") + " taken as 0");
  }
  if (infinite != 0) {
    Warn(std::to_string(infinite) + (infinite == 1 ? " sample" : " samples") + " of '" + name_ + "' " +
         (infinite == 1 ? "was" : "were") + " infinite and " + (infinite == 1 ? "was" : "were") +
         " clipped to full scale");
  }
  const uint64_t clipped = recording_ ? recording_->ClippedSamples() : clipped_;
  if (clipped == 0) return;
  Warn(std::to_string(clipped) + (clipped == 1 ? " sample" : " samples") + " of '" + name_ +
       "' lay past full scale after mixing and resampling and " + (clipped == 1 ? "was" : "were") + " clipped");
}
