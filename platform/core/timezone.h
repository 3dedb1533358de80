#pragma once
// Conversions between UTC and the PC's local clock time, decided by the
// system's time-zone database for the zone in force (the zone that TZ names,
// else the system's own), so daylight-saving changes fall on the right hour of
// every year the database knows.
#include "platform/core/types.h"

// Only the zone in force is supported: pass null.
struct TIME_ZONE_INFORMATION;

// UTC -> local clock time (wDayOfWeek is filled in, milliseconds are kept).
// FALSE for a null time, a zone other than null, or a time that is not a
// calendar date and clock time of the years 1 to 9999.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc, SYSTEMTIME* local);

// Local clock time -> UTC. A clock time that occurs twice (the hour repeated
// when daylight saving time ends) is taken as its first occurrence; one that
// the clocks skip is taken with the offset in force before the change, so it
// reads back as the clock time after the change. FALSE as above.
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local, SYSTEMTIME* utc);
