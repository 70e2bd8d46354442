#!/usr/bin/env bash
# rezenc and rezdec on eight jobs over a dozen short recordings: every file
# written, and the same bytes as on one job. Run under ThreadSanitizer, a
# race between the workers and the delivering thread fails the run.
# Usage: rez_jobs_test.sh REZENC REZDEC SPEECH_WAV
set -euo pipefail
rezenc=$1
rezdec=$2
speech=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/one" "$work/eight"
names=()
for i in $(seq -w 1 12); do
  cp "$speech" "$work/one/p$i.wav"
  cp "$speech" "$work/eight/p$i.wav"
  names+=("p$i.wav")
done
(cd "$work/one" && "$rezenc" -q -j 1 "${names[@]}")
(cd "$work/eight" && "$rezenc" -q -j 8 "${names[@]}")
dats=("${names[@]/%.wav/.dat}")
rm "$work"/one/*.wav "$work"/eight/*.wav
(cd "$work/one" && "$rezdec" -q -j 1 "${dats[@]}")
(cd "$work/eight" && "$rezdec" -q -j 8 "${dats[@]}")
for name in "${names[@]}"; do
  stem=${name%.wav}
  for made in "$stem.dat" "$stem.wav"; do
    [ -s "$work/eight/$made" ] || { echo "no $made from eight jobs"; exit 1; }
    cmp "$work/one/$made" "$work/eight/$made"
  done
done
echo "12 recordings encoded and decoded on eight jobs"
