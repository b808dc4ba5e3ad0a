"""The export sample for the consumer checks: the sample writer puts the
exports in a fresh folder together with each table's cells, and a check
compares what a real reader makes of the exports with those cells."""

import json
import subprocess
import sys
import tempfile


def load_cells(path):
    """The table's cells as bytes, indexed [row][col]."""
    with open(path, encoding="ascii") as f:
        rows = json.load(f)
    return [[cell.encode("latin-1") for cell in row] for row in rows]


def shown_text(data):
    """Cell bytes read as UTF-8 when valid, otherwise as Windows-1252 (whose
    five undefined bytes stand for the C1 controls of the same value)."""
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in data)


def normalised_breaks(text):
    """XML and HTML parsers turn CR LF and a lone CR into LF."""
    return text.replace("\r\n", "\n").replace("\r", "\n")


def check(failures, what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


def run(check_folder):
    """Writes the sample with the build named on the command line and runs
    check_folder(folder, failures), which returns what it showed."""
    build = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([f"{build}/bin/tabrix_export_samples", folder], check=True)
        failures = []
        shown = check_folder(folder, failures)
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print(shown)
