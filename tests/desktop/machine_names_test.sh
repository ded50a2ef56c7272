#!/usr/bin/env bash
# Every text that says in a line what Tinkerloom runs names all four machines, so that none
# is left behind when one is added: the README's first paragraph, `tinkerloom --help`, the
# manual pages' NAME lines, the desktop entry, the metainfo, the Debian package's description,
# and on Windows the README.txt, the version resource and the packages' summary.
# usage: machine_names_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
machines=(CHIP-8 SUPER-CHIP MEGA-CHIP XO-CHIP)
failures=0
checked=0

# names_every_machine WHAT TEXT
names_every_machine() {
    local what=$1 text=$2 machine
    checked=$((checked + 1))
    if [[ -z "$text" ]]; then
        echo "FAILED: no text found for $what"
        failures=$((failures + 1))
        return
    fi
    for machine in "${machines[@]}"; do
        # The name as a word: "CHIP-8" inside "SUPER-CHIP-8" would not count.
        if ! grep -qE -- "(^|[^-A-Z])$machine([^-0-9A-Z]|$)" <<<"$text"; then
            echo "FAILED: $what does not name $machine: $text"
            failures=$((failures + 1))
        fi
    done
}

# The first paragraph after the title.
names_every_machine "the README's first paragraph" \
    "$(awk 'NR > 1 && /^$/ { if (seen) exit; next } NR > 1 { seen = 1; print }' \
        "$source_dir/README.md" | tr '\n' ' ')"
names_every_machine "tinkerloom --help" "$(DISPLAY= "$build_dir/bin/tinkerloom" --help 2>&1 | sed -n 2p)"
for page in tinkerloom tinkerloom-run; do
    names_every_machine "the NAME line of $page(1)" \
        "$(MANWIDTH=200 man -l "$build_dir/share/man/man1/$page.1.gz" 2>/dev/null | col -b |
            sed -n '/^NAME$/{n;p}')"
done
names_every_machine "the desktop entry's Comment" \
    "$(sed -n 's/^Comment=//p' "$source_dir/resources/desktop/org.tinkerloom.Tinkerloom.desktop")"
metainfo="$source_dir/resources/desktop/org.tinkerloom.Tinkerloom.metainfo.xml.in"
names_every_machine "the metainfo's summary" "$(sed -n 's:.*<summary>\(.*\)</summary>.*:\1:p' "$metainfo")"
names_every_machine "the metainfo's description" \
    "$(sed -n '/<p>/,/<\/p>/p' "$metainfo" | head -n 4 | tr '\n' ' ')"
# set(NAME "..." ) in a CMake file, the value whole even across lines.
cmake_value() {
    awk -v name="$2" '$0 ~ "set\\(" name "([ \"]|$)" { on = 1 } on { print } on && /"\)/ { exit }' "$1" |
        tr '\n' ' '
}
for variable in CPACK_PACKAGE_DESCRIPTION_SUMMARY CPACK_PACKAGE_DESCRIPTION; do
    names_every_machine "the Debian package's $variable" \
        "$(cmake_value "$source_dir/packaging/CMakeLists.txt" "$variable")"
done
names_every_machine "the Windows packages' summary" \
    "$(cmake_value "$source_dir/packaging/windows/windows_packages.cmake" CPACK_PACKAGE_DESCRIPTION_SUMMARY)"
names_every_machine "the Windows README.txt's first paragraph" \
    "$(awk 'NR > 3 && /^\r?$/ { exit } NR > 3 { print }' "$source_dir/resources/windows/README.txt" |
        tr '\n' ' ')"
names_every_machine "the Windows version resource's FileDescription" \
    "$(grep -F '"FileDescription"' "$source_dir/resources/windows/tinkerloom.rc.in")"

((failures == 0)) || exit 1
echo "machine names test passed: $checked texts name ${machines[*]}"
