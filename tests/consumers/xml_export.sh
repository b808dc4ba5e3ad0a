#!/bin/sh
# The XML export as real XML parsers read it: xmllint accepts it, and Python's
# parser reads back every cell's text at its column and row.
# Debian's own Python, which has the modules that scripts/install-deps installs.
exec /usr/bin/python3 -B "$(dirname "$0")/xml_export.py" "$1"
