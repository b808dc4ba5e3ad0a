# The peer that bench_csv compares against: pandas reading the same file as
# text (every cell a string, no cell taken for a missing value), sorting the
# rows by the column that bench_csv sorts (stable, as the editor's sort is),
# and writing the table out again. Prints
# "rows fields load-seconds sort-seconds save-seconds peak-bytes", rows and
# fields counting the label row as the editor does.
import resource
import sys
import time

import pandas

path, column, saved = sys.argv[1], int(sys.argv[2]), sys.argv[3]

start = time.perf_counter()
table = pandas.read_csv(path, dtype=str, keep_default_na=False)
load = time.perf_counter() - start

start = time.perf_counter()
table = table.sort_values(table.columns[column], kind="stable")
sort = time.perf_counter() - start

start = time.perf_counter()
table.to_csv(saved, index=False)
save = time.perf_counter() - start

rows = len(table) + 1
fields = rows * len(table.columns)
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
print(rows, fields, load, sort, save, peak)
