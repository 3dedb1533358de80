# Reads a vCalendar file with python3-vobject and prints its first event as JSON.
import json
import sys

import vobject

with open(sys.argv[1], encoding="utf-8", newline="") as f:
    cal = vobject.readOne(f.read(), allowQP=True)
event = cal.vevent


def value(name):
    lines = event.contents.get(name)
    if not lines:
        return None
    v = lines[0].value
    return v.isoformat() if hasattr(v, "isoformat") else v


print(json.dumps({name: value(name) for name in
                  ("dtstart", "dtend", "summary", "location", "description", "rrule")}, sort_keys=True))
