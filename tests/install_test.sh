#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: the
# programs, the library with its header and pkg-config file, the Python
# module, the manual pages, the bash completion. A C program then builds against the installed
# library through pkg-config, shared and static, and runs.
#   install_test.sh build source python(0|1) [compiler flags of the build...]
set -euo pipefail
build=$1
source=$2
python=$3
shift 3
flags=("$@")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(cd "$prefix" && dirname "$(find . -name libvctool.so.0 | head -1)")
for f in bin/vctool bin/vctool-short share/man/man1/vctool.1.gz share/man/man1/vctool-short.1.gz share/man/man3/vctool.3.gz \
         bin/rezenc bin/rezdec share/man/man1/rezenc.1.gz share/man/man1/rezdec.1.gz \
         share/bash-completion/completions/rezenc share/bash-completion/completions/rezdec \
         share/bash-completion/completions/vctool share/bash-completion/completions/vctool-short \
         include/vctool/vctool.h "$libdir/libvctool.so" "$libdir/libvctool.so.0" "$libdir/libvctool.a" \
         "$libdir/pkgconfig/vctool.pc"; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
usage=$("$prefix/bin/vctool" '?' || true)
grep -q "Usage <Destination File> <Source File>" <<<"$usage" || { echo "installed vctool does not run"; exit 1; }
soname=$(objdump -p "$prefix/$libdir/libvctool.so" | awk '/SONAME/ {print $2}')
[ "$soname" = libvctool.so.0 ] || { echo "soname is '$soname'"; exit 1; }

# Only the C API leaves the shared library.
exported=$(nm -D --defined-only "$prefix/$libdir/libvctool.so" | awk '{print $3}' | grep -v '^vctool_' || true)
[ -z "$exported" ] || { echo "exported beyond the C API: $exported"; exit 1; }
# It prints nothing, touches no file and reads no environment variable but
# VCTOOL_SIMD: none of the calls that would is even linked.
imported=$(nm -D --undefined-only "$prefix/$libdir/libvctool.so" | awk '{sub(/@.*/, "", $2); print $2}')
forbidden=$(grep -xE '(f|v|vf|s|sn|d)?printf|f?puts|putchar|fputc|fwrite|write|f?open(64)?|creat|fdopen|read|fread|unlink|remove|rename|mkstemp|setenv|putenv|perror|__printf_chk|__fprintf_chk' \
  <<<"$imported" || true)
[ -z "$forbidden" ] || { echo "the library calls $forbidden"; exit 1; }

export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
cflags=$(pkg-config --cflags vctool)
libs=$(pkg-config --libs vctool)
include=$(pkg-config --variable=includedir vctool)
[ "$(realpath "$include")" = "$(realpath "$prefix/include")" ] || { echo "pkg-config --cflags gives '$cflags'"; exit 1; }
[ "$(echo $cflags)" = "-I$prefix/include" ] || { echo "pkg-config --cflags gives '$cflags'"; exit 1; }
# Installed under /usr (staged, as the packages are), the file names the
# system's folders plainly and no -I/usr/include, even to a pkg-config that
# keeps system folders.
staged=$(mktemp -d)
trap 'rm -rf "$prefix" "$staged"' EXIT
DESTDIR=$staged cmake --install "$build" --prefix /usr --component Development >/dev/null
system_pc=$(PKG_CONFIG_PATH="$staged/usr/$libdir/pkgconfig" PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 \
  PKG_CONFIG_ALLOW_SYSTEM_LIBS=1 pkg-config --cflags --libs vctool)
