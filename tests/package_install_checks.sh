#!/usr/bin/env bash
# Installs vctool's Debian packages into the system it runs in, checks them as
# a user would meet them, removes them again and checks that nothing of them
# is left. tests/package_test.sh runs it in a clean root, or in the running
# system; it removes what it installed even when a check fails.
#
#   package_install_checks.sh apt|dpkg DEBS_FOLDER RECORDING [clean]
#
# apt installs the packages with their dependencies from the archive; dpkg
# installs them alone, onto dependencies that are there already. "clean"
# says the system is a fresh one of its own: then the dependencies go again
# too, and the whole file tree is compared before and after.
set -uo pipefail
installer=$1
debs=$2
recording=$3
clean=${4:-}
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
# The system's programs, as a user of the packages has them: python3 is the
# one the packages are for, not another on the caller's PATH.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
# Nor does a caller's setting point Python or vctool-preview elsewhere; and
# Python writes its compiled modules as it does for a user, so that the
# package is seen to take them away (its prerm).
unset PYTHONPATH PYTHONHOME PYTHONDONTWRITEBYTECODE VCTOOL_BIN

packages=()
for deb in "$debs"/*.deb; do
  packages+=("$(dpkg-deb -f "$deb" Package)")
done
scratch=$(mktemp -d)
# matplotlib and the like keep caches under HOME: in the scratch folder.
export HOME=$scratch/home MPLCONFIGDIR=$scratch/mpl
mkdir -p "$HOME"
failures=0
installed=0
recommended_installed=()

say() { printf '%s\n' "$*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }
check() { # check WHAT COMMAND...: runs the command, says ok or FAIL
  local what=$1
  shift
  if "$@" >"$scratch/out" 2>&1; then
    say "ok: $what"
  else
    fail "$what"
    sed 's/^/    /' "$scratch/out" | head -20
  fi
}

remove_packages() {
  [ "$installed" = 1 ] || return 0
  installed=0
  if [ "$installer" = apt ]; then
    apt-get purge -y -q "${packages[@]}" "${recommended_installed[@]}" >"$scratch/purge.log" 2>&1 \
      || { cat "$scratch/purge.log"; return 1; }
    if [ -n "$clean" ]; then
      apt-get autoremove --purge -y -q >>"$scratch/purge.log" 2>&1
      # apt keeps what it brought in at priority required (tzdata): all that
      # was not here before goes.
      local stay
      stay=$(installed_packages | comm -13 "$scratch/packages-before" - | tr '\n' ' ')
      if [ -n "$stay" ]; then
        say "    purging what apt left of the dependencies: $stay"
        # shellcheck disable=SC2086
        apt-get purge -y -q $stay >>"$scratch/purge.log" 2>&1 || { cat "$scratch/purge.log"; return 1; }
      fi
    fi
  else
    dpkg --purge "${packages[@]}" >"$scratch/purge.log" 2>&1 || { cat "$scratch/purge.log"; return 1; }
  fi
  return 0
}
# The same system afterwards, whatever happens in between.
trap 'remove_packages; rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

installed_packages() {
  dpkg-query -W -f='${db:Status-Status} ${binary:Package}\n' | awk '$1 != "not-installed" {print $2}' | LC_ALL=C sort
}
# What the file tree holds, but for the package manager's own records,
# caches and logs.
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /var/tmp -o -path /run \
    -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /var/log -o -path "$scratch" \) -prune \
    -o -print | LC_ALL=C sort
}

# Every path of the packages that is not there before they are: none of it may
# be there after.
for deb in "$debs"/*.deb; do
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^/$'
done | LC_ALL=C sort -u | while read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || echo "$path"
done >"$scratch/new-paths"
if [ -n "$clean" ]; then
  snapshot >"$scratch/before"
  installed_packages >"$scratch/packages-before"
fi

say "--- installing ${packages[*]} with $installer"
installed=1
if [ "$installer" = apt ]; then
  # Only what the packages depend on: the recommended ones come below.
  if ! apt-get install -y -q --no-install-recommends "$debs"/*.deb >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    fail "the packages do not install"
    exit 1
  fi
  grep -E '^(Setting up|The following NEW)' "$scratch/install.log" | sed 's/^/    /'
else
  if ! dpkg -i "$debs"/*.deb >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    fail "the packages do not install"
    exit 1
  fi
fi
for package in "${packages[@]}"; do
  say "    $(dpkg-query -W -f='${Package} ${Version} ${Status}' "$package")"
done

say "--- the programs"
usage_status() { vctool '?' >"$scratch/usage"; [ $? = 1 ] && grep -q '^-c  *Compress' "$scratch/usage"; }
check "vctool ? prints the usage text, exit 1" usage_status
check "vctool-short runs" bash -c "vctool-short '?' | grep -q '^D Version Number: 1.50'"
check "vctool and vctool-short are stripped" bash -c '! file -L /usr/bin/vctool /usr/bin/vctool-short | grep -q "not stripped"'

say "--- one version everywhere"
package_version=$(dpkg-query -W -f='${Version}' vctool)
upstream=${package_version%-*}
# --version prints the banner and stops; a tool without it prints the banner
# before any other run.
banner=$(cd "$scratch" && vctool --version 2>/dev/null) || banner=$(vctool '?')
tool_version=$(sed -n 's/^VCTOOL Version Number: //p' <<<"$banner")
say "    package $package_version, vctool $tool_version, pkg-config $(pkg-config --modversion vctool 2>&1)," \
    "Python module $(python3 -c 'import vctool; print(vctool.__version__)' 2>&1)"
check "vctool's version is the package's ($upstream)" test "$tool_version" = "$upstream"
check "vctool.pc has the package's version" test "$(pkg-config --modversion vctool)" = "$upstream"
check "the Python module has the package's version" \
  test "$(python3 -c 'import vctool; print(vctool.__version__)')" = "$upstream"
check "importlib.metadata knows the Python package's version" \
  test "$(python3 -c 'import importlib.metadata; print(importlib.metadata.version("vctool"))')" = "$upstream"
for package in "${packages[@]}"; do
  check "$package has the version of vctool" test "$(dpkg-query -W -f='${Version}' "$package")" = "$package_version"
done

say "--- manual pages"
check "man vctool finds the page" bash -c 'man -w vctool | grep -qx /usr/share/man/man1/vctool.1.gz && man -P cat vctool 2>/dev/null | grep -q "^NAME"'
check "man vctool-short, vctool-preview and 3 vctool find theirs" \
  bash -c 'man -w vctool-short && man -w vctool-preview && man -w 3 vctool | grep -q man3/vctool.3'

say "--- rezenc and rezdec"
check "man rezenc and man rezdec find theirs" bash -c 'man -w rezenc | grep -q man1/rezenc.1 && man -w rezdec | grep -q man1/rezdec.1'
check "rezenc --version has the package's version" test "$(rezenc --version)" = "rezenc $upstream"
check "rezenc encodes the bundled recording and rezdec decodes it" bash -c "
  mkdir -p '$scratch/prompts' && cp '$recording' '$scratch/prompts/take.wav' &&
  rezenc -q -r '$scratch/prompts' && rezdec -q '$scratch/prompts/take.dat' -o '$scratch/prompts/back.wav' &&
  test -s '$scratch/prompts/back.wav'"
check "bash-completion's folder holds rezenc's and rezdec's" bash -c '
  source /usr/share/bash-completion/completions/rezdec
  COMP_WORDS=(rezdec --form) COMP_CWORD=1
  _rez 2>/dev/null; [ "${COMPREPLY[*]}" = "--format " ]'

say "--- the library"
check "ldconfig knows libvctool.so.0" bash -c 'ldconfig -p | grep -q "libvctool.so.0 "'
check "pkg-config --libs vctool answers" bash -c 'pkg-config --libs vctool | grep -q -- -lvctool'
if command -v cc >/dev/null; then
  cat >"$scratch/use.c" <<'C'
#include <stdio.h>
#include <vctool/vctool.h>
int main(void) {
  vctool_encoder *e;
  if (vctool_encoder_create(3, &e) != VCTOOL_OK) return 1;
  vctool_encoder_destroy(e);
  printf("%s\n", vctool_version());
  return 0;
}
C
  # shellcheck disable=SC2046
  check "a C program builds on the installed library" \
    bash -c "cc '$scratch/use.c' -o '$scratch/use' \$(pkg-config --cflags --libs vctool)"
  check "and runs, with the library's version" test "$("$scratch/use" 2>&1)" = "$upstream"
  if command -v dpkg-shlibdeps >/dev/null; then
    # What a package of that program would depend on: the library's package
    # at a version with all the symbols it uses.
    mkdir -p "$scratch/dependant/debian"
    printf 'Source: use\n\nPackage: use\nArchitecture: any\n' >"$scratch/dependant/debian/control"
    # (It warns that the program lies outside a package's tree: it does.)
    deps=$(cd "$scratch/dependant" && dpkg-shlibdeps -O "$scratch/use" 2>"$scratch/shlibdeps.err" \
      || cat "$scratch/shlibdeps.err")
    say "    a program on it gets: $deps"
    check "a program on it depends on libvctool0 (>= $upstream)" grep -q "libvctool0 (>= $upstream)" <<<"$deps"
  fi
  cat >"$scratch/rec.c" <<'C'
#include <stdio.h>
#include <vctool/recording.h>
int main(void) {
  /* A second of 44.1 kHz stereo silence is 7200 samples at 7200 Hz. */
  static int16_t frames[2 * 44100];
  int16_t out[8000];
  size_t used, written, total;
  vctool_recording *r;
  if (vctool_recording_create(44100, 2, &r) != VCTOOL_RECORDING_OK) return 1;
  if (vctool_recording_process_int16(r, frames, 44100, &used, out, 8000, &total) != VCTOOL_RECORDING_OK) return 2;
  do {
    if (vctool_recording_finish(r, out, 8000, &written) != VCTOOL_RECORDING_OK) return 3;
    total += written;
  } while (written > 0);
  vctool_recording_destroy(r);
  printf("%s %lu\n", vctool_recording_version(), (unsigned long)total);
  return 0;
}
C
  # shellcheck disable=SC2046
  check "a C program builds on the installed libvctool-recording" \
    bash -c "cc '$scratch/rec.c' -o '$scratch/rec' \$(pkg-config --cflags --libs vctool-recording)"
  check "and runs: one second at 7200 Hz" test "$("$scratch/rec" 2>&1)" = "$upstream 7200"
