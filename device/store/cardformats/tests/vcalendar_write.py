# Writes vCalendar 1.0 files as another program does, with python3-vobject:
# one event per file, its description long enough to be folded over several
# lines, each with a repeat rule of vCalendar 1.0. Usage: vcalendar_write.py DIR
# Writes DIR/NAME.vcs for each NAME below.
import os
import sys

import vobject

NOTES = "Bring the minutes of the last meeting and the figures of the quarter " * 3

# name: start (local time, a Tuesday in the second week of March 2026, or the
# Monday before it) and the rule.
EVENTS = {
    "workdays": ("20260310T090000", "20260310T091500", "W1 MO TU WE TH FR #0"),
    "second-tuesday": ("20260310T183000", "20260310T200000", "MP1 2+ TU #0"),
    "every-other-monday": ("20260309T100000", "20260309T110000", "W2 MO #0"),
    "five-days": ("20260310T070000", "20260310T073000", "D1 #5"),
}

for name, (start, end, rule) in EVENTS.items():
    cal = vobject.base.Component("VCALENDAR")
    cal.add("version").value = "1.0"
    event = cal.add(vobject.base.Component("VEVENT"))
    event.add("summary").value = name
    event.add("dtstart").value = start
    event.add("dtend").value = end
    event.add("rrule").value = rule
    event.add("description").value = NOTES
    with open(os.path.join(sys.argv[1], name + ".vcs"), "w", encoding="utf-8", newline="") as f:
        f.write(cal.serialize())
