#!/usr/bin/env python3
"""Makes a manual page from README.md, so that the README stays the one text of what the
programs do and of their options, and the manual follows it.

The page's sections are sections of the README under the headings a manual page has; tables
of two columns become tagged paragraphs, which fit a terminal, and lowdown turns the Markdown
into roff. A terminal shows no pictures and follows no links: the README's tables of pictures
are left out with the sentence that introduces them, any other picture too, and a link to a
section of the README becomes the name of the manual section that holds it. The page is
written compressed, without a time stamp.

usage: manual_page.py PAGE README LOWDOWN VERSION DATE OUTPUT.1.gz
"""

import gzip
import re
import subprocess
import sys

PAGES = {
    "tinkerloom": {
        "summary": "run CHIP-8, SUPER-CHIP, MEGA-CHIP and XO-CHIP programs in a window",
        "synopsis": ["**tinkerloom** \\[**\\-\\-rules** *NAME*\\] \\[*PATH*\\]",
                     "**tinkerloom** *PATH* **\\-\\-rules** *NAME*",
                     "**tinkerloom** **\\-\\-help** | **\\-h** | **\\-\\-version**"],
        "description": "introduction",
        # manual heading, README section
        "sections": [
            ("KEYPAD", "The keypad"),
            ("MENUS AND KEYS", "Menus and keys"),
            ("SETTINGS", "The settings window (Config)"),
            ("SHADERS", "Changing the look: shaders.fx"),
            ("MACHINES", "The four machines"),
            ("RULE SETS", "Rule sets"),
            ("DIAGNOSTICS", "When something goes wrong"),
            ("FILES", "Where it installs"),
        ],
        "see_also": "**tinkerloom-run**(1)",
    },
    "tinkerloom-run": {
        "summary": "run CHIP-8, SUPER-CHIP, MEGA-CHIP and XO-CHIP programs without a window",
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


def anchor_of(title):
    """The anchor of a README heading, as the README's links write it (GitHub's rule)."""
    slug = re.sub(r"[^\w\- ]", "", title.lower())
    return slug.replace(" ", "-")


def readme_anchors(text):
    """The anchor of each "## " and "### " heading outside code blocks, with its title and the
    title of the "## " section it lies in."""
    anchors = {}
    section = None
    fenced = False
    for line in text.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
        match = None if fenced else re.match(r"(##|###) (.*)$", line)
        if match:
            title = match.group(2).strip()
            if match.group(1) == "##":
                section = title
            anchors[anchor_of(title)] = (title, section)
    return anchors


def manual_headings():
    """Where each README section stands in the pages: {title: (page, heading)}, the sections
    of a description under the headings their "### " subsections become."""
    headings = {}
    for name, page in PAGES.items():
        for heading, title in page["sections"]:
            headings[title] = (name, heading)
        if page["description"] != "introduction":
            headings[page["description"]] = (name, "DESCRIPTION")
    return headings


def outside_code(text, change):
    """`change` applied to each run of lines outside fenced code blocks."""
    out, run, fenced = [], [], False
    for line in text.split("\n"):
        if line.startswith("```"):
            if not fenced:
                out.append(change("\n".join(run)))
                run = []
            fenced = not fenced
            out.append(line)
        elif fenced:
            out.append(line)
        else:
            run.append(line)
    out.append(change("\n".join(run)))
    return "\n".join(out)


IMAGE = r"!\[[^\]]*\]\([^)]*\)"


def without_pictures(text):
    """The text without its tables of pictures (with the paragraph before one that ends in a
    colon, which introduces it) and without any other picture."""
    paragraphs = text.split("\n\n")
    kept = []
    for paragraph in paragraphs:
        lines = paragraph.strip("\n").split("\n")
        if lines and all(line.startswith("|") for line in lines) and any(
                re.search(IMAGE, line) for line in lines):
            if kept and kept[-1].rstrip().endswith(":"):
                kept.pop()
            continue
        kept.append(paragraph)
    return re.sub(r" ?" + IMAGE, "", "\n\n".join(kept))


def links_as_words(text, page, anchors, headings):
    """Each link to a section of the README as the manual section that holds it: "RULE SETS"
    in the same page, "RULE SETS in tinkerloom(1)" in the other (or "tinkerloom-run(1)" for
    the other's description); a link to a section that no
    page holds is its text, and "(see LINK)" around it is left out. Other links stay, for
    lowdown to show with their address."""

    def place(anchor):
        title, section = anchors.get(anchor, (None, None))
        for candidate in (title, section):
            if candidate in headings:
                name, heading = headings[candidate]
                if candidate == section and title != section and heading == "DESCRIPTION":
                    heading = title.upper()  # a subsection that became a section
                if name == page:
                    return heading
                return f"{name}(1)" if heading == "DESCRIPTION" else f"{heading} in {name}(1)"
        return None

    def see(match):
        return "" if place(match.group(2)) is None else match.group(0)

    text = re.sub(r" ?\(see \[([^\]]*)\]\(#([^)]*)\)\)", see, text)

    def link(match):
        return place(match.group(2)) or match.group(1)

    return re.sub(r"(?<!!)\[([^\]]*)\]\(#([^)]*)\)", link, text)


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


def page_markdown(name, introduction, sections, anchors):
    page = PAGES[name]
    headings = manual_headings()

    def for_a_terminal(text):
        return outside_code(text, lambda run: links_as_words(without_pictures(run), name,
                                                              anchors, headings))

    def section(title):
        if title not in sections:
            fail(f'README.md has no section "## {title}" for {name}(1)')
        return tables_of_two_columns_as_tagged_paragraphs(for_a_terminal(sections[title]))

    parts = [f"# NAME\n\n{name} - {page['summary']}\n", "# SYNOPSIS\n"]
    parts += [line + "\n" for line in page["synopsis"]]
    if page["description"] == "introduction":
        parts.append("# DESCRIPTION\n\n" + for_a_terminal(introduction))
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
        text = file.read()
    introduction, sections = readme_sections(text)
    markdown = page_markdown(name, introduction, sections, readme_anchors(text))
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
