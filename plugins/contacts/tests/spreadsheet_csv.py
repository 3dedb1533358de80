#!/usr/bin/env python3
"""Opens a contacts CSV file the way a spreadsheet program opens "Unicode
text" (UTF-16, tab-separated, double-quoted cells) and saves it back the way
such a program saves it: blanks around the cells trimmed, quotes only where
a cell needs them, CR LF line ends; as "Unicode text" (single TABs, UTF-16)
or, with FORM, as "CSV UTF-8": "utf8" (a byte-order mark, commas), or
"utf8-semicolon" (no mark, semicolons, as spreadsheets of some languages).

Usage: spreadsheet_csv.py IN OUT [FORM]
Prints the number of cells of each row read, one per line, so a caller sees
whether a cell of several lines stayed one cell.
"""
import csv
import sys

FORMS = {
    "unicode": ("utf-16", "\t"),
    "utf8": ("utf-8-sig", ","),
    "utf8-semicolon": ("utf-8", ";"),
}


def main():
    source, target = sys.argv[1], sys.argv[2]
    encoding, delimiter = FORMS[sys.argv[3] if len(sys.argv) > 3 else "unicode"]
    with open(source, encoding="utf-16", newline="") as f:
        rows = list(csv.reader(f, delimiter="\t"))
    for row in rows:
        print(len(row))
    with open(target, "w", encoding=encoding, newline="") as f:
        csv.writer(f, delimiter=delimiter, lineterminator="\r\n").writerows([[c.strip(" ") for c in row] for row in rows])


if __name__ == "__main__":
    main()
