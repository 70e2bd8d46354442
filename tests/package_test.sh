#!/usr/bin/env bash
# Checks the Debian packages of a build (cmake --build BUILD --target package):
# lintian, their names, versions, dependencies and contents, then installs
# them as a user would and removes them again (package_install_checks.sh).
#
#   package_test.sh BUILD SOURCE
#
# VCTOOL_PACKAGE_ROOT says where the installation goes:
#   auto    (the default) a clean root when mmdebstrap can make one, else the
#           running system
#   clean   a clean root of the running system's release, made by mmdebstrap
#           from its archive: apt installs the packages with their
#           dependencies, and the root is thrown away afterwards
#   system  the running system: dpkg -i onto the dependencies it has, then
#           dpkg --purge; refused unless root, and skipped when a package of
#           the same name is installed already or a dependency is missing
#   none    no installation
set -uo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
where=${VCTOOL_PACKAGE_ROOT:-auto}
here=$(dirname "$(realpath "$0")")
recording=$source/data/speech22050.wav
export LC_ALL=C.UTF-8

failures=0
say() { printf '%s\n' "$*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }
expect() { # expect WHAT TEXT PATTERN: the text holds a line matching the ERE
  if grep -qE -- "$3" <<<"$2"; then say "ok: $1"; else fail "$1 (in: $2)"; fi
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# ---- The packages
library_deb=$(compgen -G "$build/libvctool[0-9]*_*.deb" | head -1)
debs=()
for name in vctool libvctool-dev python3-vctool; do
  deb=$(compgen -G "$build/${name}_*.deb" | head -1)
  if [ -n "$deb" ]; then debs+=("$deb"); else fail "no ${name}_*.deb in $build"; fi
done
if [ -n "$library_deb" ]; then debs+=("$library_deb"); else fail "no libvctool<N>_*.deb in $build"; fi
recording_deb=$(compgen -G "$build/libvctool-recording[0-9]*_*.deb" | head -1)
recording_dev_deb=$(compgen -G "$build/libvctool-recording-dev_*.deb" | head -1)
if [ -n "$recording_deb" ]; then debs+=("$recording_deb"); else fail "no libvctool-recording<N>_*.deb in $build"; fi
if [ -n "$recording_dev_deb" ]; then debs+=("$recording_dev_deb"); else fail "no libvctool-recording-dev_*.deb in $build"; fi
[ "$failures" -eq 0 ] || exit 1
for deb in "${debs[@]}"; do
  mkdir -p "$scratch/contents/$(basename "$deb")"
  dpkg-deb -x "$deb" "$scratch/contents/$(basename "$deb")"
done
field() { dpkg-deb -f "$1" "$2"; }
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }

say "=== The packages"
for deb in "${debs[@]}"; do
  printf '    %-36s %8s bytes, %5s KiB installed\n' "$(basename "$deb")" "$(stat -c %s "$deb")" \
    "$(field "$deb" Installed-Size)"
done

say "=== lintian"
# Every tag down to the pedantic ones, and the overrides the packages ship
# (packaging/lintian-overrides gives each its reason). An error or a warning
# that is not overridden fails.
lintian --display-info --pedantic --show-overrides "${debs[@]}" >"$scratch/lintian" 2>&1
status=$?
grep -E '^[EWIPXO]:' "$scratch/lintian" | sed 's/^/    /'
if [ $status -ne 0 ]; then
  grep -v 'running with root privileges' "$scratch/lintian" | sed 's/^/    /'
  fail "lintian did not run (exit $status)"
elif grep -qE '^[EW]:' "$scratch/lintian"; then
  fail "lintian reports errors or warnings"
else
  say "ok: lintian reports no error and no warning"
fi

say "=== Names, versions, dependencies"
version=$(field "${debs[0]}" Version)
for deb in "${debs[@]}"; do
  [ "$(field "$deb" Version)" = "$version" ] || fail "$(basename "$deb") is not at version $version"
done
say "ok: every package is at version $version"
library=$(contents "$library_deb" | grep -E '/libvctool\.so\.[0-9]+\.' | head -1)
soname=$(objdump -p "$scratch/contents/$(basename "$library_deb")$library" | awk '/SONAME/ {print $2}')
library_package=$(field "$library_deb" Package)
# libvctool.so.N goes in libvctoolN.
expected_package=$(sed -E 's/\.so\.([0-9]+)$/\1/' <<<"$soname")
if [ "$library_package" = "$expected_package" ]; then
  say "ok: $soname is in the package $library_package"
else
  fail "$soname is in the package $library_package"
fi
control() { dpkg-deb --ctrl-tarfile "$1" | tar -xO "./$2" 2>/dev/null; }
vctool_deb=${debs[0]} dev_deb=${debs[1]} python_deb=${debs[2]}
expect "vctool depends on python3 and the C++ runtime" "$(field "$vctool_deb" Depends)" '(^|, )python3(, |$)'
expect "vctool's dependencies come from the libraries' shlibs" "$(field "$vctool_deb" Depends)" 'libstdc\+\+6 \(>= [0-9]'
expect "vctool recommends what vctool-preview imports" "$(field "$vctool_deb" Recommends)" \
  "python3-numpy, python3-matplotlib, python3-vctool \(= $version\)"
expect "libvctool-dev depends on the library of its version" "$(field "$dev_deb" Depends)" \
  "^$library_package \(= $version\)$"
expect "python3-vctool depends on numpy and the Python it was built for" "$(field "$python_deb" Depends)" \
  'python3 \(>= 3\.[0-9]+~\), python3 \(<< 3\.[0-9]+\), python3-numpy'
expect "python3-vctool depends on libsndfile1 and libsoxr0 through their shlibs" "$(field "$python_deb" Depends)" \
  'libsndfile1 \(>= .*libsoxr0 \(>= '
expect "the library's shlibs give dependants a versioned dependency" "$(control "$library_deb" shlibs)" \
  "^libvctool ${soname##*.so.} $library_package \(>= $version\)$"
expect "the library's symbols file is for its soname" "$(control "$library_deb" symbols)" \
  "^$soname $library_package #MINVER#$"
expect "the library activates the ldconfig trigger" "$(control "$library_deb" triggers)" '^activate-noawait ldconfig$'
if control "$library_deb" postinst >/dev/null || control "$library_deb" postrm >/dev/null; then
  fail "the library's package has maintainer scripts"
fi

say "=== Contents"
want() { # want DEB PATH...: the package holds each path
  local deb=$1 path
  shift
  for path in "$@"; do
    contents "$deb" | grep -qx -- "$path" || fail "$(basename "$deb") lacks $path"
  done
}
want "$vctool_deb" /usr/bin/vctool /usr/bin/vctool-short /usr/bin/vctool-preview \
  /usr/share/man/man1/vctool.1.gz /usr/share/man/man1/vctool-short.1.gz /usr/share/man/man1/vctool-preview.1.gz \
  /usr/share/bash-completion/completions/vctool /usr/share/bash-completion/completions/vctool-short \
  /usr/bin/rezenc /usr/bin/rezdec /usr/share/man/man1/rezenc.1.gz /usr/share/man/man1/rezdec.1.gz \
  /usr/share/bash-completion/completions/rezenc /usr/share/bash-completion/completions/rezdec
libdir=$(dirname "$library")
recording_library=$(contents "$recording_deb" | grep -E '/libvctool-recording\.so\.[0-9]+\.' | head -1)
recording_soname=$(objdump -p "$scratch/contents/$(basename "$recording_deb")$recording_library" | awk '/SONAME/ {print $2}')
recording_package=$(field "$recording_deb" Package)
[ "$recording_package" = "$(sed -E 's/\.so\.([0-9]+)$/\1/' <<<"$recording_soname")" ] \
  || fail "$recording_soname is in the package $recording_package"
expect "libvctool-recording-dev depends on its library and libsoxr-dev" "$(field "$recording_dev_deb" Depends)" \
  "^$recording_package \(= $version\), libsoxr-dev$"
expect "libvctool-recording depends on libsoxr0 through its shlibs" "$(field "$recording_deb" Depends)" 'libsoxr0 \(>= '
expect "libvctool-recording's symbols file is for its soname" "$(control "$recording_deb" symbols)" \
  "^$recording_soname $recording_package #MINVER#$"
want "$recording_deb" "$libdir/$recording_soname" "$recording_library"
want "$recording_dev_deb" /usr/include/vctool/recording.h "$libdir/libvctool-recording.a" "$libdir/libvctool-recording.so" \
  "$libdir/pkgconfig/vctool-recording.pc" /usr/share/man/man3/vctool-recording.3.gz
want "$library_deb" "$libdir/$soname" "$library"
want "$dev_deb" /usr/include/vctool/vctool.h "$libdir/libvctool.a" "$libdir/libvctool.so" "$libdir/pkgconfig/vctool.pc" \
  /usr/share/man/man3/vctool.3.gz
want "$python_deb" "$(contents "$python_deb" | grep -E '^/usr/lib/python3/dist-packages/vctool/_vctool\.cpython-[^/]*\.so$')" \
  /usr/lib/python3/dist-packages/vctool/__init__.py /usr/lib/python3/dist-packages/vctool/py.typed \
  /usr/lib/python3/dist-packages/vctool/preview/page.py
for deb in "${debs[@]}"; do
  package=$(field "$deb" Package)
  want "$deb" "/usr/share/doc/$package/copyright" "/usr/share/doc/$package/changelog.Debian.gz"
  head -1 < <(gzip -dc "$scratch/contents/$(basename "$deb")/usr/share/doc/$package/changelog.Debian.gz") \
    | grep -q "^vctool ($version) " || fail "$package's changelog is not at $version"
  # Nothing else: every file of the tree is in exactly one package.
  others=$(contents "$deb" | grep -v '/$' | grep -vE "^/usr/share/(doc|lintian/overrides)/" || true)
  say "    $package: $(wc -l <<<"$others") files besides its doc and lintian's overrides"
done
dupes=$(for deb in "${debs[@]}"; do contents "$deb" | grep -v '/$'; done | sort | uniq -d)
[ -z "$dupes" ] || fail "in two packages: $dupes"
unstripped=$(cd "$scratch/contents" && find . -type f -exec file {} + | grep ELF | grep 'not stripped' || true)
if [ -z "$unstripped" ]; then say "ok: every program and shared object is stripped"; else fail "not stripped: $unstripped"; fi
[ "$failures" -eq 0 ] && say "ok: names, fields and contents"

# ---- The installation
install_in_clean_root() {
  local suite mirror=() stage=$scratch/stage
  suite=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
  [ -n "$suite" ] || { say "no release codename in /etc/os-release"; return 2; }
  # The archive the running system uses, where it has a file for it.
  for sources in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/ubuntu.sources; do
    [ -f "$sources" ] && mirror=("$sources") && break
  done
  mkdir -p "$stage/debs"
  cp "${debs[@]}" "$stage/debs/"
  cp "$here/package_install_checks.sh" "$recording" "$stage/"
  say "=== Installation into a clean $suite root (mmdebstrap)"
  local started=$SECONDS
  # The checks run in the new root while mmdebstrap holds it ready (the
  # archive reachable, /dev and /proc mounted); it throws the root away
  # afterwards, whatever they found. Besides the essential packages and apt,
  # the root has what the checks use: man, pkg-config, file, a C compiler
  # and dpkg-shlibdeps; python3 and the libraries come only as the packages'
  # dependencies.
  # A slow archive must not hold CI: the root takes about 90 s here, and past
  # 6 minutes mmdebstrap is stopped (it unmounts and removes what it made)
  # and the running system is used.
  timeout 360 mmdebstrap --quiet --variant=apt --include=man-db,pkg-config,file,gcc,libc6-dev,dpkg-dev \
    --customize-hook="cp -r '$stage' \"\$1/tmp/vctool-package\"" \
    --customize-hook="{ chroot \"\$1\" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
        bash /tmp/vctool-package/package_install_checks.sh apt /tmp/vctool-package/debs \
        /tmp/vctool-package/$(basename "$recording") clean >'$scratch/checks.log' 2>&1; echo \$? >'$scratch/status'; }" \
    "$suite" /dev/null "${mirror[@]}" >"$scratch/mmdebstrap.log" 2>&1
  local made=$?
  [ -f "$scratch/checks.log" ] && sed 's/^/    /' "$scratch/checks.log"
  if [ ! -s "$scratch/status" ]; then
    tail -20 "$scratch/mmdebstrap.log" | sed 's/^/    /'
    say "could not make a clean root (mmdebstrap exit $made)"
    return 2
  fi
  say "    (the clean root, its installation and checks took $((SECONDS - started)) s)"
  [ "$(cat "$scratch/status")" = 0 ] && [ $made = 0 ]
}

