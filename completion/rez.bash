# bash completion for rezenc and rezdec                        -*- shell-script -*-
#
# Options by their first characters; the values they take (bits, formats,
# rates, the byte order); folders after -O; and, for the inputs, the files
# each program reads (recordings for rezenc, REZ files for rezdec) with the
# folders to go on into, or any file when none fit.

_rez_files()
{
    local cur=$1 types=$2
    local -a found
    local extglob
    extglob=$(shopt -p extglob)
    shopt -s extglob
    mapfile -t found < <(compgen -f -X "!*.@(${types}|${types^^})" -- "$cur")
    eval "$extglob"
    local -a folders
    mapfile -t folders < <(compgen -d -- "$cur")
    ((${#found[@]} == 0 && ${#folders[@]} == 0)) && mapfile -t found < <(compgen -f -- "$cur")
    local f
    for f in "${found[@]}"; do
        [[ -d $f ]] || COMPREPLY+=("$(printf '%q ' "$f")")
    done
    for f in "${folders[@]}"; do
        COMPREPLY+=("$(printf '%q/' "$f")")
    done
}

_rez()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]##*/}
    COMPREPLY=()
    local common='-r --recursive -o --output -O --output-dir -f --force -u --update -j --jobs -q --quiet --manifest -h --help --version'
    local own types
    if [[ $program == rezdec ]]; then
        own='--raw --bits --rate --format'
        types='dat|rez'
    else
        own='-2 -3 -4 --bits --raw --raw-input --endian --trim --trim= --level='
        types='wav|wave|bwf|rf64|w64|aif|aiff|aifc|au|snd|caf|flac|ogg|oga|opus|mp3|voc|raw|pcm|spd'
    fi
    case $prev in
        --bits) mapfile -t COMPREPLY < <(compgen -W '2 3 4' -- "$cur"); return ;;
        --endian) mapfile -t COMPREPLY < <(compgen -W 'little big' -- "$cur"); return ;;
        --format) mapfile -t COMPREPLY < <(compgen -W 'wav flac aiff aif au caf w64 ogg opus raw' -- "$cur"); return ;;
        --rate) mapfile -t COMPREPLY < <(compgen -W '7200 8000 11025 14400 16000 21600 22050 44100 48000' -- "$cur"); return ;;
        -j | --jobs) mapfile -t COMPREPLY < <(compgen -W "1 2 4 $(nproc 2>/dev/null)" -- "$cur"); return ;;
        -O | --output-dir)
            local f
            while IFS= read -r f; do COMPREPLY+=("$(printf '%q/' "$f")"); done < <(compgen -d -- "$cur")
            return ;;
        -o | --output | --manifest) _rez_files "$cur" "${prev/--manifest/csv|jsonl}"; return ;;
    esac
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && { _rez_files "$cur" "$types"; return; }
    done
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$common $own" -- "$cur")
        local j
        for j in "${!COMPREPLY[@]}"; do
            [[ ${COMPREPLY[j]} == *= ]] || COMPREPLY[j]+=' '
        done
        return
    fi
    _rez_files "$cur" "$types"
}
complete -o nospace -F _rez rezenc rezdec
