# The peer that bench_sort compares against: python3's list.sort of one
# column of the same file, read by the csv module. Sorts the texts as they
# are and without regard to letter case (str.casefold as the key); only the
# sorts are timed, by the processor time they take, which a machine busy with
# other work changes less than the time on the clock. Prints
# "rows seconds seconds".
import csv
import sys
import time

path, column = sys.argv[1], int(sys.argv[2])
with open(path, newline="", encoding="utf-8") as f:
    reader = csv.reader(f)
    next(reader)  # the label row stays on top
    texts = [row[column] for row in reader]

plain = list(texts)
start = time.process_time()
plain.sort()
plain_seconds = time.process_time() - start
del plain

start = time.process_time()
texts.sort(key=str.casefold)
folded_seconds = time.process_time() - start

print(len(texts) + 1, plain_seconds, folded_seconds)
