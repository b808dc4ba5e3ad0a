#!/bin/sh
# The Excel workbook export as openpyxl reads it: one worksheet whose every
# cell is a text cell holding the table's text, Polish and CJK included.
# Debian's own Python, which has the modules that scripts/install-deps installs.
exec /usr/bin/python3 -B "$(dirname "$0")/xlsx_export.py" "$1"
