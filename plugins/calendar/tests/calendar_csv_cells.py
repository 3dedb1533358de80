#!/usr/bin/env python3
"""Reads a calendar CSV file (UTF-8 on standard input, as iconv gives it)
with Python's csv module as a spreadsheet user would: TAB-separated, quoted
cells taken back whole, the blank after each TAB passed over
(skipinitialspace). Prints each row's count and its first 15 cells, "|"
between them, with CR, LF and TAB inside a cell written as \\r, \\n and \\t."""
import csv
import io
import sys

rows = csv.reader(io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8", newline=""), delimiter="\t",
                  skipinitialspace=True)
for row in rows:
    cells = [c.replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t") for c in row[:15]]
    print("%d:%s" % (len(row), "|".join(cells)))
