"""Reads the Excel export with xlrd and compares every cell with the table's
bytes, which the worksheet carries unchanged."""

import xlrd

from export_sample import check, run, load_cells


def main(folder, failures):
    cells = load_cells(f"{folder}/sample.json")
    # The worksheet names no code page; Latin-1 maps each byte to itself.
    with open("/dev/null", "w") as quiet:
        book = xlrd.open_workbook(f"{folder}/sample.xls", encoding_override="latin-1", logfile=quiet)
    sheet = book.sheet_by_index(0)
    check(failures, "size", (sheet.nrows, sheet.ncols), (len(cells), len(cells[0])))
    for r, row in enumerate(cells):
        for c, data in enumerate(row):
            if r < sheet.nrows and c < sheet.ncols:
                got = sheet.cell(r, c)
                check(failures, f"row {r} col {c}", (got.ctype, got.value.encode("latin-1")),
                      (xlrd.XL_CELL_TEXT, data))
    return "every cell of the worksheet read back as the table holds it"


run(main)
