"""Reads the program database's files and refuses any fault in them, before a table is made.

Python's json keeps the last of a key given twice, takes true for the number 1, and leaves the
rest to whoever reads the result, so that a repeated SHA-1, a misspelt key or a value of the
wrong kind would build a table that is quietly wrong. Every file and entry is checked here
against what the database holds: the keys each object may have (the generator reads some,
the rest it passes over, but a key that is not among them is a fault), their kinds, and the
ranges the generated table needs. The first fault stops the build, reported in one line that
names the file, the entry and what is wrong with it.
"""

import difflib
import json
import re

# The keys of an entry of roms.json (its object under the image's SHA-1), and of the objects
# within it.
ROM_KEYS = ("title", "file", "platforms", "authors", "release", "tickrate", "colors", "keys",
            "quirkyPlatforms")
REQUIRED_ROM_KEYS = ("title", "file", "platforms")
COLOUR_KEYS = ("pixels", "buzzer", "silence")
KEYPAD_ROLES = ("up", "down", "left", "right", "a", "b", "player2Up", "player2Down")

# The keys of a platform of platforms.json.
PLATFORM_KEYS = ("id", "name", "release", "displayResolutions", "defaultTickrate", "quirks")
REQUIRED_PLATFORM_KEYS = ("id", "name", "displayResolutions", "defaultTickrate", "quirks")

# The table keeps an image's instructions per frame, and its instructions per second (at 60
# frames a second) are reckoned from them, in 32 bits.
LARGEST_TICK_RATE = (2**32 - 1) // 60
# The table keeps four colours, those of an XO-CHIP image's two drawing planes; one plane
# (CHIP-8 and SUPER-CHIP) has two.
PLANE_COLOUR_COUNTS = (2, 4)


class DatabaseFault(Exception):
    """A fault in the database; its text is the one line that reports it."""


class _Fault(Exception):
    """What is wrong with one entry, before the file and the entry are named."""


class JsonObject(dict):
    """A JSON object that also notes each key given more than once, with its earlier value."""

    def __init__(self, pairs):
        super().__init__()
        self.repeats = []
        for key, value in pairs:
            if key in self:
                self.repeats.append((key, self[key]))
            self[key] = value


def read_json(path):
    """The file's JSON value; malformed text is reported with its line and column."""
    with open(path, "rb") as file:
        data = file.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        line = data.count(b"\n", 0, error.start) + 1
        column = error.start - (data.rfind(b"\n", 0, error.start) + 1) + 1
        raise DatabaseFault(f"{path}:{line}:{column}: not UTF-8 text "
                            f"(byte 0x{data[error.start]:02x})") from None
    try:
        return json.loads(text, object_pairs_hook=JsonObject)
    except json.JSONDecodeError as error:
        raise DatabaseFault(
            f"{path}:{error.lineno}:{error.colno}: malformed JSON: {error.msg}") from None
    except RecursionError:
        raise DatabaseFault(f"{path}: malformed JSON: nested too deeply to read") from None


def read_platforms(path, rule_names):
    """The list of platforms of platforms.json, each checked; rule_names are the rules a
    platform's "quirks" may set."""
    platforms = read_json(path)
    if not isinstance(platforms, list):
        raise DatabaseFault(f"{path}: must hold a list of platforms, not {_shown(platforms)}")
    first_place = {}
    for number, platform in enumerate(platforms, start=1):
        label = f"platform {number}"
        if isinstance(platform, dict) and _is_name(platform.get("id")):
            label = f"platform {_quoted(platform['id'])}"
        try:
            _check_platform(platform, rule_names)
            if platform["id"] in first_place:
                raise _Fault(f"id also given to platform {first_place[platform['id']]}")
            first_place[platform["id"]] = number
        except _Fault as fault:
            raise DatabaseFault(f"{path}: {label}: {fault}") from None
    return platforms


