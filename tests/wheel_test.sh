#!/usr/bin/env bash
# Builds the Python package's wheel from the tree offline, as pyproject.toml
# says, installs it into a fresh virtual environment that sees the system's
# numpy, and uses it there: its version through importlib.metadata, its
# stubs, a stream of words.
#   wheel_test.sh source [python]
set -euo pipefail
source=$(cd "$1" && pwd)
python=${2:-/usr/bin/python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "wheel: $*" >&2; exit 1; }

echo "=== pip wheel --no-build-isolation --no-deps ."
(cd "$source" && PIP_NO_INDEX=1 "$python" -m pip wheel --no-build-isolation --no-deps -w "$work/dist" . >"$work/build.log" 2>&1) \
  || { tail -30 "$work/build.log"; fail "the wheel does not build"; }
wheel=$(ls "$work"/dist/vctool-*.whl) || fail "no wheel in $work/dist"
echo "    $(basename "$wheel")"
"$python" - "$wheel" <<'PY' || fail "the wheel lacks its stubs or its marker"
import sys, zipfile
names = set(zipfile.ZipFile(sys.argv[1]).namelist())
sys.exit(not {"vctool/__init__.py", "vctool/py.typed", "vctool/_vctool.pyi", "vctool/preview/program.py"} <= names)
PY

echo "=== Into a fresh venv (--system-site-packages, for numpy)"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-index --no-deps "$wheel" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "the wheel does not install"; }
tail -1 "$work/install.log"
version=$(sed -n 's/^project(vctool VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
(cd "$work" && "$work/venv/bin/python" - "$work/venv" "$version" <<'PY')
import importlib.metadata
import os
import sys

import numpy as np

import vctool

venv, version = sys.argv[1:]
assert os.path.realpath(vctool.__file__).startswith(os.path.realpath(venv)), vctool.__file__
assert importlib.metadata.version("vctool") == version == vctool.__version__, importlib.metadata.version("vctool")
words = vctool.encode(np.zeros(16, np.int16), 3)
assert [hex(w) for w in words] == ["0x3924", "0x1c8e", "0x91c7"], words
assert len(vctool.decode(words, 3)) == 16
print("    imported from the venv: vctool", importlib.metadata.version("vctool"), "encodes")
PY
# The preview's console script.
(cd "$work" && env -u PYTHONPATH "$work/venv/bin/vctool-preview" --help) | grep -q "^usage: vctool-preview" \
  || fail "the venv's vctool-preview does not run"
echo "    and its vctool-preview runs"
echo "=== The wheel builds, installs and imports"