[ "$(echo $system_pc)" = "-L/usr/${libdir#./} -lvctool" ] || { echo "under /usr, pkg-config gives '$system_pc'"; exit 1; }
cat >"$prefix/use.c" <<'C'
#include <stdio.h>
#include <string.h>
#include <vctool/vctool.h>
int main(void) {
  /* 16 samples of 0 at 3 bits give the words 0x3924, 0x1c8e, 0x91c7. */
  vctool_encoder *e;
  int16_t samples[16] = {0};
  uint16_t words[3];
  size_t used, written;
  if (vctool_encoder_create(3, &e) != VCTOOL_OK) return 1;
  if (vctool_encoder_process(e, samples, 16, &used, words, 3, &written) != VCTOOL_OK) return 1;
  vctool_encoder_destroy(e);
  if (strcmp(vctool_version(), "@VERSION@") != 0) return 2;
  if (vctool_version_number() != VCTOOL_VERSION_NUMBER) return 3;
#if VCTOOL_VERSION_NUMBER != VCTOOL_VERSION_MAJOR * 10000L + VCTOOL_VERSION_MINOR * 100L + VCTOOL_VERSION_PATCH
  return 4;
#endif
  printf("%04x %04x %04x\n", words[0], words[1], words[2]);
  return 0;
}
C
version=$(sed -n 's/^VCTOOL Version Number: //p' <<<"$usage")
sed -i "s/@VERSION@/$version/" "$prefix/use.c"
# The header's version macros spell the program's version.
header_version=$(printf '#include <vctool/vctool.h>\nVCTOOL_VERSION_MAJOR.VCTOOL_VERSION_MINOR.VCTOOL_VERSION_PATCH\n' \
  | cc -E -P -I"$prefix/include" - | tail -1 | tr -d " ")
[ "$header_version" = "$version.0" ] || [ "$header_version" = "$version" ] \
  || { echo "the header's version macros give $header_version, the program $version"; exit 1; }
# shellcheck disable=SC2086
cc "${flags[@]}" "$prefix/use.c" -o "$prefix/use-shared" $cflags $libs
[ "$(LD_LIBRARY_PATH="$prefix/$libdir" "$prefix/use-shared")" = "3924 1c8e 91c7" ] \
  || { echo "a program on the shared library gives the wrong words"; exit 1; }
# shellcheck disable=SC2086
cc "${flags[@]}" "$prefix/use.c" -o "$prefix/use-static" $cflags "$prefix/$libdir/libvctool.a" \
  $(pkg-config --libs-only-other --static vctool) -lm
[ "$("$prefix/use-static")" = "3924 1c8e 91c7" ] || { echo "a program on the static library gives the wrong words"; exit 1; }
if ldd "$prefix/use-static" | grep -q libvctool; then echo "the static build needs the shared library"; exit 1; fi

# libvctool-recording: its files, its pkg-config file (no -I/usr/include
# under /usr), and a C program built on it through pkg-config, shared and
# static.
for f in include/vctool/recording.h "$libdir/libvctool-recording.so" "$libdir/libvctool-recording.so.0" \
         "$libdir/libvctool-recording.a" "$libdir/pkgconfig/vctool-recording.pc" share/man/man3/vctool-recording.3.gz; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
soname=$(objdump -p "$prefix/$libdir/libvctool-recording.so" | awk '/SONAME/ {print $2}')
[ "$soname" = libvctool-recording.so.0 ] || { echo "libvctool-recording's soname is '$soname'"; exit 1; }
[ "$(pkg-config --modversion vctool-recording)" = "$version" ] || { echo "vctool-recording.pc is not at $version"; exit 1; }
[ "$(echo $(pkg-config --cflags vctool-recording))" = "-I$prefix/include" ] \
  || { echo "pkg-config --cflags vctool-recording gives '$(pkg-config --cflags vctool-recording)'"; exit 1; }
DESTDIR=$staged cmake --install "$build" --prefix /usr --component RecordingDevelopment >/dev/null
system_pc=$(PKG_CONFIG_PATH="$staged/usr/$libdir/pkgconfig" PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 \
  PKG_CONFIG_ALLOW_SYSTEM_LIBS=1 pkg-config --cflags --libs vctool-recording)
