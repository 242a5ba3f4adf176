#!/usr/bin/env bash
# Checks a staged manual page against its program.
#
#   man_page_test.sh render  PAGE
#       The page renders with man -l at 80 columns, in the C and the UTF-8
#       locale, without a single groff warning, without a line wider than
#       that (text that is not filled, as examples, is never broken) and
#       with the sections a user looks for.
#   man_page_test.sh options PAGE PROGRAM
#       Every option that the program's own help text names is an entry of
#       the page's OPTIONS section. vlm_dump's help is its --help; vlm_add
#       has none and prints its usage line on a wrong command line.
#   man_page_test.sh functions PAGE HEADER
#       Every function that the C header declares is in the page's SYNOPSIS,
#       declared as the header declares it (and so is the visitor's type),
#       and every status code of the header is in its RETURN VALUE section.
#   man_page_test.sh example PAGE CC INCLUDE_DIR LIBRARY
#       The C program of the page's EXAMPLES, as a reader copies it from the
#       rendered page, builds without a warning against the header below
#       INCLUDE_DIR and the shared LIBRARY, and does what the page says: it
#       adds a measure and prints the store's records, and it gives the
#       library's text when the root is missing.
#
# The sections required depend on the page's section, the ending of its
# file name: a command's page (1) has OPTIONS and EXIT STATUS, a library's
# page (3) has RETURN VALUE.
set -uo pipefail
# man-db's system call filter cannot be set up in some containers; the page
# is ours, so it runs without it.
export MAN_DISABLE_SECCOMP=1

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

# The sections that a page of manual section $1 must have.
required_sections() {
  case $1 in
  1) sections=(NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO") ;;
  3) sections=(NAME SYNOPSIS DESCRIPTION "RETURN VALUE" ENVIRONMENT FILES EXAMPLES "SEE ALSO") ;;
  *) fail "no sections are known for a page of manual section $1" ;;
  esac
}

# The page as text, 80 columns wide; groff's warnings (all of them) go to
# the file named by $2.
render() {
  LC_ALL=$1 MANWIDTH=80 man --warnings=w -l "$page" 2>"$2"
}

# The option names (without dashes, each once) that a help text names:
# -name or --name at the start of a word or after '[', '|' or '('.
help_options() {
  grep -oE '(^|[][ |(])--?[a-z][a-z0-9-]*' | sed -E 's/^[][ |(]//; s/^--?//' | sort -u
}

# The option names (without dashes, each once) of the OPTIONS section's
# entries: the tag lines, 7 columns in, that begin with a dash.
page_options() {
  sed -n '/^OPTIONS$/,/^[A-Z]/p' | grep -E '^ {7}-' |
    grep -oE '(^|[ ,[])--?[a-z][a-z0-9-]*' | sed -E 's/^[ ,[]//; s/^--?//' | sort -u
}

# The options of help text $1 that page text $2 does not document.
missing_options() {
  comm -23 <(help_options <<<"$1") <(page_options <<<"$2")
}

# The lines of the rendered page's section named $1 (its heading and the
# next one included).
page_section() {
  sed -n "/^$1\$/,/^[A-Z]/p"
}

