#!/usr/bin/env python3
"""Writes the C++ table of known program images from the program database.

    generate_table.py ROMS_JSON PLATFORMS_JSON OUTPUT_CPP

Each image becomes one entry, sorted by SHA-1: its title, the platform it runs on (the
first listed that Tinkerloom has; an image that lists none runs on the platform of its own
changed rules), the changes the image makes to that platform's rules, its instructions per
frame and, when it names four, the colours of its two drawing planes. The database is
checked first (database_checks.py): a fault in it, or anything in it this script does not
understand, stops the build with a line naming it.
"""

import re
import sys
from pathlib import Path

import database_checks

# The database's platforms and the rows of core/include/core/platforms.hpp that run them, read
# from that file's text: each row's .platform and .databaseIds, and databasePlatformsNotRun,
# the platforms a program is passed over for, to the next one it lists.
PLATFORM_TABLE = Path(__file__).resolve().parent.parent / "core/include/core/platforms.hpp"


class PlatformTableError(Exception):
    pass


def string_literals(text, what):
    """The string literals of a brace list's inside, which must hold nothing else."""
    items = [item.strip() for item in text.split(",") if item.strip()]
    for item in items:
        if not re.fullmatch(r'"[A-Za-z0-9_-]+"', item):
            raise PlatformTableError(f"{what} holds {item!r}, not a plain string literal")
    return [item[1:-1] for item in items]


def read_platform_table(path):
    """{database id: Platform enumerator} of the rows, and the set of ids no row runs."""
    text = path.read_text(encoding="utf-8")
    table = re.search(r"platformTable\{\{(.*?)\n\}\};", text, re.DOTALL)
    if not table:
        raise PlatformTableError(f"{path}: no 'platformTable{{{{ ... }}}};' found")
    rows = re.split(r"\.platform = Platform::", table.group(1))[1:]
    if not rows:
        raise PlatformTableError(f"{path}: platformTable has no row with .platform = Platform::")
    platforms = {}
    for row in rows:
        name = re.match(r"\w+", row).group(0)
        ids = re.findall(r"\.databaseIds = \{([^}]*)\}", row)
        if len(ids) != 1:
            raise PlatformTableError(f"{path}: row Platform::{name} has {len(ids)} .databaseIds "
                                     "= {...}, not one")
        for database_id in string_literals(ids[0], f"{path}: Platform::{name}'s .databaseIds"):
            if database_id in platforms:
                raise PlatformTableError(f"{path}: database id {database_id!r} is in two rows")
            platforms[database_id] = name
    not_run = re.search(r"databasePlatformsNotRun\{([^}]*)\}", text)
    if not not_run:
        raise PlatformTableError(f"{path}: no databasePlatformsNotRun{{...}}")
    skipped = set(string_literals(not_run.group(1), f"{path}: databasePlatformsNotRun"))
    if skipped & platforms.keys():
        raise PlatformTableError(f"{path}: {sorted(skipped & platforms.keys())} both run and "
                                 "not run")
    return platforms, skipped


try:
    PLATFORMS, SKIPPED_PLATFORMS = read_platform_table(PLATFORM_TABLE)
except (OSError, UnicodeError, PlatformTableError) as error:
    sys.exit(f"generate_table.py: {error}")

# The database's rules and the fields of Quirks they set; the two load/store rules together
# give IndexAfterLoadStore.
BOOLEAN_QUIRKS = {
    "shift": "shiftReadsVx",
    "wrap": "wrapSprites",
    "jump": "jumpWithVx",
    "vblank": "waitForDisplay",
    "logic": "logicResetsVf",
}
LOAD_STORE_QUIRKS = {"memoryIncrementByX", "memoryLeaveIUnchanged"}
RULE_NAMES = sorted(BOOLEAN_QUIRKS.keys() | LOAD_STORE_QUIRKS)


class DatabaseError(Exception):
    pass


def cpp_string(text):
    """A C++ string literal: printable ASCII as it is, every other byte as an octal escape."""
    out = []
    for byte in text.encode("utf-8"):
        character = chr(byte)
        if character in '"\\?':
            out.append("\\" + character)
        elif 0x20 <= byte < 0x7F:
            out.append(character)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def chosen_platform(sha1, entry):
    for platform in entry.get("platforms", []):
        if platform in PLATFORMS:
            return platform
        if platform not in SKIPPED_PLATFORMS:
            raise DatabaseError(f"{sha1}: unknown platform {platform!r}")
    for platform in entry.get("quirkyPlatforms", {}):
        if platform in PLATFORMS:
            return platform
    raise DatabaseError(f"{sha1}: no platform Tinkerloom runs")


