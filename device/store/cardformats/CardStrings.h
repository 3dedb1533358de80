#pragma once
// CardFormats: one contact as vCard 2.1 text and one calendar entry as
// vCalendar 1.0 text in memory, the same text the file functions write and
// read, for callers that move cards without a file (the phone's record
// stores). Exported by plain name, as BuildVcardFileName.
#include <cstdint>
#include <string>
#include <string_view>

#include "device/types/ContactEntry.h"
#include "device/types/MecRecords.h"

// The contact as EncodeContactToVcardFile writes it (SIM contacts keep only
// the name, the basic numbers and EMAIL;CELL).
std::string EncodeContactToVcardText(const TC_PBK_ENTRY& entry) __asm__("EncodeContactToVcardText");
// Reads the first contact of the text into entry->pFieldList as
// DecodeContactFromVcardFile reads a file: 0, also when nothing usable was
// found; 1 for a null entry or a text that does not begin with "BEGIN:VCARD".
int32_t DecodeContactFromVcardText(std::string_view text, TC_PBK_ENTRY* entry) __asm__("DecodeContactFromVcardText");
// The entry as EncodeCalendarTovCalendarFile writes it, but for the repeat
// rule, which is the phone's dialect: one word that never ends (D1 daily, D2
// every working day, W1 weekly, MD2 monthly on the start's weekday, MD1
// monthly on its date, YM1 yearly).
std::string EncodeCalendarTovCalendarText(const _MEC_CALENDAR& entry) __asm__("EncodeCalendarTovCalendarText");
// Zeroes the entry and reads the text into it as
// DecodeCalendarFromvCalendarFile reads a file: 0, also for a text without
// an entry; CARDFORMATS_CALENDAR_REPEAT_NOT_HELD for a repeat rule no repeat
// kind means; CARDFORMATS_CALENDAR_NO_DAY for a damaged entry (a date that
// names no day, a repeat without a start); -1 for a null entry or a text
// whose first two lines are not "BEGIN:VCALENDAR" and "VERSION:1.0".
int32_t DecodeCalendarFromvCalendarText(std::string_view text, _MEC_CALENDAR* entry)
    __asm__("DecodeCalendarFromvCalendarText");