else
  say "    (no C compiler here: the library is not built on)"
fi

say "--- the Python module"
check "python3 -c 'import vctool' works" python3 -c 'import vctool, numpy; vctool.encode(numpy.zeros(16, numpy.int16), 3)'

say "--- the bash completion"
check "bash-completion's folder holds vctool's" bash -c '
  source /usr/share/bash-completion/completions/vctool
  COMP_WORDS=(vctool --ver) COMP_CWORD=1 COMP_LINE="vctool --ver" COMP_POINT=12
  _vctool vctool --ver vctool 2>/dev/null; [ "${COMPREPLY[*]}" = --version ]'

say "--- vctool-preview on the bundled recording"
recommended=$(dpkg-query -W -f='${Recommends}' vctool | sed 's/([^)]*)//g; s/,/ /g')
missing=()
for package in $recommended; do
  [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  # Without what it recommends, the preview says what it lacks.
  preview_refuses() {
    ! vctool-preview "$recording" -o "$scratch/preview" 2>"$scratch/err" &&
      grep -q "it needs numpy and matplotlib" "$scratch/err" && cat "$scratch/err"
  }
  check "without ${missing[*]} vctool-preview names what it needs" preview_refuses
  sed 's/^/    /' "$scratch/out"
  if [ "$installer" = apt ]; then
    say "    installing what vctool recommends: ${missing[*]}"
    recommended_installed=("${missing[@]}")
    apt-get install -y -q --no-install-recommends "${missing[@]}" >"$scratch/recommends.log" 2>&1 \
      || { cat "$scratch/recommends.log"; fail "what vctool recommends does not install"; }
    missing=()
  fi
fi
if [ ${#missing[@]} -eq 0 ]; then
  check "vctool-preview makes its page in a temporary folder" \
    bash -c "cd '$scratch' && vctool-preview '$recording' -o '$scratch/preview' >/dev/null && test -s '$scratch/preview/index.html' \
             && ls '$scratch/preview' | grep -c 'prompt-[234]bit.dat' | grep -qx 3"
else
  say "    (${missing[*]} not installed here: the preview's page is not made)"
fi

say "--- removing the packages"
if remove_packages; then
  say "ok: removed and purged"
else
  fail "the packages do not go"
fi
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  case $status in "" | "unknown ok not-installed" | "purge ok not-installed") ;; *) fail "$package is left: $status" ;; esac
done
left=$(while read -r path; do [ -e "$path" ] || [ -L "$path" ] && echo "$path"; done <"$scratch/new-paths")
if [ -z "$left" ]; then say "ok: none of the packages' $(wc -l <"$scratch/new-paths") paths is left"; else fail "left behind: $left"; fi
if ldconfig -p | grep -q libvctool; then fail "ldconfig still knows libvctool"; else say "ok: ldconfig forgot libvctool"; fi
if [ -n "$clean" ]; then
  snapshot >"$scratch/after"
  if cmp -s "$scratch/before" "$scratch/after"; then
    say "ok: the file tree is as before the installation ($(wc -l <"$scratch/before") paths)"
  else
    fail "the file tree differs from before the installation (< before, > after):"
    diff "$scratch/before" "$scratch/after" | grep '^[<>]' | head -30
  fi
fi

if [ "$failures" -eq 0 ]; then
  say "package installation: all checks passed"
else
  say "package installation: $failures checks failed"
fi
[ "$failures" -eq 0 ]