# The declarations of the header on standard input that name a velmora_
# function or function type, one a line, comments and preprocessor lines
# left out, white space made single, none after '(' or before ')'.
header_declarations() {
  perl -0777 -ne '
    s{/\*.*?\*/}{}gs;
    s{^\s*#.*$}{}mg;
    for (split /[;{}]/) {
      s/\s+/ /g; s/^ //; s/ $//; s/\( /(/g; s/ \)/)/g;
      print "$_;\n" if /\bvelmora_[a-z_]+\)?\(/;
    }'
}

# The name each declaration on standard input declares.
declared_names() {
  grep -oE 'velmora_[a-z_]+\)?\(' | sed -E 's/\)?\($//'
}

# The status codes of the header on standard input, each once.
header_codes() {
  perl -0777 -pe 's{/\*.*?\*/}{}gs' | grep -oE '\bVELMORA_(OK|END|E_[A-Z_]+)\b' | sort -u
}

# The declarations $1 (one a line) that the SYNOPSIS of page text $2 lacks,
# each with what is wrong.
missing_declarations() {
  local synopsis declaration name
  synopsis=$(page_section SYNOPSIS <<<"$2" | tr '\n' ' ' | sed -E 's/[[:space:]]+/ /g; s/\( /(/g; s/ \)/)/g')
  while IFS= read -r declaration; do
    name=$(declared_names <<<"$declaration")
    if ! grep -qE "(^|[^a-z_])$name\)?\(" <<<"$synopsis"; then
      echo "$name: not in the SYNOPSIS"
    elif ! grep -qF -- "$declaration" <<<"$synopsis"; then
      echo "$name: not declared as the header declares it: $declaration"
    fi
  done <<<"$1"
}

# The codes $1 (one a line) that the RETURN VALUE section of page text $2
# does not name.
missing_codes() {
  local section code
  section=$(page_section "RETURN VALUE" <<<"$2")
  while IFS= read -r code; do
    grep -qE "(^|[^A-Za-z0-9_])$code([^A-Za-z0-9_]|\$)" <<<"$section" || echo "$code"
  done <<<"$1"
}

# The first program of the rendered page's EXAMPLES: the block of lines
# indented as its first "#include" is, taken out of the indent.
example_program() {
  page_section EXAMPLES | awk '
    !started && /^ *#include/ { started = 1; match($0, /^ */); indent = RLENGTH }
    started && /[^ ]/ && match($0, /^ */) && RLENGTH < indent { exit }
    started { print substr($0, indent + 1) }'
}

mode=$1 page=$2
[[ -f $page ]] || fail "no page at $page"
required_sections "${page##*.}"
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT

case $mode in
render)
  for locale in C C.UTF-8; do
    text=$(render "$locale" "$scratch/warnings") || fail "man -l $page failed in the $locale locale"
    if [[ -s $scratch/warnings ]]; then
      cat "$scratch/warnings" >&2
      fail "groff warns about $page in the $locale locale"
    fi
    # Widths are counted on the ASCII rendering, one byte a column.
    if [[ $locale == C ]]; then
      wide=$(LC_ALL=C awk 'length($0) > 80' <<<"$text")
      [[ -z $wide ]] || fail "$page has lines wider than 80 columns: $wide"
    fi
    for section in "${sections[@]}"; do
      grep -qx "$section" <<<"$text" || fail "$page has no $section section ($locale locale)"
    done
  done
  ;;
options)
  program=$3
  if [[ $(basename "$program") == vlm_add ]]; then
    help=$(LC_ALL=C "$program" 2>&1)
  else
    help=$(LC_ALL=C "$program" --help 2>&1)
  fi
  [[ -n $(help_options <<<"$help") ]] || fail "no option found in the help of $program: $help"
  text=$(render C "$scratch/warnings") || fail "man -l $page failed"

  # The comparison itself must be able to fail: the page with its first
  # OPTIONS entry taken out is missing that option.
  first=$(page_options <<<"$text" | head -n 1)
  cut=$(sed -E "/^OPTIONS\$/,/^[A-Z]/{/^ {7}--?$first([=, ]|\$)/d}" <<<"$text")
  [[ $(missing_options "$help" "$cut") == *"$first"* ]] ||
    fail "the check does not notice that option $first is gone from the page"

  missing=$(missing_options "$help" "$text")
  [[ -z $missing ]] || fail "$page does not document these options of $program: $(echo $missing)"
  ;;
