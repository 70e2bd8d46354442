// The one updating progress line on a terminal: files done and total, audio
// done, speed as a multiple of real time, and time left, estimated from the
// share of the inputs' bytes done. Jobs advance the meter as they go, from
// any thread; only the thread that prints draws the line.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace rez {

class ProgressMeter {
 public:
  // Audio processed (in ms) and the part of an input's size it stands for.
  void Advance(uint64_t audioMs, uint64_t inputBytes) {
    audioMs_.fetch_add(audioMs, std::memory_order_relaxed);
    inputBytes_.fetch_add(inputBytes, std::memory_order_relaxed);
  }
  uint64_t AudioMs() const { return audioMs_.load(std::memory_order_relaxed); }
  uint64_t InputBytes() const { return inputBytes_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> audioMs_{0};
  std::atomic<uint64_t> inputBytes_{0};
};

class ProgressLine {
 public:
  // Draws on stream (a terminal) when enabled; otherwise every call is a no-op.
  ProgressLine(FILE* stream, bool enabled, std::string program, size_t totalFiles, uint64_t totalBytes)
      : stream_(stream), enabled_(enabled), program_(std::move(program)), totalFiles_(totalFiles),
        totalBytes_(totalBytes) {}
  // Redraws the line.
  void Draw(size_t filesDone, const ProgressMeter& meter, double elapsedSeconds);
  // Erases the line, so that another line can be printed in its place.
  void Clear();

  // The text of the line, without the terminal's control characters.
  static std::string Text(const std::string& program, size_t filesDone, size_t totalFiles, double audioSeconds,
                          uint64_t bytesDone, uint64_t totalBytes, double elapsedSeconds);

 private:
  FILE* stream_;
  bool enabled_;
  std::string program_;
  size_t totalFiles_;
  uint64_t totalBytes_;
  bool shown_ = false;
};

}  // namespace rez
