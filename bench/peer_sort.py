# The peer that bench_sort compares against: python3's list.sort of one
# column of the same file, read by the csv module. Sorts the texts as they
# are and without regard to letter case (str.casefold as the key); only the
# sorts are timed, by the clock and by the processor time they take (which a
# machine busy with other work changes less). Prints
# "rows seconds cpu-seconds seconds cpu-seconds".
import csv
import sys
import time

path, column = sys.argv[1], int(sys.argv[2])
with open(path, newline="", encoding="utf-8") as f:
    reader = csv.reader(f)
    next(reader)  # the label row stays on top
    texts = [row[column] for row in reader]



def timed(sort):
    start, cpu = time.perf_counter(), time.process_time()
    sort()
    return time.perf_counter() - start, time.process_time() - cpu


plain = list(texts)
plain_seconds = timed(plain.sort)
del plain
folded_seconds = timed(lambda: texts.sort(key=str.casefold))

print(len(texts) + 1, *plain_seconds, *folded_seconds)
