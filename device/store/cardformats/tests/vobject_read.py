# Reads a vCard 2.1 file with python3-vobject and prints what it found as JSON.
import json
import sys

import vobject

with open(sys.argv[1], encoding="utf-8", newline="") as f:
    card = vobject.readOne(f.read(), allowQP=True)
out = {
    "family": card.n.value.family,
    "given": card.n.value.given,
    "tel": [[t.value, sorted(t.singletonparams)] for t in card.contents.get("tel", [])],
    "note": card.note.value if hasattr(card, "note") else None,
    "org": card.org.value if hasattr(card, "org") else None,
    "adr": [
        {k: getattr(a.value, k) for k in ("box", "extended", "street", "city", "region", "code", "country")}
        for a in card.contents.get("adr", [])
    ],
}
print(json.dumps(out, sort_keys=True))