[ "$(echo $system_pc)" = "-L/usr/${libdir#./} -lvctool-recording" ] \
  || { echo "under /usr, pkg-config vctool-recording gives '$system_pc'"; exit 1; }
# shellcheck disable=SC2046
cc "${flags[@]}" "$source/tests/capi_recording_link.c" -o "$prefix/rec-shared" $(pkg-config --cflags --libs vctool-recording) -lm
[ "$(LD_LIBRARY_PATH="$prefix/$libdir" "$prefix/rec-shared")" = "7200 160 0" ] \
  || { echo "a program on the shared libvctool-recording gives the wrong samples"; exit 1; }
# shellcheck disable=SC2046
cc "${flags[@]}" "$source/tests/capi_recording_link.c" -o "$prefix/rec-static" $(pkg-config --cflags vctool-recording) \
  "$prefix/$libdir/libvctool-recording.a" $(pkg-config --libs-only-l --static vctool-recording | sed 's/-lvctool-recording//')
[ "$("$prefix/rec-static")" = "7200 160 0" ] || { echo "a program on libvctool-recording.a gives the wrong samples"; exit 1; }
if ldd "$prefix/rec-static" | grep -q libvctool; then echo "the static build needs the shared library"; exit 1; fi
shown=$(MANWIDTH=80 man -M "$prefix/share/man" 3 vctool_recording_process_int16 2>&1 | head -1)
[[ "$shown" == VCTOOL-RECORDING\(3\)* ]] || { echo "man 3 vctool_recording_process_int16 shows '$shown'"; exit 1; }

