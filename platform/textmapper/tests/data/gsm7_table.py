#!/usr/bin/env python3
"""Writes gsm7_cases.tsv: for each sample text, whether it fits the GSM 7-bit
default alphabet and how many septets it takes (extension characters count
two). An independent table typed from the GSM 03.38 default alphabet, kept
apart from the library's own table so the two check each other.

Columns: the text as UTF-16 code units in hex (space separated), is-GSM (1/0),
septet count (-1 when not GSM), a note.
"""
import os

BASIC = (
    "@\u00a3$\u00a5\u00e8\u00e9\u00f9\u00ec\u00f2\u00c7\n\u00d8\u00f8\r\u00c5\u00e5"
    "\u0394_\u03a6\u0393\u039b\u03a9\u03a0\u03a8\u03a3\u0398\u039e\x1b\u00c6\u00e6\u00df\u00c9"
    " !\"#\u00a4%&'()*+,-./0123456789:;<=>?"
    "\u00a1ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c4\u00d6\u00d1\u00dc\u00a7"
    "\u00bfabcdefghijklmnopqrstuvwxyz\u00e4\u00f6\u00f1\u00fc\u00e0"
)
assert len(BASIC) == 128
BASIC_SET = set(BASIC) - {"\x1b"}  # 0x1B is the escape, not a character
EXTENSION = set("\f^{}\\[~]|\u20ac")


def septets(text):
    n = 0
    for ch in text:
        if ch in BASIC_SET:
            n += 1
        elif ch in EXTENSION:
            n += 2
        else:
            return None
    return n


def units(text):
    data = text.encode("utf-16-le")
    return " ".join("%04X" % int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2))


CASES = [
    ("", "empty"),
    ("Hello world", "plain"),
    ("@\u00a3$\u00a5\u00e8\u00e9\u00f9\u00ec\u00f2\u00c7\n\u00d8\u00f8\r\u00c5\u00e5", "basic 0x00-0x0F"),
    ("\u0394_\u03a6\u0393\u039b\u03a9\u03a0\u03a8\u03a3\u0398\u039e\u00c6\u00e6\u00df\u00c9", "Greek and 0x1C-0x1F"),
    ("\u00a1\u00c4\u00d6\u00d1\u00dc\u00a7\u00bf\u00e4\u00f6\u00f1\u00fc\u00e0\u00a4", "accented letters and signs"),
    ("\f^{}\\[~]|\u20ac", "whole extension table"),
    ("Price: 5\u20ac", "euro"),
    ("a{b}c", "braces"),
    ("[1|2]~", "brackets, bar, tilde"),
    ("\u00e7", "small c cedilla is not in the table"),
    ("\u00c7", "capital C cedilla"),
    ("\u00e1", "a acute"),
    ("\u4e2d\u6587", "CJK"),
    ("Hi \U0001F600", "emoji"),
    ("`", "grave accent"),
    ("\x1b", "escape alone"),
    ("\t", "tab"),
    ("\u00a0", "no-break space"),
    ("A" * 160, "one full message"),
    ("\u20ac" * 80, "eighty euros"),
]

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gsm7_cases.tsv")
with open(out, "w", encoding="utf-8", newline="\n") as f:
    f.write("# units\tis_gsm\tseptets\tnote\n")
    for text, note in CASES:
        n = septets(text)
        f.write("%s\t%d\t%d\t%s\n" % (units(text), 1 if n is not None else 0, n if n is not None else -1, note))
