# Writes the iCalendar file the calendar's import test reads, with
# python3-vobject: events with a weekly rule every second week, a working-day
# rule, a UTC time, a time of a TZID (with its VTIMEZONE), a long folded
# description, a reminder, a daily rule on working days, and rules that end
# (COUNT, UNTIL) or leave a day out (EXDATE). Usage: ics_write.py FILE
import datetime
import sys

import dateutil.tz
import vobject

cal = vobject.iCalendar()


def event(summary, start, end, rule=None, minutes=None, description=None, exdate=None):
    e = cal.add("vevent")
    e.add("uid").value = summary.replace(" ", "-") + "@test"
    e.add("dtstamp").value = datetime.datetime(2024, 1, 1, tzinfo=dateutil.tz.tzutc())
    e.add("summary").value = summary
    e.add("dtstart").value = start
    e.add("dtend").value = end
    if rule:
        e.add("rrule").value = rule
    if exdate:
        e.add("exdate").value = [exdate]
    if description:
        e.add("description").value = description
    if minutes is not None:
        a = e.add("valarm")
        a.add("action").value = "DISPLAY"
        a.add("description").value = summary
        a.add("trigger").value = datetime.timedelta(minutes=-minutes)


D = datetime.datetime
utc = dateutil.tz.tzutc()
event("Every other week", D(2024, 1, 8, 9, 0), D(2024, 1, 8, 10, 0), "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO")
event("Working days", D(2024, 1, 8, 8, 0), D(2024, 1, 8, 8, 30), "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", minutes=15)
event("In UTC", D(2024, 7, 1, 12, 0, tzinfo=utc), D(2024, 7, 1, 13, 0, tzinfo=utc),
      minutes=7)
tokyo = dateutil.tz.gettz("Asia/Tokyo")
event("In Tokyo", D(2024, 1, 31, 18, 0, tzinfo=tokyo), D(2024, 1, 31, 19, 30, tzinfo=tokyo), "FREQ=MONTHLY;BYDAY=5WE")
event("Long text", D(2024, 2, 1, 9, 30), D(2024, 2, 1, 10, 30), "FREQ=YEARLY",
      description="Lorem ipsum " * 20 + "\u00e4\u00f6\u00fc")

event("Weekdays", D(2024, 1, 8, 7, 0), D(2024, 1, 8, 7, 30), "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR")
event("Five times", D(2024, 1, 9, 9, 0), D(2024, 1, 9, 9, 30), "FREQ=DAILY;COUNT=5")
event("Until March", D(2024, 1, 10, 9, 0), D(2024, 1, 10, 9, 30), "FREQ=WEEKLY;UNTIL=20240301T000000Z")
event("Without one day", D(2024, 1, 11, 9, 0), D(2024, 1, 11, 9, 30), "FREQ=DAILY", exdate=D(2024, 1, 12, 9, 0))

with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    f.write(cal.serialize())