def quirk_changes(sha1, platform, entry, platform_quirks):
    """The six fields of QuirkChanges, in order; std::nullopt keeps the platform's rule."""
    changes = entry.get("quirkyPlatforms", {}).get(platform, {})
    fields = dict.fromkeys(["shiftReadsVx", "loadStore", "wrapSprites", "jumpWithVx",
                            "waitForDisplay", "logicResetsVf"], "std::nullopt")
    for name, value in changes.items():
        if not isinstance(value, bool):
            raise DatabaseError(f"{sha1}: rule {name!r} is not true or false")
        if name in BOOLEAN_QUIRKS:
            fields[BOOLEAN_QUIRKS[name]] = "true" if value else "false"
        elif name not in LOAD_STORE_QUIRKS:
            raise DatabaseError(f"{sha1}: unknown rule {name!r}")
    if LOAD_STORE_QUIRKS & changes.keys():
        merged = dict(platform_quirks[platform])
        merged.update(changes)
        if merged.get("memoryLeaveIUnchanged", False):
            load_store = "unchanged"
        elif merged.get("memoryIncrementByX", False):
            load_store = "plusX"
        else:
            load_store = "plusXPlusOne"
        fields["loadStore"] = f"IndexAfterLoadStore::{load_store}"
    return "{" + ", ".join(fields.values()) + "}"


def plane_colours(sha1, entry):
    pixels = entry.get("colors", {}).get("pixels", [])
    if len(pixels) != 4:
        return "std::nullopt"
    packed = []
    for colour in pixels:
        if not isinstance(colour, str) or not re.fullmatch(r"#[0-9a-fA-F]{6}", colour):
            raise DatabaseError(f"{sha1}: colour {colour!r} is not #rrggbb")
        packed.append("0xFF" + colour[1:].upper() + "u")
    return "PlaneColours{" + ", ".join(packed) + "}"


def instructions_per_frame(sha1, entry):
    tickrate = entry.get("tickrate", 0)
    if not isinstance(tickrate, int) or tickrate < 0 or tickrate * 60 >= 2**32:
        raise DatabaseError(f"{sha1}: tick rate {tickrate!r} is not a usable count")
    return tickrate


def table_rows(roms, platform_quirks):
    rows = []
    for sha1 in sorted(roms):
        if not re.fullmatch(r"[0-9a-f]{40}", sha1):
            raise DatabaseError(f"{sha1!r} is not a SHA-1 in hexadecimal")
        entry = roms[sha1]
        title = entry.get("title")
        if not isinstance(title, str) or not title:
            raise DatabaseError(f"{sha1}: no title")
        platform = chosen_platform(sha1, entry)
        digest = ", ".join("0x" + sha1[i:i + 2] for i in range(0, 40, 2))
        rows.append(
            f"    {{{{{digest}}},\n"
            f"     {{{cpp_string(title)}, Platform::{PLATFORMS[platform]},\n"
            f"      {quirk_changes(sha1, platform, entry, platform_quirks)}, "
            f"{instructions_per_frame(sha1, entry)}, {plane_colours(sha1, entry)}}}}},\n")
    return rows


def main(arguments):
    if len(arguments) != 4:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    roms_path, platforms_path, output_path = arguments[1:]
    try:
        platforms = database_checks.read_platforms(platforms_path, RULE_NAMES)
        platform_quirks = {p["id"]: p.get("quirks", {}) for p in platforms}
        roms = database_checks.read_roms(roms_path, platform_quirks.keys(), RULE_NAMES)
        rows = table_rows(roms, platform_quirks)
    except database_checks.DatabaseFault as fault:
        print(fault, file=sys.stderr)
        return 1
    except (OSError, ValueError, KeyError, TypeError, DatabaseError) as error:
        print(f"generate_table.py: {error}", file=sys.stderr)
        return 1
    text = (
        "// Made at build time by known_programs/generate_table.py from\n"
        "// resources/program-database (the CHIP-8 database, MIT licence). Not to be edited.\n"
        '#include "known_programs/known_program_table.hpp"\n\n'
        "#include <array>\n\n"
        "namespace tinkerloom {\n\n"
        "namespace {\n\n"
        f"const std::array<KnownProgramEntry, {len(rows)}> table{{{{\n"
        + "".join(rows)
        + "}};\n\n"
        "} // namespace\n\n"
        "std::span<const KnownProgramEntry> knownProgramEntries() {\n"
        "    return table;\n"
        "}\n\n"
        "} // namespace tinkerloom\n")
    with open(output_path, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
