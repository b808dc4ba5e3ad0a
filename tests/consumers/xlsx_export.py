"""Reads the Excel workbook exports with openpyxl as a user's program does,
with its default options, and compares every cell with the table's text."""

import re

import openpyxl

from export_sample import check, run, load_cells, shown_text

# A workbook carries a character that XML cannot (CR, the other C0 controls,
# U+FFFE, U+FFFF) as "_xHHHH_", and a literal "_xHHHH_" with its "_" as
# "_x005F_". Excel decodes these when it reads a cell; openpyxl 3.0 hands
# them on undecoded, so the check decodes them as Excel does.
ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


def excel_text(value):
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), value)


def needs_escape(text):
    return ESCAPE.search(text) or any(ord(ch) < 0x20 and ch not in "\t\n" or ch in "\ufffe\uffff" for ch in text)


def check_workbook(failures, name, cells):
    book = openpyxl.load_workbook(name)
    check(failures, f"{name} sheets", len(book.worksheets), 1)
    sheet = book.worksheets[0]
    check(failures, f"{name} size", (sheet.max_row, sheet.max_column), (len(cells), len(cells[0])))
    for r, row in enumerate(cells):
        for c, data in enumerate(row):
            got = sheet.cell(row=r + 1, column=c + 1)
            expected = shown_text(data)
            where = f"{name} row {r} col {c}"
            if not expected:
                check(failures, f"{where}: an empty cell is left out", got.value, None)
                continue
            check(failures, f"{where} type", (got.data_type, type(got.value)), ("s", str))
            if isinstance(got.value, str):
                check(failures, where, excel_text(got.value), expected)
                # Text that needs no escape is read as it is, without decoding.
                if not needs_escape(expected):
                    check(failures, f"{where} as read", got.value, expected)


def main(folder, failures):
    for name in ("sample", "scripts", "controls"):
        check_workbook(failures, f"{folder}/{name}.xlsx", load_cells(f"{folder}/{name}.json"))
    return "every cell of the three workbooks read back with openpyxl as the table holds it"


run(main)