def read_roms(path, platform_ids, rule_names):
    """The entries of roms.json by SHA-1, each checked; platform_ids are those of
    platforms.json, rule_names the rules a "quirkyPlatforms" platform may change."""
    roms = read_json(path)
    if not isinstance(roms, dict):
        raise DatabaseFault(
            f"{path}: must hold one object of entries by SHA-1, not {_shown(roms)}")
    platform_ids = tuple(platform_ids)
    # A repeated SHA-1 is reported under its later entry: the one json would have kept.
    if roms.repeats:
        sha1, earlier = roms.repeats[0]
        raise DatabaseFault(f"{path}: {_entry_label(sha1, roms[sha1])}: SHA-1 also given for "
                            f"{_title_of(earlier) or 'an earlier entry'}")
    for sha1, entry in roms.items():
        try:
            _check_rom(sha1, entry, platform_ids, rule_names)
        except _Fault as fault:
            raise DatabaseFault(f"{path}: {_entry_label(sha1, entry)}: {fault}") from None
    return roms


def _check_rom(sha1, entry, platform_ids, rule_names):
    if not re.fullmatch(r"[0-9a-f]{40}", sha1):
        raise _Fault("the SHA-1 must be 40 lowercase hexadecimal digits")
    _check_keys(entry, None, ROM_KEYS, REQUIRED_ROM_KEYS)
    _check_text(entry["title"], "title")
    _check_text(entry["file"], "file")
    if "release" in entry:
        _check_text(entry["release"], "release")
    if "authors" in entry:
        for place, author in _items(entry["authors"], "authors"):
            _check_text(author, place)
    _check_platform_list(entry["platforms"], platform_ids)
    if "quirkyPlatforms" in entry:
        _check_quirky_platforms(entry["quirkyPlatforms"], platform_ids, rule_names)
    if not entry["platforms"] and not entry.get("quirkyPlatforms"):
        raise _Fault('no platform: "platforms" is empty and "quirkyPlatforms" names none')
    if "tickrate" in entry:
        _check_whole_number(entry["tickrate"], "tickrate", 1, LARGEST_TICK_RATE)
    if "colors" in entry:
        _check_colours(entry["colors"])
    if "keys" in entry:
        _check_keys(entry["keys"], "keys", KEYPAD_ROLES, (), noun="keypad role")
        for role, key in entry["keys"].items():
            _check_whole_number(key, f"keys.{role}", 0, 15, noun="a keypad key")


def _check_platform_list(platforms, platform_ids):
    listed = set()
    for place, platform in _items(platforms, "platforms"):
        _check_text(platform, place)
        _check_known(platform, platform_ids, "platform", "platforms")
        if platform in listed:
            raise _Fault(f'"platforms" lists {_quoted(platform)} twice')
        listed.add(platform)


def _check_quirky_platforms(quirky, platform_ids, rule_names):
    _check_keys(quirky, "quirkyPlatforms", platform_ids, (), noun="platform")
    for platform, changes in quirky.items():
        _check_rules(changes, f"quirkyPlatforms.{platform}", rule_names)


def _check_colours(colours):
    _check_keys(colours, "colors", COLOUR_KEYS, ())
    if "pixels" in colours:
        pixels = list(_items(colours["pixels"], "colors.pixels"))
        if len(pixels) not in PLANE_COLOUR_COUNTS:
            raise _Fault(f'"colors.pixels" must list 2 colours (one plane) or 4 (two planes), '
                         f"not {len(pixels)}")
        for place, colour in pixels:
            _check_colour(colour, place)
    for name in ("buzzer", "silence"):
        if name in colours:
            _check_colour(colours[name], f"colors.{name}")


