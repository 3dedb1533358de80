#!/usr/bin/env python3
"""The demo update of ./run.sh --phonesim.

  demo_update.py package ZIP FILE...   a firmware package of the files (built
                                       with the suite; the same bytes each time);
                                       NAME=FILE puts FILE in as NAME ("driver/x"),
                                       runnable when FILE is
  demo_update.py answer FOLDER BASE    FOLDER/answer.xml: the update server's
                                       answer offering FOLDER's package from
                                       BASE ("http://127.0.0.1:PORT"), its MD5
                                       and size in it
"""
import hashlib
import os
import sys
import zipfile
from xml.sax.saxutils import quoteattr

PACKAGE = "QA8_firmware.zip"


def package(target, files):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with zipfile.ZipFile(target + ".part", "w", zipfile.ZIP_DEFLATED) as z:
        items = sorted(tuple(f.split("=", 1)) if "=" in f else (os.path.basename(f), f) for f in files)
        for name, path in items:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix: the mode below is read
            info.external_attr = (0o755 if os.access(path, os.X_OK) else 0o644) << 16
            with open(path, "rb") as f:
                z.writestr(info, f.read())
    os.replace(target + ".part", target)


def answer(folder, base):
    path = os.path.join(folder, PACKAGE)
    data = open(path, "rb").read()
    md5 = hashlib.md5(data).hexdigest()
    url = base.rstrip("/") + "/" + PACKAGE
    # CurrentVersion is the package's own version (the choice list shows it),
    # not the version the phone runs now.
    xml = (
        "<UpdateConfig>"
        "<PackageDescription><Version>QA8_BB_1.0.3</Version><Device>QA8_CN1</Device>"
        "<Description>Better reception in weak networks and a longer standby time.</Description>"
        "</PackageDescription>"
        "<UpdateFiles>"
        f"<UpdateFile Filename={quoteattr(PACKAGE)} Size=\"{len(data)}\" MD5=\"{md5}\" URL={quoteattr(url)} "
        "Class=\"Firmware Version\" CurrentVersion=\"QA8_BB_1.0.3\" Version=\"QA8_BB_1.0.3\" "
        "PriorityFlag=\"Normal\">The phone's firmware QA8_BB_1.0.3.</UpdateFile>"
        "</UpdateFiles><Ftp/></UpdateConfig>"
    )
    with open(os.path.join(folder, "answer.xml"), "w", encoding="utf-8") as f:
        f.write(xml)


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "package":
        package(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 4 and sys.argv[1] == "answer":
        answer(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
