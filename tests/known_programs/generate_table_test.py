"""The table generator on small databases: a valid one and its harmless variants are made into
a table, and every kind of fault stops it with exit status 1 and the one line that names the
file, the entry and the fault, without a traceback and without writing the table.

    python3 generate_table_test.py    (run by ctest)
"""

import copy
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

GENERATOR = pathlib.Path(__file__).resolve().parents[2] / "known_programs" / "generate_table.py"

XO = "0123456789abcdef0123456789abcdef01234567"
C8 = "fedcba9876543210fedcba9876543210fedcba98"
QP = "00112233445566778899aabbccddeeff00112233"


def platform(platform_id, **quirks):
    rules = dict(shift=False, memoryIncrementByX=False, memoryLeaveIUnchanged=False, wrap=False,
                 jump=False, vblank=False, logic=False)
    rules.update(quirks)
    return {"id": platform_id, "name": platform_id, "release": "1978",
            "displayResolutions": ["64x32"], "defaultTickrate": 15, "quirks": rules}


PLATFORMS = [
    platform("originalChip8", vblank=True, logic=True),
    platform("chip8x", vblank=True, logic=True),
    platform("superchip", shift=True, memoryLeaveIUnchanged=True, jump=True),
    platform("xochip", wrap=True),
]

# One entry of each shape: every key the database uses, one plain CHIP-8 image, and one that
# lists no platform but the one whose rules it changes.
ROMS = {
    XO: {
        "title": "Weave",
        "file": "weave.xo8",
        "authors": ["Ann", "Bo"],
        "release": "2016-04-01",
        "platforms": ["xochip", "superchip"],
        "quirkyPlatforms": {"xochip": {"wrap": False}},
        "tickrate": 1000,
        "colors": {"pixels": ["#000000", "#ff00ff", "#00FF00", "#ffffff"],
                   "buzzer": "#ffaa00", "silence": "#000000"},
        "keys": {"up": 5, "down": 8, "left": 7, "right": 9, "a": 6, "b": 4, "player2Up": 1,
                 "player2Down": 15},
    },
    C8: {"title": "Lines", "file": "lines.ch8", "platforms": ["originalChip8", "chip8x"]},
    QP: {"title": "Shift", "file": "shift.ch8", "platforms": [],
         "quirkyPlatforms": {"superchip": {"memoryLeaveIUnchanged": False, "shift": False}}},
}

LARGEST_TICK_RATE = (2**32 - 1) // 60


def put(*path_and_value):
    """A change that sets the value at the path of keys (and list indices) given before it."""
    *path, value = path_and_value

    def change(data):
        for key in path[:-1]:
            data = data[key]
        data[path[-1]] = value
    return change


def drop(*path):
    def change(data):
        for key in path[:-1]:
            data = data[key]
        del data[path[-1]]
    return change


def rename(*path_and_name):
    """A change that gives the key at the path a new name, keeping its value."""
    *path, name = path_and_name

    def change(data):
        for key in path[:-1]:
            data = data[key]
        data[name] = data.pop(path[-1])
    return change


def edit(old, new):
    """A change to the file's text: its first old becomes new."""
    return (old, new)


def file_text(data, change):
    if isinstance(change, bytes):
        return change
    if isinstance(change, tuple):
        old, new = change
        text = json.dumps(data, indent=1)
        assert old in text, f"{old!r} is not in the fixture"
        return text.replace(old, new, 1).encode()
    data = copy.deepcopy(data)
    if change is not None:
        change(data)
    return json.dumps(data, indent=1).encode()


def run_generator(roms_change=None, platforms_change=None):
    """(exit status, standard error, whether the table was written) for the fixtures changed."""
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        (folder / "roms.json").write_bytes(file_text(ROMS, roms_change))
        (folder / "platforms.json").write_bytes(file_text(PLATFORMS, platforms_change))
        result = subprocess.run(
            [sys.executable, "-B", str(GENERATOR), "roms.json", "platforms.json", "table.cpp"],
            cwd=folder, capture_output=True, text=True, timeout=60)
        return result.returncode, result.stderr, (folder / "table.cpp").exists()


