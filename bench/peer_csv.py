# The peer that bench_csv compares against: python3's csv module reading the
# same file, once handing each row over and dropping it, once keeping every
# row in a list; then list.sort() of the texts of the column that bench_csv
# sorts, below the label row. Prints
# "rows fields seconds rows seconds sort-seconds".
import csv
import sys
import time

path, column = sys.argv[1], int(sys.argv[2])

start = time.perf_counter()
rows = fields = 0
with open(path, newline="", encoding="latin-1") as f:
    for row in csv.reader(f):
        rows += 1
        fields += len(row)
iterate = time.perf_counter() - start

start = time.perf_counter()
with open(path, newline="", encoding="latin-1") as f:
    kept = list(csv.reader(f))
keep = time.perf_counter() - start

texts = [row[column] for row in kept[1:]]
start = time.perf_counter()
texts.sort()
sort = time.perf_counter() - start

print(rows, fields, iterate, len(kept), keep, sort)
