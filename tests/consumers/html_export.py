"""Opens the HTML exports in headless Chromium and compares what the browser
made of them with the table: every cell's text shown literally (markup in a
cell stays text, a script in a cell does not run), the title and heading, and
the computed row colours against the view colours."""

import base64
import json
import os
import re
import subprocess
import sys
import tempfile

from export_sample import check, run, load_cells, normalised_breaks, shown_text

GREY, WHITE, LABEL = "rgb(238, 238, 238)", "rgb(255, 255, 255)", "rgb(192, 192, 192)"
BROWN, RED = "rgb(153, 102, 51)", "rgb(255, 0, 0)"

# Each page with the background of each of its rows and its text colour.
PAGES = [
    # The default colours with the label row on, which has a colour of its own.
    ("sample.html", [LABEL, WHITE, GREY, WHITE], "rgb(0, 0, 0)"),
    # Line1Color 0x00336699, Line2Color red and FontColor 0x00112233, stored
    # blue first, with the label row off.
    ("colours.html", [BROWN, RED, BROWN, RED], "rgb(51, 34, 17)"),
]

# The name part of the open file: backslash and colon are ordinary characters.
NAME = "a:b\\sales & <q>.csv"

# Loads every page in a frame of this page and reports, as base64 JSON so
# that nothing in it is taken for markup, what the browser built from each.
PROBE = """<!DOCTYPE html>
<html><body><pre id="result"></pre>
%s
<script>
window.addEventListener('load', function () {
  var pages = {};
  document.querySelectorAll('iframe').forEach(function (frame) {
    var d = frame.contentDocument;
    pages[frame.getAttribute('src')] = {
      title: d.title,
      heading: d.querySelector('strong').textContent,
      scripts: d.scripts.length,
      ran: d.body.dataset.ran || null,
      color: getComputedStyle(d.body).color,
      rows: Array.from(d.querySelectorAll('table tr'), function (tr) {
        return {background: getComputedStyle(tr).backgroundColor,
                cells: Array.from(tr.cells, function (td) { return td.textContent; })};
      })
    };
  });
  var json = JSON.stringify(pages);
  document.getElementById('result').textContent = btoa(unescape(encodeURIComponent(json)));
});
</script></body></html>
"""


def browse(folder):
    probe = os.path.join(folder, "probe.html")
    with open(probe, "w", encoding="utf-8") as f:
        f.write(PROBE % "\n".join(f'<iframe src="{page}"></iframe>' for page, _, _ in PAGES))
    with tempfile.TemporaryDirectory() as profile:
        result = subprocess.run(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             f"--user-data-dir={profile}",
             # The probe reads its frames' documents, which file URLs allow only with this.
             "--allow-file-access-from-files",
             "--virtual-time-budget=10000", "--dump-dom", "file://" + probe],
            capture_output=True, text=True, timeout=300)
    found = re.search(r'<pre id="result">([A-Za-z0-9+/=]+)</pre>', result.stdout)
    if not found:
        sys.exit(f"the browser reported nothing (exit {result.returncode}):\n{result.stderr[-3000:]}")
    return json.loads(base64.b64decode(found.group(1)).decode("utf-8"))


def main(folder, failures):
    cells = load_cells(f"{folder}/sample.json")
    pages = browse(folder)
    for page, row_colours, text_colour in PAGES:
        got = pages[page]
        check(failures, f"{page} title", got["title"], "Tabrix v2.8 export: " + NAME)
        check(failures, f"{page} heading", got["heading"], NAME)
        check(failures, f"{page} script elements", got["scripts"], 0)
        check(failures, f"{page} script ran", got["ran"], None)
        check(failures, f"{page} text colour", got["color"], text_colour)
        check(failures, f"{page} rows", len(got["rows"]), len(cells))
        for r, (row, expected, colour) in enumerate(zip(got["rows"], cells, row_colours)):
            check(failures, f"{page} row {r} background", row["background"], colour)
            check(failures, f"{page} row {r} texts", row["cells"],
                  [normalised_breaks(shown_text(data)) for data in expected])
    return "every cell of both pages shown literally, rows in the view colours"


run(main)
