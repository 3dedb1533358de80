# Reads an iCalendar file with python3-vobject and prints one line per VEVENT:
# summary | location | dtstart | dtend | rrule | the VALARM's trigger.
import sys

import vobject

with open(sys.argv[1], encoding="utf-8", newline="") as f:
    cal = vobject.readOne(f.read())


def value(event, name):
    lines = event.contents.get(name)
    if not lines:
        return "-"
    v = lines[0].value
    return v.isoformat() if hasattr(v, "isoformat") else str(v)


for event in cal.contents.get("vevent", []):
    trigger = "-"
    if "valarm" in event.contents:
        trigger = str(event.valarm.trigger.value)
    print(" | ".join([value(event, "summary"), value(event, "location"), value(event, "dtstart"),
                      value(event, "dtend"), value(event, "rrule"), trigger]))
