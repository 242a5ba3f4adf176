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
set -uo pipefail
# man-db's system call filter cannot be set up in some containers; the page
# is ours, so it runs without it.
export MAN_DISABLE_SECCOMP=1

sections=(NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO")

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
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

mode=$1 page=$2
[[ -f $page ]] || fail "no page at $page"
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
*)
  fail "unknown mode $mode"
  ;;
esac
exit 0
