#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there, then
# renders the manual page.
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/vctool bin/vctool-short share/man/man1/vctool.1 share/man/man1/vctool-short.1; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
usage=$("$prefix/bin/vctool" '?' || true)
grep -q "Usage <Source File>" <<<"$usage" || { echo "installed vctool does not run"; exit 1; }
page=$(MANWIDTH=80 man -l "$source/docs/vctool.1" 2>&1)
for section in NAME SYNOPSIS OPTIONS "FILE FORMS" DIAGNOSTICS "EXIT STATUS" EXAMPLES; do
  grep -q "^$section" <<<"$page" || { echo "manual page lacks $section"; exit 1; }
done
# The preview page maker: the program, its modules and its manual page. With
# the Python module installed too, the installed program runs as it stands.
for f in bin/vctool-preview share/vctool-preview/page.py share/man/man1/vctool-preview.1; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
"$prefix/bin/vctool-preview" --help | grep -q "usage: vctool-preview" || { echo "installed vctool-preview does not run"; exit 1; }
if compgen -G "$prefix/lib/python3/dist-packages/vctool*.so" >/dev/null; then
  (cd "$prefix" && env -u PYTHONPATH -u VCTOOL_BIN PATH=/usr/bin:/bin "$prefix/bin/vctool-preview" "$source/data/speech22050.wav" -o preview >/dev/null) \
    && [ -s "$prefix/preview/index.html" ] || { echo "installed vctool-preview makes no page"; exit 1; }
fi
page=$(MANWIDTH=80 man -l "$source/docs/vctool-preview.1" 2>&1)
for section in NAME SYNOPSIS OPTIONS "THE FOLDER" DIAGNOSTICS "EXIT STATUS"; do
  grep -q "^$section" <<<"$page" || { echo "vctool-preview's manual page lacks $section"; exit 1; }
done
echo "install and manual page: ok"
