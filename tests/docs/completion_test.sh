#!/usr/bin/env bash
# Completes command lines of vlm_add and vlm_dump with the staged bash
# completion, in a non-interactive bash given COMP_WORDS and COMP_CWORD, on
# a small store written by the staged vlm_add.
#
#   completion_test.sh plain   STAGE_DIR
#       Without the bash-completion package: the staged script named after
#       the command is sourced by hand.
#   completion_test.sh helpers STAGE_DIR
#       With the package's helpers: the script is found by the package's
#       loader under STAGE_DIR/share (status 77, skipped, without the
#       package).
set -uo pipefail

mode=$1 stage=$2
bash_completion=/usr/share/bash-completion/bash_completion
if [[ $mode == helpers && ! -f $bash_completion ]]; then
  echo "bash-completion is not installed: skipped"
  exit 77
fi

scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
export KESTALDIR=$stage OBRAN_VLM_ROOT=$scratch/root OBRAN_VLM_USER=tester LC_ALL=C
mkdir -p "$OBRAN_VLM_ROOT" "$scratch/work/src"
add() {
  "$stage/bin/vlm_add" "$@" || { echo "FAIL: vlm_add $* failed" >&2; exit 1; }
}
add -metric=build_time -file=src/a.c 42
add -metric=compile_ms -file=src/a.c 1520 48200
add -metric="two words" 7
OBRAN_VLM_USER=bob add -metric=other 1
cd "$scratch/work" || exit 1
touch sample.c store.vlm store.idx stuff.txt src/a.c

failures=0
# Without the staged bin/ by default: the completion finds vlm_dump beside
# a command named by its path, or on PATH when a case puts it there.
plain_path=$PATH
search_path=$stage/bin:$plain_path

