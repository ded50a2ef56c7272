#!/usr/bin/env python3
"""Makes a manual page from README.md, so that the README stays the one text of what the
programs do and of their options, and the manual follows it.

The page's sections are sections of the README under the headings a manual page has; tables
of two columns become tagged paragraphs, which fit a terminal, and lowdown turns the Markdown
into roff. The page is written compressed, without a time stamp.

usage: manual_page.py PAGE README LOWDOWN VERSION DATE OUTPUT.1.gz
"""

import gzip
import re
import subprocess
import sys

PAGES = {
    "tinkerloom": {
        "summary": "run CHIP-8, SUPER-CHIP and MEGA-CHIP programs in a window",
        "synopsis": ["**tinkerloom** \\[**\\-\\-rules** *NAME*\\] \\[*PATH*\\]",
                     "**tinkerloom** **\\-\\-help** | **\\-\\-version**"],
        "description": "introduction",
        # manual heading, README section
        "sections": [
            ("KEYPAD", "The keypad"),
            ("MENUS AND KEYS", "Menus and keys"),
            ("SETTINGS", "The settings window (Config)"),
            ("SHADERS", "Changing the look: shaders.fx"),
            ("MACHINES", "The three machines"),
            ("RULE SETS", "Rule sets"),
            ("DIAGNOSTICS", "When something goes wrong"),
            ("FILES", "Where it installs"),
        ],
        "see_also": "**tinkerloom-run**(1)",
    },
    "tinkerloom-run": {
        "summary": "run CHIP-8, SUPER-CHIP and MEGA-CHIP programs without a window",
        "synopsis": ["**tinkerloom-run** \\[*options*\\] *ROM*"],
        # The section's text before its first subsection is the description; each subsection
        # (Options, Examples, Exit status) becomes a section of the page.
        "description": "Running programs without a window: tinkerloom-run",
        "sections": [],
        "see_also": "**tinkerloom**(1)",
    },
}


def fail(message):
    sys.exit(f"manual_page.py: {message}")


def readme_sections(text):
    """The README's introduction (its first paragraph) and its "## " sections by title.
    Lines inside fenced code blocks are never headings."""
    sections = {}
    title = None
    lines = []
    fenced = False
    for line in text.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
        if not fenced and line.startswith("## "):
            if title is not None:
                sections[title] = "\n".join(lines).strip("\n") + "\n"
            title = line[3:].strip()
            lines = []
        elif title is not None:
            lines.append(line)
    if title is not None:
        sections[title] = "\n".join(lines).strip("\n") + "\n"
    paragraphs = text.split("\n\n")
    if len(paragraphs) < 2:
        fail("README.md has no introduction")
    return paragraphs[1].strip("\n") + "\n", sections


def table_cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def tables_of_two_columns_as_tagged_paragraphs(text):
    """| a | b | rows become "a" tagged with "b"; wider tables stay tables."""
    out = []
    lines = text.split("\n")
    index = 0
    while index < len(lines):
        line = lines[index]
        if line.startswith("|"):
            block = []
            while index < len(lines) and lines[index].startswith("|"):
                block.append(lines[index])
                index += 1
            rows = [table_cells(row) for row in block]
            if all(len(row) == 2 for row in rows) and len(rows) > 2:
                for term, definition in rows[2:]:  # past the header and the rule
                    out.extend([term, ": " + definition, ""])
            else:
                out.extend(block)
            continue
        out.append(line)
        index += 1
    return "\n".join(out)


def subsections(text, level):
    """Turns the "### " headings outside code blocks into headings of `level` ("#" makes
    them sections, in capitals; "##" subsections)."""
    out = []
    fenced = False
    for line in text.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
        if not fenced and line.startswith("### "):
            heading = line[4:].strip()
            line = f"{level} {heading.upper() if level == '#' else heading}"
        out.append(line)
    return "\n".join(out)


