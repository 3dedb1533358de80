"""Writes vEmail files whose quoted-printable bodies Python wrote or decodes.

usage: vemail_quopri.py CORPUS_DIR OUT_DIR

For every case OUT_DIR gets NN.vemail and NN.expected, the bytes Python's
quopri gives for the body:
- values Python's encoder wrote (binascii.b2a_qp, line ends encoded), with
  soft line breaks every 76 characters;
- every well-formed quoted-printable value of the vCard and vCalendar files
  under CORPUS_DIR, lines as they stand in the file, decoded by
  quopri.decodestring. Ill-formed values ("=" not followed by two hex digits
  or a line end, blanks before a line end) are left out: decoders differ on
  them by design.
Prints the number of cases written.
"""
import binascii
import os
import pathlib
import quopri
import re
import sys

HEADER = b"BEGIN:VEMAIL\r\nVERSION:0.1\r\n"
WELL_FORMED_LINE = re.compile(rb"^(?:[^=]|=[0-9A-Fa-f]{2})*=?$")


def corpus_values(root):
    for path in sorted(pathlib.Path(root).rglob("*")):
        if path.suffix.lower() not in (".vcf", ".vcs") or not path.is_file():
            continue
        lines = path.read_bytes().split(b"\n")
        lines = [l[:-1] if l.endswith(b"\r") else l for l in lines]
        i = 0
        while i < len(lines):
            line = lines[i]
            i += 1
            head, sep, value = line.partition(b":")
            if not sep or b"QUOTED-PRINTABLE" not in head.upper():
                continue
            value_lines = [value]
            while value_lines[-1].endswith(b"=") and i < len(lines):
                value_lines.append(lines[i])
                i += 1
            if value_lines[-1].endswith(b"="):
                continue  # the file ends inside the value
            if not all(WELL_FORMED_LINE.match(l) and not l.endswith((b" ", b"\t")) for l in value_lines):
                continue
            if not b"".join(value_lines):
                continue
            yield value_lines


def python_values():
    texts = [
        "caf\u00e9",
        "Gr\u00fc\u00dfe aus M\u00fcnchen \u2013 5 \u20ac = 5 EUR",
        "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! " * 12,
        "\u3053\u3093\u306b\u3061\u306f\u4e16\u754c \U0001F600",
        "first line\r\nsecond line\r\n\tindented = with equals  ",
        "x" * 5000,
    ]
    values = [t.encode("utf-8") for t in texts]
    values.append(bytes(range(1, 256)))
    return values


def main():
    corpus, out = sys.argv[1], pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    count = 0

    def write(lines, expected, ending):
        nonlocal count
        body = b"BODY;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + ending.join(lines) + ending
        (out / ("%03d.vemail" % count)).write_bytes(HEADER + body + b"END:VEMAIL" + ending)
        (out / ("%03d.expected" % count)).write_bytes(expected)
        count += 1

    for n, value in enumerate(python_values()):
        encoded = binascii.b2a_qp(value, quotetabs=True, istext=False)
        assert quopri.decodestring(encoded) == value
        write(encoded.split(b"\n"), value, b"\r\n" if n % 2 else b"\n")
    for n, lines in enumerate(corpus_values(corpus)):
        write(lines, quopri.decodestring(b"\n".join(lines)), b"\r\n" if n % 2 else b"\n")
    print(count)


if __name__ == "__main__":
    main()