install_in_running_system() {
  say "=== Installation into the running system (dpkg)"
  local name state new
  for deb in "${debs[@]}"; do
    name=$(field "$deb" Package)
    state=$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null || true)
    case $state in
      "" | "unknown ok not-installed" | "purge ok not-installed") ;;
      *) say "SKIPPED: a package named $name is here already ($state); it is not replaced"; return 0 ;;
    esac
  done
  # dpkg installs no dependency: they must all be here.
  new=$(apt-get install -s -q --no-install-recommends "${debs[@]}" 2>&1 | sed -n 's/^Inst \([^ ]*\) .*/\1/p' \
    | grep -vxF -f <(for deb in "${debs[@]}"; do field "$deb" Package; done) || true)
  if [ -n "$new" ]; then
    say "SKIPPED: the packages need what this system lacks: $(tr '\n' ' ' <<<"$new")"
    return 0
  fi
  mkdir -p "$scratch/debs"
  cp "${debs[@]}" "$scratch/debs/"
  bash "$here/package_install_checks.sh" dpkg "$scratch/debs" "$recording"
}

case $where in
  none) ;;
  auto | clean | system)
    if [ "$(id -u)" -ne 0 ]; then
      say "SKIPPED: installing packages needs root; the packages are checked but not installed"
    elif [ "$where" = system ]; then
      install_in_running_system || fail "the installation into the running system"
    elif ! command -v mmdebstrap >/dev/null; then
      if [ "$where" = clean ]; then fail "no mmdebstrap to make a clean root"; else
        say "no mmdebstrap: the packages go into the running system"
        install_in_running_system || fail "the installation into the running system"
      fi
    else
      install_in_clean_root
      case $? in
        0) ;;
        2) if [ "$where" = clean ]; then fail "no clean root"; else
             say "the packages go into the running system instead"
             install_in_running_system || fail "the installation into the running system"
           fi ;;
        *) fail "the installation into a clean root" ;;
      esac
    fi
    ;;
  *) say "VCTOOL_PACKAGE_ROOT is auto, clean, system or none, not '$where'"; exit 2 ;;
esac

if [ "$failures" -eq 0 ]; then
  say "Debian packages: ok"
else
  say "Debian packages: $failures checks failed"
fi
[ "$failures" -eq 0 ]
