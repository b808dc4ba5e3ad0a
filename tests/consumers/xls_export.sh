#!/bin/sh
# The Excel export as a real BIFF reader sees it: xlrd opens the worksheet and
# finds every cell's bytes as text at its row and column.
# Debian's own Python, which has the modules that scripts/install-deps installs.
exec /usr/bin/python3 -B "$(dirname "$0")/xls_export.py" "$1"
