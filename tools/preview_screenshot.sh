#!/usr/bin/env bash
# Draws docs/preview.png: the preview page of the bundled recording as
# headless Chromium shows it, cut below its last line and kept to 256 colours.
#
#     tools/preview_screenshot.sh BUILD-FOLDER MODULE-FOLDER
#
# BUILD-FOLDER holds vctool, MODULE-FOLDER the vctool Python module.
# Documentation only: not part of the test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
module=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PYTHONPATH=$module /usr/bin/python3 -m vctool.preview "$root/data/speech22050.wav" \
  --vctool "$build/vctool" -o "$work/page" >/dev/null
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
"${VCTOOL_CHROMIUM:-chromium}" --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$work/profile" --hide-scrollbars \
  --window-size=1080,3000 --virtual-time-budget=10000 --screenshot="$work/shot.png" "file://$work/page/index.html" \
  2>/dev/null
/usr/bin/python3 - "$work/shot.png" "$root/docs/preview.png" <<'PY'
import sys
import numpy as np
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
inked = np.where((np.asarray(image) < 250).any(axis=(1, 2)))[0]
image = image.crop((0, 0, image.width, min(image.height, inked.max() + 30)))
image.quantize(256, method=Image.Quantize.FASTOCTREE).save(sys.argv[2], optimize=True)
PY
echo "wrote docs/preview.png"