# Variants the database's form allows, each of which must still make a table.
ACCEPTED = [
    ("the fixture as it is", None),
    ("two colours, one plane's", put(XO, "colors", "pixels", ["#000000", "#ffffff"])),
    ("colours without pixels", drop(XO, "colors", "pixels")),
    ("the largest tick rate", put(XO, "tickrate", LARGEST_TICK_RATE)),
    ("keypad keys 0 and 15", put(XO, "keys", {"up": 0, "down": 15})),
    ("no authors", put(XO, "authors", [])),
    ("a platform without rule changes", put(XO, "quirkyPlatforms", "xochip", {})),
]

# (what, file, change, the line expected). The entries are named by SHA-1 and title.
XO_ENTRY = f'roms.json: entry {XO} ("Weave")'
C8_ENTRY = f'roms.json: entry {C8} ("Lines")'
REFUSED = [
    # The JSON text itself.
    ("roms.json cut short", "roms", b'{\n "' + XO.encode() + b'": {\n  "title": "We',
     "roms.json:3:12: malformed JSON: Unterminated string starting at"),
    ("a comma too many", "roms", b'{\n "' + C8.encode() + b'": {\n  "title": "Lines",,\n',
     "roms.json:3:20: malformed JSON: Expecting property name enclosed in double quotes"),
    ("bytes that are not UTF-8", "roms", b'{\n "\xff": {}}',
     "roms.json:2:3: not UTF-8 text (byte 0xff)"),
    ("a list of entries", "roms", b"[]",
     "roms.json: must hold one object of entries by SHA-1, not []"),
    ("NaN for a number", "roms", edit('"tickrate": 1000', '"tickrate": NaN'),
     f'{XO_ENTRY}: "tickrate" must be a whole number, not NaN'),
    # Keys given twice, which json would merge with the later one winning.
    ("a SHA-1 given twice", "roms", edit(f'"{C8}": {{', f'"{XO}": {{'),
     f'roms.json: entry {XO} ("Lines"): SHA-1 also given for "Weave"'),
    ("a key given twice", "roms", edit('"title": "Lines",', '"title": "Lines", "title": "L",'),
     f'roms.json: entry {C8} ("L"): key "title" given twice'),
    ("a rule given twice", "roms", edit('"wrap": false', '"wrap": false, "wrap": true'),
     f'{XO_ENTRY}: rule "wrap" given twice in "quirkyPlatforms.xochip"'),
    # The SHA-1 and the entry.
    ("a SHA-1 in capitals", "roms", rename(C8, C8.upper()),
     f'roms.json: entry "{C8.upper()}" ("Lines"): the SHA-1 must be 40 lowercase hexadecimal '
     "digits"),
    ("a SHA-1 cut short", "roms", rename(C8, C8[:39]),
     f'roms.json: entry "{C8[:39]}" ("Lines"): the SHA-1 must be 40 lowercase hexadecimal '
     "digits"),
    ("a string for an entry", "roms", put(C8, "Lines"),
     f'roms.json: entry {C8}: must be an object, not "Lines"'),
    ("a misspelt key", "roms", rename(XO, "platforms", "platfroms"),
     f'{XO_ENTRY}: unknown key "platfroms" (did you mean "platforms"?)'),
    ("a key the database has not", "roms", put(C8, "startAddress", 512),
     f'{C8_ENTRY}: unknown key "startAddress"'),
    ("no title", "roms", drop(C8, "title"), f'roms.json: entry {C8}: "title" is missing'),
    ("no platforms", "roms", drop(C8, "platforms"), f'{C8_ENTRY}: "platforms" is missing'),
    ("an empty title", "roms", put(C8, "title", ""),
     f'roms.json: entry {C8}: "title" must be a non-empty string, not ""'),
    ("a number for a title", "roms", put(C8, "title", 7),
     f'roms.json: entry {C8}: "title" must be a non-empty string, not 7'),
    ("no file name", "roms", put(C8, "file", None),
     f'{C8_ENTRY}: "file" must be a non-empty string, not null'),
    ("one author as a string", "roms", put(XO, "authors", "Ann"),
     f'{XO_ENTRY}: "authors" must be a list, not "Ann"'),
    ("a number among the authors", "roms", put(XO, "authors", 1, 3),
     f'{XO_ENTRY}: "authors[1]" must be a non-empty string, not 3'),
    ("a number for a release", "roms", put(XO, "release", 2016),
     f'{XO_ENTRY}: "release" must be a non-empty string, not 2016'),
    # Platforms.
    ("one platform as a string", "roms", put(C8, "platforms", "originalChip8"),
     f'{C8_ENTRY}: "platforms" must be a list, not "originalChip8"'),
    ("a misspelt platform after the one chosen", "roms", put(XO, "platforms", 1, "superchp"),
     f'{XO_ENTRY}: unknown platform "superchp" in "platforms" (did you mean "superchip"?)'),
    ("a platform listed twice", "roms", put(C8, "platforms", ["chip8x", "chip8x"]),
     f'{C8_ENTRY}: "platforms" lists "chip8x" twice'),
    ("no platform at all", "roms", put(C8, "platforms", []),
     f'{C8_ENTRY}: no platform: "platforms" is empty and "quirkyPlatforms" names none'),
    ("a list for the changed platforms", "roms", put(XO, "quirkyPlatforms", ["xochip"]),
     f'{XO_ENTRY}: "quirkyPlatforms" must be an object, not ["xochip"]'),
    ("a changed platform the database has not", "roms",
     rename(XO, "quirkyPlatforms", "xochip", "xo-chip"),
     f'{XO_ENTRY}: unknown platform "xo-chip" in "quirkyPlatforms" (did you mean "xochip"?)'),
    ("true for a platform's changes", "roms", put(XO, "quirkyPlatforms", "xochip", True),
     f'{XO_ENTRY}: "quirkyPlatforms.xochip" must be an object, not true'),
    ("a misspelt rule", "roms", rename(XO, "quirkyPlatforms", "xochip", "wrap", "wrp"),
     f'{XO_ENTRY}: unknown rule "wrp" in "quirkyPlatforms.xochip" (did you mean "wrap"?)'),
    ("a number for a rule", "roms", put(XO, "quirkyPlatforms", "xochip", "wrap", 0),
     f'{XO_ENTRY}: "quirkyPlatforms.xochip.wrap" must be true or false, not 0'),
    # The tick rate.
    ("true for a tick rate", "roms", put(XO, "tickrate", True),
     f'{XO_ENTRY}: "tickrate" must be a whole number, not true'),
    ("a string for a tick rate", "roms", put(XO, "tickrate", "15"),
     f'{XO_ENTRY}: "tickrate" must be a whole number, not "15"'),
    ("a fraction for a tick rate", "roms", put(XO, "tickrate", 15.5),
     f'{XO_ENTRY}: "tickrate" must be a whole number, not 15.5'),
    ("a tick rate of 0", "roms", put(XO, "tickrate", 0),
     f'{XO_ENTRY}: "tickrate" must be a whole number from 1 to {LARGEST_TICK_RATE}, not 0'),
    ("a tick rate past 32 bits a second", "roms", put(XO, "tickrate", LARGEST_TICK_RATE + 1),
     f'{XO_ENTRY}: "tickrate" must be a whole number from 1 to {LARGEST_TICK_RATE}, '
     f"not {LARGEST_TICK_RATE + 1}"),
    # Colours.
    ("a string for the colours", "roms", put(XO, "colors", "red"),
     f'{XO_ENTRY}: "colors" must be an object, not "red"'),
    ("a misspelt colour key", "roms", rename(XO, "colors", "pixels", "pixles"),
     f'{XO_ENTRY}: unknown key "pixles" in "colors" (did you mean "pixels"?)'),
    ("three plane colours", "roms", put(XO, "colors", "pixels", ["#000000"] * 3),
     f'{XO_ENTRY}: "colors.pixels" must list 2 colours (one plane) or 4 (two planes), not 3'),
    ("a short colour", "roms", put(XO, "colors", "pixels", 2, "#fff"),
     f'{XO_ENTRY}: "colors.pixels[2]" must be a colour "#rrggbb", not "#fff"'),
    ("a number for a colour", "roms", put(XO, "colors", "pixels", 0, 16777215),
     f'{XO_ENTRY}: "colors.pixels[0]" must be a colour "#rrggbb", not 16777215'),
    ("a colour by name", "roms", put(XO, "colors", "buzzer", "orange"),
     f'{XO_ENTRY}: "colors.buzzer" must be a colour "#rrggbb", not "orange"'),
    # Keys.
    ("a list for the keys", "roms", put(XO, "keys", [5, 8]),
     f'{XO_ENTRY}: "keys" must be an object, not [5, 8]'),
    ("a keypad role the database has not", "roms", rename(XO, "keys", "a", "fire"),
     f'{XO_ENTRY}: unknown keypad role "fire" in "keys"'),
    ("a key past the keypad", "roms", put(XO, "keys", "up", 16),
     f'{XO_ENTRY}: "keys.up" must be a keypad key from 0 to 15, not 16'),
    ("true for a key", "roms", put(XO, "keys", "a", True),
     f'{XO_ENTRY}: "keys.a" must be a keypad key, not true'),
    # platforms.json, whose ids are the platforms an entry may name.
    ("platforms.json cut short", "platforms", b'[\n {"id": "xochip"',
     "platforms.json:2:17: malformed JSON: Expecting ',' delimiter"),
    ("an object of platforms", "platforms", b"{}",
     "platforms.json: must hold a list of platforms, not {}"),
    ("a string for a platform", "platforms", put(1, "chip8x"),
     'platforms.json: platform 2: must be an object, not "chip8x"'),
    ("a platform id given twice", "platforms", put(3, "id", "superchip"),
     'platforms.json: platform "superchip": id also given to platform 3'),
    ("a misspelt platform key", "platforms", rename(0, "quirks", "quirk"),
     'platforms.json: platform "originalChip8": unknown key "quirk" (did you mean "quirks"?)'),
    ("a misspelt platform rule", "platforms", rename(3, "quirks", "vblank", "vblnak"),
     'platforms.json: platform "xochip": unknown rule "vblnak" in "quirks" '
     '(did you mean "vblank"?)'),
    ("a string for a platform rule", "platforms", put(3, "quirks", "wrap", "yes"),
     'platforms.json: platform "xochip": "quirks.wrap" must be true or false, not "yes"'),
    ("a screen size with a star", "platforms", put(0, "displayResolutions", ["64*32"]),
     'platforms.json: platform "originalChip8": "displayResolutions[0]" must be a screen size '
     '"WIDTHxHEIGHT", not "64*32"'),
    ("no default tick rate", "platforms", drop(2, "defaultTickrate"),
     'platforms.json: platform "superchip": "defaultTickrate" is missing'),
    ("an entry's platform missing from platforms.json", "platforms", drop(2),
     f'{XO_ENTRY}: unknown platform "superchip" in "platforms"'),
]


class GenerateTable(unittest.TestCase):
    def test_makes_a_table_of_a_valid_database_and_its_harmless_variants(self):
        for what, change in ACCEPTED:
            with self.subTest(what):
                status, errors, written = run_generator(roms_change=change)
                self.assertEqual((status, errors), (0, ""))
                self.assertTrue(written)

    def test_refuses_each_fault_in_one_line_that_names_it(self):
        for what, file, change, expected in REFUSED:
            with self.subTest(what):
                changes = {f"{file}_change": change}
                status, errors, written = run_generator(**changes)
                self.assertEqual(errors, expected + "\n")
                self.assertEqual(status, 1)
                self.assertFalse(written, "the table was written all the same")


if __name__ == "__main__":
    unittest.main()
