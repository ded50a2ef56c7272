#!/usr/bin/env bash
# The MIME type of program images compiles into a MIME database without complaint, gives
# .ch8, .sc8 and .mc8 files its type, and is the type the desktop entry opens.
# usage: mime_type_test.sh MIME_XML DESKTOP_FILE
set -uo pipefail
mime_xml=$1
desktop_file=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

mkdir -p "$work/mime/packages"
cp "$mime_xml" "$work/mime/packages/"
complaints=$(XDG_DATA_DIRS="$work" update-mime-database "$work/mime" 2>&1) || fail "update-mime-database: $complaints"
[[ -z "$complaints" ]] || fail "update-mime-database complained: $complaints"
type_file="$work/mime/application/x-chip8-program.xml"
[[ -f "$type_file" ]] || fail "no application/x-chip8-program in the compiled database"
for extension in ch8 sc8 mc8; do
    grep -qF "*.$extension" "$work/mime/globs2" || fail "*.$extension is not a glob of the type"
    grep -F "*.$extension" "$work/mime/globs2" | grep -qF "application/x-chip8-program" ||
        fail "*.$extension does not map to application/x-chip8-program"
done
grep -qxF "MimeType=application/x-chip8-program;" "$desktop_file" ||
    fail "the desktop entry does not open application/x-chip8-program"
grep -qE '^Exec=tinkerloom %f$' "$desktop_file" || fail "the desktop entry's Exec is not 'tinkerloom %f'"
echo "mime type test passed"
