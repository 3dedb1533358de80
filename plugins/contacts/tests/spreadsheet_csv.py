#!/usr/bin/env python3
"""Opens a contacts CSV file the way a spreadsheet program opens "Unicode
text" (UTF-16, tab-separated, double-quoted cells) and saves it back the way
such a program saves it: blanks around the cells trimmed, single TABs,
quotes only where a cell needs them, CR LF line ends.

Usage: spreadsheet_csv.py IN OUT
Prints the number of cells of each row read, one per line, so a caller sees
whether a cell of several lines stayed one cell.
"""
import csv
import sys


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-16", newline="") as f:
        rows = list(csv.reader(f, delimiter="\t"))
    for row in rows:
        print(len(row))
    with open(target, "w", encoding="utf-16", newline="") as f:
        csv.writer(f, delimiter="\t", lineterminator="\r\n").writerows([[c.strip(" ") for c in row] for row in rows])


if __name__ == "__main__":
    main()