if [ "$python" = 1 ]; then
  # The package goes where the Python looks under this prefix: here, a
  # prefix of its own, the standard lib/python3.X/site-packages.
  pydir=$(cd "$prefix" && dirname "$(dirname "$(find . -path '*/vctool/_vctool.cpython-*.so' | head -1)")")
  want=./$(/usr/bin/python3 -c 'import sys; print("lib/python%d.%d/site-packages" % sys.version_info[:2])')
  [ "$pydir" = "$want" ] || { echo "the Python package went to $pydir, not $want"; exit 1; }
  for f in __init__.py _prompt.py _vctool.pyi py.typed; do
    [ -e "$prefix/$pydir/vctool/$f" ] || { echo "the Python package lacks $f"; exit 1; }
  done
  got=$(cd / && PYTHONPATH="$prefix/$pydir" /usr/bin/python3 -c \
    'import importlib.metadata, vctool, numpy; print(importlib.metadata.version("vctool"), " ".join("%04x" % w for w in vctool.encode(numpy.zeros(16, numpy.int16), 3)))')
  [ "$got" = "$version 3924 1c8e 91c7" ] || { echo "the installed Python package gives '$got'"; exit 1; }
  # The prefixes the Python itself searches: Debian's /usr and /usr/local,
  # and the user's ~/.local.
  for case in /usr:lib/python3/dist-packages "/usr/local:lib/python3.[0-9]*/dist-packages" \
              "$(/usr/bin/python3 -m site --user-base):lib/python3.[0-9]*/site-packages"; do
    under=${case%%:*} pattern=${case#*:}
    [ -d "$under/lib/python3" ] || [ "$under" != /usr ] || continue  # not a Debian Python
    staged=$(mktemp -d)
    DESTDIR=$staged cmake --install "$build" --prefix "$under" --component Python >/dev/null
    found=$(cd "$staged$under" && find . -name '_vctool.cpython-*.so')
    # shellcheck disable=SC2053
    [[ "$found" == ./$pattern/vctool/_vctool.cpython-*.so ]] || { rm -rf "$staged"; echo "under $under the package went to $found"; exit 1; }
    rm -rf "$staged"
  done
fi

for page in "$source/docs/vctool.1" "$source/docs/vctool.3"; do
  MANWIDTH=80 man -l "$page" >/dev/null 2>&1 || { echo "$page does not render"; exit 1; }
done
# The installed pages are the source's, compressed; vctool-short's is vctool's.
for pair in man1/vctool.1:vctool.1 man1/vctool-short.1:vctool.1 man1/vctool-preview.1:vctool-preview.1 man3/vctool.3:vctool.3 \
            man1/rezenc.1:rezenc.1 man1/rezdec.1:rezdec.1; do
  installed=${pair%%:*} page=${pair#*:}
  cmp -s <(gzip -dc "$prefix/share/man/$installed.gz") "$source/docs/$page" \
    || { echo "installed manual page $installed is not docs/$page"; exit 1; }
done
page=$(MANWIDTH=80 man -l "$source/docs/vctool.1" 2>&1)
for section in NAME SYNOPSIS OPTIONS "LONG OPTIONS" "FILE FORMS" DIAGNOSTICS "EXIT STATUS" EXAMPLES; do
  grep -q "^$section" <<<"$page" || { echo "manual page lacks $section"; exit 1; }
done
# The preview page maker: the console script and its manual page; its
# modules are the package's vctool.preview. With the package on PYTHONPATH
# (this prefix is none the Python searches) the installed script runs and
# finds the vctool beside it; without the package it says what it lacks.
for f in bin/vctool-preview share/man/man1/vctool-preview.1.gz; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
if [ "$python" = 1 ]; then
  [ -e "$prefix/$pydir/vctool/preview/page.py" ] || { echo "the Python package lacks vctool.preview"; exit 1; }
  PYTHONPATH="$prefix/$pydir" "$prefix/bin/vctool-preview" --help | grep -q "usage: vctool-preview" \
    || { echo "installed vctool-preview does not run"; exit 1; }
  (cd "$prefix" && env -u VCTOOL_BIN PYTHONPATH="$prefix/$pydir" PATH=/usr/bin:/bin "$prefix/bin/vctool-preview" \
     "$source/data/speech22050.wav" -o preview >/dev/null) \
    && [ -s "$prefix/preview/index.html" ] || { echo "installed vctool-preview makes no page"; exit 1; }
else
  lacks=$(env -u PYTHONPATH "$prefix/bin/vctool-preview" --help 2>&1 || true)
  grep -q "^vctool-preview: cannot load the Python package vctool" <<<"$lacks" \
    || { echo "installed vctool-preview without the package says: $lacks"; exit 1; }
fi
page=$(MANWIDTH=80 man -l "$source/docs/vctool-preview.1" 2>&1)
for section in NAME SYNOPSIS OPTIONS "THE FOLDER" DIAGNOSTICS "EXIT STATUS"; do
  grep -q "^$section" <<<"$page" || { echo "vctool-preview's manual page lacks $section"; exit 1; }
done
page=$(MANWIDTH=80 man -l "$source/docs/vctool.3" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION "RETURN VALUE" "INTERFACE VERSION" ENVIRONMENT EXAMPLES; do
  grep -q "^$section" <<<"$page" || { echo "library manual page lacks $section"; exit 1; }
done
# Every function of the library opens the library's page by its own name,
# which the page names and shows.
names=$(sed -n '/^\.SH NAME/,/^\.SH/p' "$source/docs/vctool.3")
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH/p' "$source/docs/vctool.3")
for name in $(sed -n 's/^ \(vctool_[a-z0-9_]*\)@Base .*/\1/p' "$source/packaging/libvctool.symbols"); do
  grep -qw "$name" <<<"$names" || { echo "the page's NAME lacks $name"; exit 1; }
  grep -qw "$name" <<<"$synopsis" || { echo "the page's SYNOPSIS lacks $name"; exit 1; }
  shown=$(MANWIDTH=80 man -M "$prefix/share/man" 3 "$name" 2>&1 | head -1)
  [[ "$shown" == VCTOOL\(3\)* ]] || { echo "man 3 $name shows '$shown'"; exit 1; }
done
echo "install, libraries, pkg-config, Python module, preview and manual pages: ok"
