#!/usr/bin/env bash
# The bash completion of vctool, called as bash calls it: COMP_WORDS,
# COMP_CWORD, COMP_LINE and COMP_POINT set for a command line whose last word
# is being completed, then COMPREPLY compared (sorted) with what a user
# should be offered. Once with bash-completion's helpers loaded, as the
# installed file runs, and once without them, as a file sourced by hand.
#   completion_test.sh completion-file
set -uo pipefail
completion=$(realpath "$1")
helpers=/usr/share/bash-completion/bash_completion

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p sub 'my dir' home/prompts
touch a.wav B.WAV c.rez d.dat e.raw f.vce g.bin h.spd notes.txt 'my talk.wav' \
      sub/in.wav sub/readme.md home/prompts/p.dat
export HOME=$work/home

# Each case: the command line (the last word is being completed, written as
# the user typed it), then '=>', then every completion the user is offered,
# split by |. A file's completion ends in the space that follows it.
cases=(
  # Options: classic and long, by their first characters.
  "vctool -t        => -t|-t0|-t1"
  "vctool -i        => -i0|-i1|-i2|-i3|-i4"
  "vctool -v        => -v|-v0|-v1|-v2|-v3"
  "vctool --        => --any-source|--help|--info|--quiet|--version"
  "vctool --q       => --quiet"
  "vctool-short --v => --version"
  "vctool -2        => -2"
  "vctool -x        =>"
  # The rate of a RIFF header.
  "vctool -z        => -z7200|-z11025|-z14400|-z21600|-z22050|-z44100"
  "vctool -z22      => -z22050"
  # Attached file names: the tool's files first, with the folders, and the
  # standard stream for a bare -s or -d.
  "vctool -c -s     => -s- |-sa.wav |-sB.WAV |-sc.rez |-sd.dat |-se.raw |-sf.vce |-sg.bin |-sh.spd |-shome/|-smy\\ dir/|-smy\\ talk.wav |-ssub/"
  "vctool -da       => -da.wav "
  "vctool -Sc       => -Sc.rez "
  "vctool -ssub/    => -ssub/in.wav "
  "vctool -smy      => -smy\\ dir/|-smy\\ talk.wav "
  "vctool -smy\\ t  => -smy\\ talk.wav "
  "vctool -s~/p     => -s$HOME/prompts/"
  # None of the tool's files fits: any file.
  "vctool -sn       => -snotes.txt "
  "vctool -ssub/r   => -ssub/readme.md "
  # Bare words and --info: the same files; ? only as a word of its own.
  "vctool out.dat a => a.wav "
  "vctool --info B  => B.WAV "
  "vctool --info no => notes.txt "
  "vctool ?         => \\? "
)

# The completions offered for one command line, one per line, sorted.
complete_line() {
  local line=$1
  # Words split at unquoted spaces and kept as typed, as bash gives them.
  local -a COMP_WORDS=()
  local i word='' char
  for ((i = 0; i < ${#line}; i++)); do
    char=${line:i:1}
    if [[ $char == \\ ]]; then
      word+=${line:i:2}
      ((i++))
    elif [[ $char == ' ' ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=
    else
      word+=$char
    fi
  done
  # A line that ends in a space completes an empty word.
  COMP_WORDS+=("$word")
  local COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  _vctool "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

failed=0
run_cases() {
  local mode=$1 case line expected got
  for case in "${cases[@]}"; do
    line=${case%%=>*}
    line=${line%"${line##*[! ]}"}
    expected=${case#*=> }
    [[ $case == *'=>' ]] && expected=
    expected=$(tr '|' '\n' <<<"$expected" | sed 's/^ *//' | grep -v '^$' | LC_ALL=C sort)
    got=$(complete_line "$line" | grep -v '^$')
    if [[ $got != "$expected" ]]; then
      echo "FAIL ($mode) '$line': offered"
      sed 's/^/    [/; s/$/]/' <<<"$got"
      echo "  expected"
      sed 's/^/    [/; s/$/]/' <<<"$expected"
      failed=1
    fi
  done
  # A bare word offers the usage text's ? beside the files.
  got=$(complete_line "vctool " | grep -c '^\\? $')
  [[ $got == 1 ]] || { echo "FAIL ($mode) 'vctool ': no ?"; failed=1; }
  got=$(complete_line "vctool --info " | grep -c '^\\? $')
  [[ $got == 0 ]] || { echo "FAIL ($mode) 'vctool --info ': offers ?"; failed=1; }
}

# Both names complete through the one function.
(
  # shellcheck disable=SC1090
  source "$completion"
  for name in vctool vctool-short; do
    [[ $(complete -p "$name" 2>/dev/null) == "complete -F _vctool $name" ]] \
      || { echo "FAIL: $name has no completion"; exit 1; }
  done
) || failed=1

if [ -f "$helpers" ]; then
  (
    # shellcheck disable=SC1090
    source "$helpers"
    # shellcheck disable=SC1090
    source "$completion"
    run_cases "bash-completion"
    exit $failed
  ) || failed=1
else
  echo "no $helpers: the completion is tested without bash-completion's helpers only"
fi
(
  # shellcheck disable=SC1090
  source "$completion"
  run_cases "plain bash"
  exit $failed
) || failed=1

[ $failed = 0 ] && echo "completion of options, attached file names and long options: ok"
exit $failed
