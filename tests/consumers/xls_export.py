"""Reads the Excel export with xlrd as a user's program does, with no
encoding override, and compares every cell with the table's text."""

import xlrd

from export_sample import check, run, load_cells, shown_text


def main(folder, failures):
    cells = load_cells(f"{folder}/sample.json")
    # The worksheet names its code page: the reader needs no hint.
    with open("/dev/null", "w") as quiet:
        book = xlrd.open_workbook(f"{folder}/sample.xls", logfile=quiet)
    check(failures, "encoding", book.encoding, "cp1252")
    sheet = book.sheet_by_index(0)
    check(failures, "size", (sheet.nrows, sheet.ncols), (len(cells), len(cells[0])))
    for r, row in enumerate(cells):
        for c, data in enumerate(row):
            if r < sheet.nrows and c < sheet.ncols:
                got = sheet.cell(r, c)
                check(failures, f"row {r} col {c}", (got.ctype, got.value),
                      (xlrd.XL_CELL_TEXT, shown_text(data)))
    return "every cell of the worksheet read back as the table holds it"


run(main)
