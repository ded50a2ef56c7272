#!/usr/bin/env python3
"""The table generator's reading of core/include/core/platforms.hpp: what it finds in the real
file, and the one line it stops with when the file is not as it expects.

    platform_table_reader_test.py GENERATE_TABLE_PY
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = pathlib.Path(sys.argv.pop(1)).resolve()
SOURCE_ROOT = GENERATOR.parent.parent
TABLE = SOURCE_ROOT / "core/include/core/platforms.hpp"

sys.path.insert(0, str(GENERATOR.parent))
import generate_table  # noqa: E402  (reads the real table as it is imported)


class RealTable(unittest.TestCase):
    def test_every_id_names_an_enumerator_of_platform(self):
        text = TABLE.read_text(encoding="utf-8")
        enum = re.search(r"enum class Platform : std::uint8_t \{(.*?)\};", text, re.DOTALL)
        enumerators = set(re.findall(r"\w+", enum.group(1)))
        self.assertTrue(generate_table.PLATFORMS)
        for database_id, enumerator in generate_table.PLATFORMS.items():
            self.assertIn(enumerator, enumerators, database_id)
        self.assertFalse(generate_table.SKIPPED_PLATFORMS & generate_table.PLATFORMS.keys())


class BrokenTable(unittest.TestCase):
    """Runs a copy of the generator beside a changed copy of the table."""

    def run_with_table(self, change):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "known_programs").mkdir()
            shutil.copy(GENERATOR, root / "known_programs")
            shutil.copy(GENERATOR.parent / "database_checks.py", root / "known_programs")
            table = root / "core/include/core/platforms.hpp"
            table.parent.mkdir(parents=True)
            text = TABLE.read_text(encoding="utf-8")
            changed = change(text)
            self.assertNotEqual(changed, text, "the change must change the table")
            if changed is not None:
                table.write_text(changed, encoding="utf-8")
            return subprocess.run(
                [sys.executable, "-B", str(root / "known_programs/generate_table.py"), "a", "b", "c"],
                capture_output=True, text=True, check=False)

    def assert_stops_with(self, change, words):
        result = self.run_with_table(change)
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("generate_table.py: "), lines[0])
        self.assertIn(words, lines[0])

    def test_each_fault_stops_it_with_one_line(self):
        cases = [
            ("no table", lambda t: t.replace("platformTable{{", "rows{{"), "platformTable"),
            ("a row without ids",
             lambda t: t.replace('.databaseIds = {"xochip"},', "", 1), "Platform::xoChip"),
            ("an id that is no literal",
             lambda t: t.replace('{"xochip"}', "{xochipId}", 1), "xochipId"),
            ("an id in two rows",
             lambda t: t.replace('{"xochip"}', '{"chip48"}', 1), "'chip48' is in two rows"),
            ("no list of ids not run",
             lambda t: t.replace("databasePlatformsNotRun{", "notRun{"),
             "databasePlatformsNotRun"),
            ("an id both run and not run",
             lambda t: t.replace('NotRun{"chip8x"}', 'NotRun{"xochip"}'), "xochip"),
            ("no table file", lambda t: None, "platforms.hpp"),
        ]
        for name, change, words in cases:
            with self.subTest(name):
                self.assert_stops_with(change, words)


if __name__ == "__main__":
    unittest.main()
