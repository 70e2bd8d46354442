#!/usr/bin/env bash
# The shared library exports exactly the symbols that the symbols file of its
# Debian package lists, so that a call added to the C API is added there too,
# with the version that brings it.
#   symbols_test.sh libvctool.so packaging/libvctool.symbols
set -euo pipefail
library=$1
symbols=$2
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | LC_ALL=C sort)
listed=$(sed -n 's/^ \([^@ ]*\)@Base .*/\1/p' "$symbols" | LC_ALL=C sort)
if [ "$exported" != "$listed" ]; then
  echo "the library's exports and $symbols differ (< exported, > listed):"
  diff <(echo "$exported") <(echo "$listed") || true
  exit 1
fi
# Every line names the version that brought the symbol.
bad=$(grep '^ ' "$symbols" | grep -vE '^ [a-z_0-9]+@Base [0-9]+(\.[0-9]+)+$' || true)
[ -z "$bad" ] || { echo "malformed lines in $symbols: $bad"; exit 1; }
echo "$(wc -l <<<"$exported") exported symbols, all in $(basename "$symbols"): ok"