def _check_platform(platform, rule_names):
    _check_keys(platform, None, PLATFORM_KEYS, REQUIRED_PLATFORM_KEYS)
    _check_text(platform["id"], "id")
    _check_text(platform["name"], "name")
    if "release" in platform:
        _check_text(platform["release"], "release")
    resolutions = list(_items(platform["displayResolutions"], "displayResolutions"))
    if not resolutions:
        raise _Fault('"displayResolutions" must list at least one screen size')
    for place, resolution in resolutions:
        if not isinstance(resolution, str) or not re.fullmatch(r"[1-9][0-9]*x[1-9][0-9]*",
                                                               resolution):
            raise _Fault(f'"{place}" must be a screen size "WIDTHxHEIGHT", '
                         f"not {_shown(resolution)}")
    _check_whole_number(platform["defaultTickrate"], "defaultTickrate", 1, LARGEST_TICK_RATE)
    _check_rules(platform["quirks"], "quirks", rule_names)


def _check_rules(rules, place, rule_names):
    _check_keys(rules, place, rule_names, (), noun="rule")
    for rule, value in rules.items():
        if not isinstance(value, bool):
            raise _Fault(f'"{place}.{rule}" must be true or false, not {_shown(value)}')


def _check_keys(value, place, known, required, noun="key"):
    """That value is an object, each of its keys given once and among those known, and that it
    has the required ones. place names it within the entry (None for the entry itself)."""
    if not isinstance(value, dict):
        subject = f"{_quoted(place)} must" if place else "must"
        raise _Fault(f"{subject} be an object, not {_shown(value)}")
    if value.repeats:
        key = value.repeats[0][0]
        raise _Fault(f"{noun} {_quoted(key)} given twice{_within(place)}")
    for key in value:
        _check_known(key, known, noun, place)
    for key in required:
        if key not in value:
            raise _Fault(f"{_quoted(key)} is missing")


def _check_known(name, known, noun, place):
    if name in known:
        return
    guess = difflib.get_close_matches(name, known, n=1)
    hint = f" (did you mean {_quoted(guess[0])}?)" if guess else ""
    raise _Fault(f"unknown {noun} {_quoted(name)}{_within(place)}{hint}")


def _items(value, place):
    """(place, item) for each item of the list value, placed as "name[index]"."""
    if not isinstance(value, list):
        raise _Fault(f'"{place}" must be a list, not {_shown(value)}')
    return ((f"{place}[{index}]", item) for index, item in enumerate(value))


def _check_text(value, place):
    if not _is_name(value):
        raise _Fault(f'"{place}" must be a non-empty string, not {_shown(value)}')


def _check_whole_number(value, place, lowest, highest, noun="a whole number"):
    # bool is an int to Python, and 15.0 a float: neither is a whole number in JSON's text.
    if isinstance(value, bool) or not isinstance(value, int):
        raise _Fault(f'"{place}" must be {noun}, not {_shown(value)}')
    if not lowest <= value <= highest:
        raise _Fault(f'"{place}" must be {noun} from {lowest} to {highest}, not {value}')


def _check_colour(value, place):
    if not isinstance(value, str) or not re.fullmatch(r"#[0-9a-fA-F]{6}", value):
        raise _Fault(f'"{place}" must be a colour "#rrggbb", not {_shown(value)}')


def _is_name(value):
    return isinstance(value, str) and value != ""


def _entry_label(sha1, entry):
    shown_sha1 = sha1 if re.fullmatch(r"[0-9a-f]{40}", sha1) else _quoted(sha1)
    title = _title_of(entry)
    return f"entry {shown_sha1} ({title})" if title else f"entry {shown_sha1}"


def _title_of(entry):
    """The entry's title, quoted, or None when it has none to show."""
    if isinstance(entry, dict) and _is_name(entry.get("title")):
        return _quoted(entry["title"])
    return None


def _within(place):
    return f" in {_quoted(place)}" if place else ""


def _quoted(text):
    return json.dumps(text, ensure_ascii=False)


def _shown(value):
    """The value as JSON would write it, cut short when long."""
    text = json.dumps(value, ensure_ascii=False)
    return text if len(text) <= 40 else text[:37] + "..."