# The replies, one a line, for the words $2... with the cursor in word $1.
replies() {
  PATH=$search_path bash --norc --noprofile -c '
    mode=$1 stage=$2 cword=$3; shift 3
    command=${1##*/}
    if [[ $mode == helpers ]]; then
      source /usr/share/bash-completion/bash_completion
      declare -F _filedir >/dev/null || { echo "no _filedir after loading bash-completion"; exit 1; }
      XDG_DATA_DIRS=$stage/share __load_completion "$command" || { echo "the loader found no $command"; exit 1; }
    else
      source "$stage/share/bash-completion/completions/$command" || exit 1
      ! declare -F _filedir >/dev/null || { echo "_filedir defined without bash-completion"; exit 1; }
    fi
    registered=$(complete -p "$command" 2>&1) || { echo "$registered"; exit 1; }
    function=${registered#* -F }
    function=${function%% *}
    COMP_WORDS=("$@") COMP_CWORD=$cword
    COMPREPLY=()
    "$function" "$command" "${COMP_WORDS[cword]}" "${COMP_WORDS[cword-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$mode" "$stage" "$@"
}

# expect WORDS CWORD WANTED [UNWANTED]: the words are separated by spaces;
# each of WANTED (separated by spaces; '~' stands for a space within a
# reply) is a reply and none of UNWANTED is.
# A completion that cannot be set up ends the test at once.
expect() {
  local -a words
  read -r -a words <<<"$1"
  # STAGE: the staged installation's path as typed, its spaces escaped.
  words[0]=${words[0]/#STAGE/${stage// /\\ }}
  local got word
  got=$(replies "$2" "${words[@]}") || { printf 'FAIL: "%s": %s\n' "$1" "$got"; exit 1; }
  for word in $3; do
    word=${word//\~/ }
    grep -qxF -- "$word" <<<"$got" ||
      { printf 'FAIL: "%s" (word %s) does not offer %s; it offers: %s\n' "$1" "$2" "$word" "$(echo $got)"; failures=$((failures + 1)); }
  done
  for word in ${4-}; do
    word=${word//\~/ }
    ! grep -qxF -- "$word" <<<"$got" ||
      { printf 'FAIL: "%s" (word %s) offers %s\n' "$1" "$2" "$word"; failures=$((failures + 1)); }
  done
}

metrics='build_time compile_ms other two\~words'

# vlm_add: its three options, metric names, file names. Bash splits a word
# at '=', so that "-metric=b" comes as "-metric", "=" and "b".
expect 'vlm_add -' 1 '-metric= -file= -user='
expect 'vlm_add -m' 1 '-metric=' '-file= -user='
expect 'vlm_add -metric =' 2 "$metrics"
expect 'vlm_add -metric = b' 3 'build_time' 'compile_ms other'
expect 'vlm_add -metric = tw' 3 'two\~words'
expect 'vlm_add -metric=c' 1 '-metric=compile_ms' '-metric=build_time compile_ms'
expect 'vlm_add -file = s' 3 'sample.c store.vlm stuff.txt src' 'build_time'
expect 'vlm_add -file = src/' 3 'src/a.c' 'sample.c'

# vlm_dump: options from its --help, in either spelling; the values of
# options with a value, given after '=' or as the next word.
expect 'vlm_dump -' 1 '-metric= -user= -count= --list --csv --json --latest --check --repair --svg= --every= --by= --help'
expect 'vlm_dump --' 1 '--metric= --list --recompute-totals --set-labels=' '-metric='
expect 'vlm_dump --csv --l' 2 '--list --latest --local --last= --labels=' '--csv'
expect 'vlm_dump -metric b' 2 'build_time' 'compile_ms'
expect 'vlm_dump --metric = c' 3 'compile_ms' 'build_time other'
expect 'vlm_dump --user =' 2 'tester bob'
expect 'vlm_dump --sort = m' 3 'max mean' 'last count'
expect 'vlm_dump --by =' 2 'file'
expect 'vlm_dump --every = 1' 3 '1h 1d 1w 1mo'
expect 'vlm_dump --influx --precision =' 3 's ms us ns'
expect 'vlm_dump --precision = m' 3 'ms' 's us ns'
expect 'vlm_dump --svg = st' 3 'store.vlm stuff.txt'
expect 'vlm_dump --file = src/' 3 'src/a.c'
expect 'vlm_dump --k' 1 '--key-of=' '--list --file='
expect 'vlm_dump --key-of = src/' 3 'src/a.c' 'sample.c'
expect 'vlm_dump --latest --openmetrics --te' 3 '--textfile=' '--latest --file='
expect 'vlm_dump --textfile = s' 3 'src' 'sample.c store.vlm store.idx stuff.txt'
expect 'vlm_dump --textfile s' 2 'src' 'sample.c stuff.txt'
expect 'vlm_dump st' 1 'store.vlm store.idx' 'stuff.txt'
expect 'vlm_dump -- s' 2 'store.vlm store.idx src' 'stuff.txt sample.c'

# Every option that vlm_dump --help names is offered, with '=' or without.
help_names=$(LC_ALL=C "$stage/bin/vlm_dump" --help | grep -oE '(^|[][ |(])--?[a-z][a-z0-9-]*' |
  sed -E 's/^[][ |(]//; s/^--?//' | sort -u)
offered_names=$(replies 1 vlm_dump -- | sed -E 's/^--//; s/=$//' | sort -u)
if [[ -z $help_names ]]; then
  echo "FAIL: no option in vlm_dump --help"
  failures=$((failures + 1))
elif [[ -n $(comm -23 <(echo "$help_names") <(echo "$offered_names")) ]]; then
  echo "FAIL: options of vlm_dump --help not offered:" $(comm -23 <(echo "$help_names") <(echo "$offered_names"))
  failures=$((failures + 1))
fi

# A command named by its path asks the vlm_dump beside it, even when none
# is on PATH.
search_path=$plain_path
expect "STAGE/bin/vlm_add -metric =" 2 "$metrics"
expect "STAGE/bin/vlm_dump --metric = b" 3 'build_time'
expect "STAGE/bin/vlm_dump --li" 1 '--list'

if ((failures > 0)); then
  echo "$failures failed expectations ($mode)"
  exit 1
fi
exit 0
