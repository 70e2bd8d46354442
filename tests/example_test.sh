#!/usr/bin/env bash
# The example program decodes what vctool compresses exactly as vctool
# decompresses it.
set -euo pipefail
vctool=$1
example=$2
speech=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# The bundled speech at 22050 Hz, lowered to 7200 Hz, as raw samples.
tail -c +45 "$speech" > speech.raw
"$vctool" -v1 -sspeech.raw -dspeech7200.raw >/dev/null
for bits in 2 3 4; do
  "$vctool" -c "-$bits" -sspeech7200.raw -dspeech.rez >/dev/null
  "$vctool" "-$bits" -sspeech.rez -dexpected.raw >/dev/null
  "$example" "$bits" speech.rez got.raw
  cmp expected.raw got.raw
  [ -s got.raw ]
done
echo "example decodes as vctool does: ok"
