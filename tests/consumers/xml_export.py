"""Checks the XML exports with xmllint, reads them with Python's XML parser
and compares every cell with the table."""

import datetime
import re
import subprocess
import xml.etree.ElementTree as ET

from export_sample import check, run, load_cells, normalised_breaks, shown_text


def xml_char(ch):
    c = ord(ch)
    return ch in "\t\n\r" or 0x20 <= c <= 0xD7FF or 0xE000 <= c <= 0xFFFD or c >= 0x10000


def expected_text(data):
    # Characters that XML 1.0 cannot carry are written as U+FFFD.
    text = normalised_breaks(shown_text(data))
    return "".join(ch if xml_char(ch) else "\ufffd" for ch in text)


def check_document(failures, name, cells):
    rows, cols = len(cells), len(cells[0])
    with open(name, "rb") as f:
        raw = f.read()
    check(failures, f"{name} starts without a byte-order mark", raw[:5], b"<?xml")
    grid = ET.fromstring(raw)
    check(failures, f"{name} root", (grid.tag, grid.get("cols"), grid.get("rows")), ("grid", str(cols), str(rows)))
    got = [(int(cell.get("col")), int(cell.get("row")), cell.text or "") for cell in grid]
    # Column by column, each column from top to bottom, numbered from 1.
    expected = [(c + 1, r + 1, expected_text(cells[r][c])) for c in range(cols) for r in range(rows)]
    check(failures, f"{name} cell count", len(got), len(expected))
    for g, e in zip(got, expected):
        check(failures, f"{name} cell col {e[0]} row {e[1]}", g, e)
    return raw


def main(folder, failures):
    documents = [f"{folder}/sample.xml", f"{folder}/controls.xml"]
    lint = subprocess.run(["xmllint", "--noout", *documents], capture_output=True, text=True)
    if lint.returncode != 0:
        failures.append(f"xmllint refused the documents: {lint.stderr}")
    check_document(failures, documents[0], load_cells(f"{folder}/sample.json"))
    raw = check_document(failures, documents[1], load_cells(f"{folder}/controls.json"))
    # The comment of a file written today shows today's date, without a time.
    date = re.search(rb"<!-- Creator: Tabrix v2\.8 (.*) -->\r\n", raw).group(1).decode("utf-8")
    year = datetime.date.today().year
    if str(year)[-2:] not in date or ":" in date:
        failures.append(f"creator comment date {date!r} is not a date of {year}")
    return "every cell of both XML documents read back as the table holds it"


run(main)
