# bash completion for vctool and vctool-short                 -*- shell-script -*-
#
# File names are attached to their option (-sFILE, -dFILE), so a word that
# starts with -s or -d completes as the option followed by a file name. The
# files the tool reads and writes are offered first: WAV, REZ (.rez, .dat)
# and raw samples (.raw, .vce, .bin, .spd), with the folders to go on into;
# any file when none of those fit. Bare words (destination and source) and
# the names after --info complete the same way.
#
# The completions are handed over quoted and with their own trailing space
# (none after a folder's /), since the shell's file-name handling would look
# at "-sFILE" as a whole and not see the folder in it.

# Appends to COMPREPLY the files and folders that complete the path in $1,
# each behind the option text in $2.
_vctool_files()
{
    local typed=$1 option=$2 types='wav|rez|dat|raw|vce|bin|spd'
    local path='' i name

    # The word as the shell will read it: backslashes quote the next
    # character, and a leading ~ or ~user is a home folder (which the shell
    # would not expand behind an option, so the completion holds it expanded).
    for ((i = 0; i < ${#typed}; i++)); do
        [[ ${typed:i:1} == \\ ]] && ((i++))
        path+=${typed:i:1}
    done
    if [[ $path =~ ^~([A-Za-z0-9._-]*)(/.*)?$ ]]; then
        local home
        eval "home=~${BASH_REMATCH[1]}"
        [[ $home != \~* ]] && path=$home${BASH_REMATCH[2]}
    fi

    local -a found folders
    # The pattern needs extglob, which bash-completion sets and a plain
    # shell may not.
    local extglob
    extglob=$(shopt -p extglob)
    shopt -s extglob
    mapfile -t found < <(compgen -f -X "!*.@(${types}|${types^^})" -- "$path")
    $extglob
    ((${#found[@]} == 0)) && mapfile -t found < <(compgen -f -- "$path")
    mapfile -t folders < <(compgen -d -- "$path")
    found+=("${folders[@]}")

    local -A seen
    for name in "${found[@]}"; do
        [[ -n ${seen[$name]-} ]] && continue
        seen[$name]=1
        if [[ -d $name ]]; then
            COMPREPLY+=("$(printf '%q' "$option$name")/")
        else
            COMPREPLY+=("$(printf '%q' "$option$name") ")
        fi
    done
    compopt -o nospace 2>/dev/null
    return 0
}

_vctool()
{
    # shellcheck disable=SC2034 # words and cword are _init_completion's too
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
    fi
    COMPREPLY=()

    # The classic options (the tool reads their letters in either case; they
    # are offered as its usage text writes them), then the long ones.
    local options='-c -t -t0 -t1 -2 -3 -4 -i0 -i1 -i2 -i3 -i4 -v -v0 -v1 -v2 -v3
                   -r -w -q -b -u -z -s -d
                   --help -h --version --info --quiet --any-source'
    # Rates a RIFF destination's header is commonly given with -z.
    local rate rates='7200 11025 14400 21600 22050 44100'

    case $cur in
        -[sSdD]*)
            # -s- and -d- are the standard streams.
            [[ ${#cur} -eq 2 ]] && COMPREPLY=("$cur- ")
            _vctool_files "${cur:2}" "${cur:0:2}"
            ;;
        -[zZ]*)
            for rate in $rates; do
                [[ ${cur:0:2}$rate == "$cur"* ]] && COMPREPLY+=("${cur:0:2}$rate")
            done
            ;;
        -*)
            mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
            ;;
        *)
            # The destination, the source, or a file for --info; a lone ?
            # prints the usage text.
            _vctool_files "$cur" ""
            if [[ -z $cur && $prev != --info ]] || [[ $cur == '?' || $cur == '\?' ]]; then
                COMPREPLY+=('\? ')
            fi
            ;;
    esac
    return 0
} &&
    complete -F _vctool vctool vctool-short

# ex: filetype=sh
