#!/usr/bin/env python3
"""Reads a calendar CSV file (UTF-8 on standard input, as iconv gives it)
with Python's csv module, TAB-separated and unquoted, and prints each row's
first 15 cells, the blank after each TAB taken off, "|" between them."""
import csv
import sys

for row in csv.reader(sys.stdin, delimiter="\t", quoting=csv.QUOTE_NONE):
    cells = [row[0]] + [c[1:] if c.startswith(" ") else c for c in row[1:]]
    print("%d:%s" % (len(row), "|".join(cells[:15])))
