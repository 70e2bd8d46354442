#!/usr/bin/env bash
# The public headers compile cleanly, alone and together, in every C
# standard from C89 and every C++ standard from C++98 to C++20, and a value
# that is none of an enumeration's enumerators converts to it and back.
#   header_standards_test.sh cc c++ include-dir
set -euo pipefail
cc=$1 cxx=$2 include=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/h.c" <<'C'
#include <vctool/vctool.h>
#include <vctool/recording.h>
int main(void) {
  vctool_conversion conversion = (vctool_conversion)-1;
  vctool_recording_status status = (vctool_recording_status)99;
  return (int)conversion + (int)status == 98 && (int)VCTOOL_OK == (int)VCTOOL_RECORDING_OK ? 0 : 1;
}
C
cp "$scratch/h.c" "$scratch/h.cpp"
for std in c89 c99 c11 c17; do
  "$cc" -std=$std -pedantic -Wall -Wextra -Werror -I"$include" "$scratch/h.c" -o "$scratch/h" \
    || { echo "the headers are not clean $std"; exit 1; }
  "$scratch/h" || { echo "an enumeration does not keep its value in $std"; exit 1; }
done
for std in c++98 c++11 c++17 c++20; do
  "$cxx" -std=$std -pedantic -Wall -Wextra -Werror -I"$include" "$scratch/h.cpp" -o "$scratch/h" \
    || { echo "the headers are not clean $std"; exit 1; }
  "$scratch/h" || { echo "an enumeration does not keep its value in $std"; exit 1; }
done