def page_markdown(name, introduction, sections):
    page = PAGES[name]

    def section(title):
        if title not in sections:
            fail(f'README.md has no section "## {title}" for {name}(1)')
        return tables_of_two_columns_as_tagged_paragraphs(sections[title])

    parts = [f"# NAME\n\n{name} - {page['summary']}\n", "# SYNOPSIS\n"]
    parts += [line + "\n" for line in page["synopsis"]]
    if page["description"] == "introduction":
        parts.append("# DESCRIPTION\n\n" + introduction)
    else:
        parts.append("# DESCRIPTION\n\n" + subsections(section(page["description"]), "#"))
    for heading, title in page["sections"]:
        parts.append(f"# {heading}\n\n" + subsections(section(title), "##"))
    parts.append(f"# SEE ALSO\n\n{page['see_also']}\n")
    return "\n".join(parts)


# Columns of a table that must fit a terminal of 80 columns with the page's indent; each one
# takes three more for its rule and padding.
TABLE_WIDTH = 72


def plain_length(cell):
    """The width a roff cell takes on a terminal: escapes take none, a named glyph one."""
    text = re.sub(r"\\\[[^\]]*\]", "x", cell)
    text = re.sub(r"\\f(\(..|\[[^\]]*\]|.)", "", text)
    text = text.replace("\\&", "").replace("\\", "")
    return len(text)


def longest_word(cell):
    return max((plain_length(word) for word in cell.split()), default=0)


def size_tables(roff):
    """Gives each table's columns widths that fit the terminal: a column keeps the width of
    its longest cell where all fit, and the longer columns share what is left otherwise, never
    narrower than their longest word. (tbl's own sharing leaves words hanging out of
    narrow columns.)"""

    def size(match):
        header_layout, body_layout, body = match.group(1), match.group(2), match.group(3)
        keys = body_layout.split()
        columns = len(keys)
        cells = [cell.strip("\n") for cell in re.findall(r"T\{\n(.*?)T\}", body, re.S)]
        rows = [cells[start:start + columns] for start in range(0, len(cells), columns)]
        natural = [max(plain_length(row[column]) for row in rows) for column in range(columns)]
        least = [max(longest_word(row[column]) for row in rows) for column in range(columns)]
        available = TABLE_WIDTH - 3 * columns
        widths = list(natural)
        if sum(natural) > available:
            # Columns narrower than an even share keep their width; the others share the rest.
            share = available // columns
            narrow = [column for column in range(columns) if natural[column] <= share]
            wide = [column for column in range(columns) if natural[column] > share]
            left = available - sum(natural[column] for column in narrow)
            for column in wide:
                widths[column] = max(left // len(wide), least[column])
        def layout(line):
            return " ".join(f"{key}w({width}n)" for key, width in zip(line.split(), widths))
        return f".TS\ntab(|) allbox;\n{layout(header_layout)}\n{layout(body_layout)}.\n{body}.TE"

    return re.sub(r"\.TS\ntab\(\|\) expand allbox;\n([^\n]*)\n([^\n]*)\.\n(.*?)\.TE", size,
                  roff, flags=re.S)


def main():
    if len(sys.argv) != 7:
        fail("usage: manual_page.py PAGE README LOWDOWN VERSION DATE OUTPUT.1.gz")
    name, readme, lowdown, version, date, output = sys.argv[1:]
    if name not in PAGES:
        fail(f"no page {name}")
    with open(readme, encoding="utf-8") as file:
        introduction, sections = readme_sections(file.read())
    markdown = page_markdown(name, introduction, sections)
    made = subprocess.run(
        [lowdown, "-s", "-Tman", "--out-no-smarty", "-M", f"title:{name}", "-M", "section:1",
         "-M", f"date:{date}", "-M", f"source:Tinkerloom {version}", "-M",
         "volume:User Commands"],
        input=markdown, capture_output=True, text=True, check=False)
    if made.returncode != 0:
        fail(f"lowdown could not make {name}(1): {made.stderr.strip()}")
    # Left-aligned and unhyphenated: table cells and long paths need not stretch or break.
    roff = re.sub(r"^(\.TH .*)$", r"\1\n.ad l\n.nh", size_tables(made.stdout), count=1,
                  flags=re.M)
    # Compressed without a name or a time stamp: the same README makes the same bytes.
    with open(output, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw,
                                                   compresslevel=9, mtime=0) as packed:
        packed.write(roff.encode("utf-8"))


if __name__ == "__main__":
    main()
