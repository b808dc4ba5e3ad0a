#!/bin/sh
# The HTML export as a real browser shows it: headless Chromium renders the
# pages, and every cell's text and every row's colour is compared with the
# table and the view colours.
# Debian's own Python, which has the modules that scripts/install-deps installs.
exec /usr/bin/python3 -B "$(dirname "$0")/html_export.py" "$1"
