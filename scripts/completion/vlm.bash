# Bash completion for vlm_add and vlm_dump.
#
# Installed as share/bash-completion/completions/vlm_add and as .../vlm_dump:
# one script under both names, each registering both commands, so that the
# bash-completion package's loader finds it by either name. It works without
# that package too (sourced from ~/.bashrc or by hand): its helpers
# (_filedir) are used when they are loaded, plain compgen otherwise.
#
# Completes options (vlm_dump's as its --help lists them, so that the list
# follows the program), the metric and user names of the stores under
# OBRAN_VLM_ROOT (from vlm_dump --list --csv), file names (directories for
# an option whose value --help names DIR), and the fixed
# words of --by, --sort, --every, --precision, --to, --gap, --before and --after. vlm_dump completes options on an empty
# word or one that starts with '-', store files (.vlm, .idx) on any other.

# Sets the caller's cur (the word under completion, whole), kept (its text
# before the piece that bash replaces) and prev (the whole word before it).
# Bash splits "-metric=bu" into "-metric", "=" and "bu" (and "T13:34" at
# ':') when '=' and ':' are in COMP_WORDBREAKS, and replaces only the last
# piece: when the cursor follows the '=' itself, it replaces nothing after
# it. Pieces join only when nothing separates them on COMP_LINE, when known.
_vlm_words()
{
    local -a whole=()
    local i piece joined rest gap line=${COMP_LINE-} at=0
    for ((i = 0; i <= COMP_CWORD && i < ${#COMP_WORDS[@]}; i++)); do
        piece=${COMP_WORDS[i]}
        joined=0
        if ((i > 0)) && [[ $piece == [=:] || ${COMP_WORDS[i - 1]} == [=:] ]]; then
            joined=1
        fi
        if [[ -n $line ]]; then
            rest=${line:at}
            gap=${rest%%[![:space:]]*}
            [[ -n $gap ]] && joined=0
            at=$((at + ${#gap} + ${#piece}))
        fi
        if ((joined)); then
            whole[${#whole[@]} - 1]+=$piece
        else
            whole+=("$piece")
        fi
    done
    cur=${whole[${#whole[@]} - 1]-}
    prev=
    ((${#whole[@]} > 1)) && prev=${whole[${#whole[@]} - 2]}
    piece=${COMP_WORDS[COMP_CWORD]-}
    [[ $piece == [=:] ]] && piece=
    kept=${cur%"$piece"}
    # Whether "--" came before the word: every word after it is a store file.
    after_dashes=0
    for ((i = 1; i < ${#whole[@]} - 1; i++)); do
        [[ ${whole[i]} == -- ]] && after_dashes=1
    done
}

# Adds to COMPREPLY each candidate that begins with cur, less the part of cur
# that bash keeps. A lone candidate that ends in '=' gets no space after it.
_vlm_offer()
{
    local candidate
    for candidate; do
        [[ $candidate == "$cur"* ]] && COMPREPLY+=("${candidate#"$kept"}")
    done
    if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == *= ]]; then
        compopt -o nospace 2>/dev/null
    fi
    return 0
}

# Sets the caller's program: the vlm_dump beside the command being completed
# when that is named by a path (build/stage/bin/vlm_add), else vlm_dump.
_vlm_program()
{
    local command=${COMP_WORDS[0]-}
    command=${command/#\~/$HOME}
    # A path typed with its spaces escaped, or in quotes, as the command
    # line holds it.
    if [[ $command == */* && ! -e $command ]]; then
        command=${command//\\ / }
        command=${command#[\"\']}
        command=${command%[\"\']}
    fi
    program=vlm_dump
    if [[ $command == */* && -x ${command%/*}/vlm_dump ]]; then
        program=${command%/*}/vlm_dump
    fi
}

# Sets the caller's field to field number $2 (from 1) of the CSV line $1,
# unquoted.
_vlm_csv_field()
{
    local rest=$1 k
    for ((k = 1; k <= $2; k++)); do
        field=
        if [[ $rest == \"* ]]; then
            rest=${rest:1}
            while [[ $rest == *\"* ]]; do
                field+=${rest%%\"*}
                rest=${rest#*\"}
                [[ $rest == \"* ]] || break
                field+=\"
                rest=${rest:1}
            done
            rest=${rest#,}
        elif [[ $rest == *,* ]]; then
            field=${rest%%,*}
            rest=${rest#*,}
        else
            field=$rest
            rest=
        fi
    done
}

# Offers, after prefix $1, the names in column $2 (1: metrics, 2: users) of
# the stores that vlm_dump --list shows under OBRAN_VLM_ROOT, each once,
# quoted for the shell.
_vlm_offer_store_names()
{
    local prefix=$1 column=$2 program line field
    local -A seen=()
    local -a candidates=()
    _vlm_program
    while IFS= read -r line; do
        _vlm_csv_field "$line" "$column"
        [[ -z $field || -n ${seen[$field]-} ]] && continue
        seen[$field]=1
        printf -v field '%q' "$field"
        candidates+=("$prefix$field")
    done < <("$program" --list --csv 2>/dev/null | tail -n +2)
    _vlm_offer "${candidates[@]}"
}

# Sets the caller's found to what bash-completion's _filedir offers for the
# file name $1 (with $2: only names with that ending, and directories).
_vlm_filedir()
{
    local cur=$1
    local -a COMPREPLY=()
    _filedir ${2:+"$2"}
    found=("${COMPREPLY[@]}")
}

# Offers, after prefix $1, the file names that begin with $2; with $3
# (an extglob of endings such as '@(vlm|idx)', as _filedir takes), only the
# names with one of those endings, and the directories; with $3 '-d' (which
# no name ends with), only the directories. Through bash-completion's _filedir when it is loaded.
_vlm_offer_files()
{
    local prefix=$1 value=$2 pattern=${3-} name
    local -a found=() names=()
    if declare -F _filedir >/dev/null; then
        _vlm_filedir "$value" "$pattern"
    else
        mapfile -t names < <(compgen -f -- "$value")
        for name in "${names[@]}"; do
            if [[ -z $pattern || -d $name || $name == *.$pattern ]]; then
                found+=("$name")
            fi
        done
        compopt -o filenames 2>/dev/null
    fi
    # bash quotes file names and marks directories only when it replaces
    # the whole name: not when the option is part of the replaced text.
    [[ $kept == "$prefix" ]] || compopt +o filenames 2>/dev/null
    for name in "${found[@]}"; do
        [[ $prefix$name == "$cur"* ]] && COMPREPLY+=("${prefix#"$kept"}$name")
    done
    return 0
}

_vlm_add()
{
    local cur kept prev after_dashes
    COMPREPLY=()
    _vlm_words
    case $cur in
    -metric=*) _vlm_offer_store_names -metric= 1 ;;
    -file=*) _vlm_offer_files -file= "${cur#-file=}" ;;
    -user=*) ;; # accepted and ignored by vlm_add: nothing to offer
    -* | '') _vlm_offer -metric= -file= -user= ;;
    esac
    return 0
}

# Sets the caller's option_names (as --help spells them, with their dashes,
# in order) and option_values (the name of each option's value, keyed by
# the option's name without dashes; set only for options that take one)
# from what vlm_dump --help lists.
_vlm_dump_options()
{
    local program line name value
    local pattern='(^|[][ |(])(--?[a-z][a-z0-9-]*)(=[^] |]*)?'
    local -A seen=()
    _vlm_program
    while IFS= read -r line; do
        while [[ $line =~ $pattern ]]; do
            line=${line#*"${BASH_REMATCH[0]}"}
            name=${BASH_REMATCH[2]#-}
            name=${name#-}
            value=${BASH_REMATCH[3]}
            if [[ -z ${seen[$name]-} ]]; then
                seen[$name]=1
                option_names+=("${BASH_REMATCH[2]}")
            fi
            if [[ -n $value && -z ${option_values[$name]-} ]]; then
                value=${value#=}
                option_values[$name]=${value%[:;.,)]}
                [[ -n ${option_values[$name]} ]] || option_values[$name]=VALUE
            fi
        done
    done < <(LC_ALL=C "$program" --help 2>/dev/null)
}

_vlm_dump()
{
    local cur kept prev after_dashes option= value prefix name
    local -a option_names=()
    local -A option_values=()
    COMPREPLY=()
    _vlm_words
    if ((after_dashes)); then
        _vlm_offer_files "" "$cur" '@(vlm|idx)'
        return 0
    fi
    _vlm_dump_options

    # The option whose value is being completed: "--svg=ch" or "--svg ch".
    if [[ $cur == -*=* ]]; then
        option=${cur%%=*}
        value=${cur#*=}
        prefix=$option=
    elif [[ $prev == -?* && $prev != *=* ]]; then
        option=$prev
        value=$cur
        prefix=
    fi
    name=${option#-}
    name=${name#-}
    if [[ -n $option && -n ${option_values[$name]-} ]]; then
        case $name:${option_values[$name]} in
        *:METRIC_ID) _vlm_offer_store_names "$prefix" 1 ;;
        *:USER_NAME) _vlm_offer_store_names "$prefix" 2 ;;
        *:FILE* | *:NAME) _vlm_offer_files "$prefix" "$value" ;;
        *:DIR) _vlm_offer_files "$prefix" "$value" -d ;;
        sort:*) _vlm_offer "${prefix}max" "${prefix}mean" "${prefix}median" "${prefix}p90" "${prefix}p99" \
            "${prefix}min" "${prefix}sum" "${prefix}last" "${prefix}count" ;;
        every:*) _vlm_offer "${prefix}1h" "${prefix}6h" "${prefix}1d" "${prefix}1w" "${prefix}1mo" ;;
        precision:*) _vlm_offer "${prefix}s" "${prefix}ms" "${prefix}us" "${prefix}ns" ;;
        to:*) _vlm_offer "${prefix}prometheus" "${prefix}influxdb" ;;
        since:* | until:*) _vlm_offer "${prefix}now" "${prefix}today" "${prefix}yesterday" ;;
        before:* | after:*) _vlm_offer "${prefix}build:-1" "${prefix}build:-2" "${prefix}now-7d..now" ;;
        gap:*) _vlm_offer "${prefix}10m" "${prefix}30m" "${prefix}1h" ;;
        # A value spelled in lower case is a word of its own (--by=file).
        *:[a-z]*) _vlm_offer "$prefix${option_values[$name]}" ;;
        esac
        return 0
    fi

    if [[ -z $cur || $cur == -* ]]; then
        local -a candidates=()
        local spelled
        for spelled in "${option_names[@]}"; do
            name=${spelled#-}
            name=${name#-}
            [[ $cur == --* ]] && spelled=--$name
            [[ -n ${option_values[$name]-} ]] && spelled+==
            candidates+=("$spelled")
        done
        _vlm_offer "${candidates[@]}"
    else
        _vlm_offer_files "" "$cur" '@(vlm|idx)'
    fi
    return 0
}

complete -F _vlm_add vlm_add
complete -F _vlm_dump vlm_dump
