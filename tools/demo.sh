#!/usr/bin/env bash
# Builds vctool and runs the round trip on the bundled speech recording:
# 22050 Hz WAV -> 7200 Hz WAV -> REZ RIFF at 3 bits -> WAV at 22050 Hz.
# The files land in ./out of the checkout. Installs first what building
# needs and the machine lacks; the build (without the tests) is build-demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh" build
cmake -S "$root" -B "$root/build-demo" -DCMAKE_BUILD_TYPE=Release -DVCTOOL_TESTS=OFF >/dev/null
cmake --build "$root/build-demo" -j"$(nproc)" --target vctool vctool-short >/dev/null
vc="$root/build-demo/vctool"
mkdir -p "$root/out"
cd "$root/out"
rm -f speech7200.wav speech.dat speech-decoded.wav

echo "=== 1. Decimate the 22050 Hz recording to 7200 Hz"
"$vc" -v1 -s"$root/data/speech22050.wav" -dspeech7200 -r
echo "=== 2. Compress the 7200 Hz WAV into a REZ RIFF file at 3 bits per sample"
"$vc" -c -sspeech7200.wav -dspeech -r
echo "=== 3. Decompress the REZ RIFF file back to a 22050 Hz WAV"
"$vc" -sspeech.dat -dspeech-decoded -r -i4
echo "=== Done: $(pwd)"
ls -l speech7200.wav speech.dat speech-decoded.wav
