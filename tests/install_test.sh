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
grep -q "Usage <Destination File> <Source File>" <<<"$usage" || { echo "installed vctool does not run"; exit 1; }
page=$(MANWIDTH=80 man -l "$source/docs/vctool.1" 2>&1)
for section in NAME SYNOPSIS OPTIONS "LONG OPTIONS" "FILE FORMS" DIAGNOSTICS "EXIT STATUS" EXAMPLES; do
  grep -q "^$section" <<<"$page" || { echo "manual page lacks $section"; exit 1; }
done
echo "install and manual page: ok"