functions)
  header=$3
  [[ -f $header ]] || fail "no header at $header"
  declarations=$(header_declarations <"$header")
  codes=$(header_codes <"$header")
  [[ $(declared_names <<<"$declarations" | grep -c .) -ge 2 ]] ||
    fail "too few declarations found in $header: $declarations"
  [[ $(grep -c . <<<"$codes") -ge 2 ]] || fail "too few status codes found in $header: $codes"
  text=$(render C "$scratch/warnings") || fail "man -l $page failed"

  # The comparisons themselves must be able to fail: a page whose SYNOPSIS
  # lacks the first function, or declares its first argument otherwise, or
  # whose RETURN VALUE section lacks the first code.
  first=$(declared_names <<<"$declarations" | head -n 1)
  cut=$(sed -E "/^SYNOPSIS\$/,/^[A-Z]/s/(^|[^a-z_])$first\(/\1gone(/g" <<<"$text")
  [[ $(missing_declarations "$declarations" "$cut") == *"$first: not in the SYNOPSIS"* ]] ||
    fail "the check does not notice that $first is gone from the SYNOPSIS"
  changed=$(sed -E "/^SYNOPSIS\$/,/^[A-Z]/s/(^|[^a-z_])$first\(/&changed /" <<<"$text")
  [[ $(missing_declarations "$declarations" "$changed") == *"$first: not declared as"* ]] ||
    fail "the check does not notice that $first is declared otherwise in the SYNOPSIS"
  first_code=$(head -n 1 <<<"$codes")
  cut=$(sed -E "/^RETURN VALUE\$/,/^[A-Z]/s/$first_code/GONE/g" <<<"$text")
  [[ $(missing_codes "$codes" "$cut") == *"$first_code"* ]] ||
    fail "the check does not notice that $first_code is gone from RETURN VALUE"

  missing=$(missing_declarations "$declarations" "$text")
  [[ -z $missing ]] || fail "$page does not document these functions of $header: $missing"
  missing=$(missing_codes "$codes" "$text")
  [[ -z $missing ]] || fail "$page does not document these codes of $header in RETURN VALUE: $(echo $missing)"
  ;;
example)
  cc=$3 include_dir=$4 library=$5
  text=$(render C "$scratch/warnings") || fail "man -l $page failed"
  example_program <<<"$text" >"$scratch/example.c"
  grep -q 'int main' "$scratch/example.c" || fail "no C program in the EXAMPLES of $page: $(cat "$scratch/example.c")"
  # EXAMPLE_FLAGS: more flags for the compiler, as a sanitized library needs.
  # shellcheck disable=SC2086
  "$cc" -std=c99 -Wall -Wextra -Werror ${EXAMPLE_FLAGS-} -I"$include_dir" -o "$scratch/example" "$scratch/example.c" \
    "$library" -Wl,-rpath,"$(dirname "$library")" || fail "the example of $page does not build"

  # Two runs on a fresh root: one record of src/a.c after the first, two
  # after the second, each "<time> <key> src/a.c 42/42" (the running total
  # is the latest value of the one key), stamped now.
  root="$scratch/a root"
  mkdir "$root" || exit 1
  before=$(date +%s)
  OBRAN_VLM_ROOT=$root OBRAN_VLM_USER=tester "$scratch/example" >"$scratch/first" 2>"$scratch/errors" ||
    fail "the example failed: $(cat "$scratch/errors")"
  OBRAN_VLM_ROOT=$root OBRAN_VLM_USER=tester "$scratch/example" >"$scratch/second" 2>>"$scratch/errors" ||
    fail "the example failed the second time: $(cat "$scratch/errors")"
  after=$(date +%s)
  [[ ! -s $scratch/errors ]] || fail "the example wrote to standard error: $(cat "$scratch/errors")"
  [[ -f $root/build_time.tester.1.vlm ]] || fail "the example stored nothing: $(ls "$root")"
  [[ $(grep -c . "$scratch/first") == 1 && $(grep -c . "$scratch/second") == 2 ]] ||
    fail "the example printed $(cat "$scratch/first") then $(cat "$scratch/second")"
  while read -r time key name values; do
    [[ $time =~ ^[0-9]+$ && $time -ge $before && $time -le $after && $key =~ ^[0-9a-f]{8}$ &&
       $name == src/a.c && $values == 42/42 ]] || fail "the example printed a wrong record: $time $key $name $values"
  done <"$scratch/second"

  # Without a root: the status of velmora_add and the library's framed text.
  OBRAN_VLM_ROOT="$scratch/no root" OBRAN_VLM_USER=tester "$scratch/example" >"$scratch/out" 2>"$scratch/errors" &&
    fail "the example succeeded without a root"
  grep -qx 'velmora_add: status 3' "$scratch/errors" && grep -q '^Kestal - Velmora: .*no root' "$scratch/errors" ||
    fail "the example said, without a root: $(cat "$scratch/errors")"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
exit 0
