#!/usr/bin/env bash
# The manual pages made from the README tell the programs' options as the programs do: the
# page's synopsis or list of options gives every option that `--help` lists, and only those, and
# its synopsis has the usage line of `--help`, word for word. The pages render on an 80-column
# terminal without a complaint from groff, name themselves so that whatis and apropos find
# them, and hold none of the README's pictures or links as markup.
# usage: manual_pages_test.sh BIN_DIR MAN1_DIR
set -uo pipefail
bin_dir=$1
man_dir=$2
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

options_of() {
    grep -oE -- '--[a-z][a-z-]+' | sort -u
}

# program, and the sections of its page that list its options: from, up to
pages=("tinkerloom SYNOPSIS DESCRIPTION" "tinkerloom-run OPTIONS EXAMPLES")
for entry in "${pages[@]}"; do
    read -r program from to <<<"$entry"
    page="$man_dir/$program.1.gz"
    [[ -f "$page" ]] || {
        fail "no $page"
        continue
    }
    complaints=$(MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [[ -z "$complaints" ]] || fail "groff complains about $program(1): $complaints"
    whatis=$(lexgrog "$page" 2>&1)
    grep -qF "\"$program - " <<<"$whatis" || fail "$program(1) does not name itself: $whatis"

    text=$(MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
    # A terminal shows no pictures and follows no links: none may be left as markup.
    leftovers=$(grep -nE '\(Image: |<#[a-z-]*>|!\[|\]\(#' <<<"$text")
    [[ -z "$leftovers" ]] || fail "$program(1) shows pictures or links as markup: $leftovers"
    listed=$(sed -n "/^$from\$/,/^$to\$/p" <<<"$text")
    [[ -n "$listed" ]] || fail "$program(1) has no $from section"
    help=$(DISPLAY= "$bin_dir/$program" --help 2>&1) || fail "$program --help exited with $?"
    # One word for one thing: the usage line names its arguments as the synopsis does.
    usage=$(sed -n '1s/^Usage: //p' <<<"$help")
    synopsis=$(sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' <<<"$text" | tr -s ' ')
    [[ -n "$usage" ]] || fail "$program --help does not begin with its usage line"
    grep -qF -- "$usage" <<<"$synopsis" ||
        fail "$program --help says \"$usage\", which is not in the SYNOPSIS of $program(1): $synopsis"
    for option in $(options_of <<<"$help"); do
        grep -qF -- "$option" <<<"$listed" ||
            fail "$program(1) does not tell $option under $from, which --help lists"
    done
    for option in $(options_of <<<"$listed"); do
        grep -qF -- "$option" <<<"$help" ||
            fail "$program(1) tells $option under $from, which $program --help does not list"
    done
done

((failures == 0)) || exit 1
echo "manual pages test passed"
