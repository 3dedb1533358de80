#pragma once
// The general page's settings, without a window: the keys of
// "App.Config.ini" it reads and writes (through the toolkit's module
// settings file, which SetIniFileName points at the program folder's
// "App.Config.ini"), the SIM group's rules and the unread reminder.
#include <optional>

#include "ui/options/OptionsRecord.h"

namespace options {

enum GeneralSettingsResult : int {
  GENERAL_SETTINGS_STORED = 0,
  // A key could not be written; the keys after it were not tried.
  GENERAL_SETTINGS_NOT_STORED = 6,
};

// The states the page's controls take from the keys, into the switches of
// `out` (the sounds are left alone): the close choice and the close question
// as the main program reads them (minimise unless
// "REMENER_SELECTION_QUIT_TRAY" is 1, not asked unless
// "REMENER_SELECTION_NOREMINDER" is set and not 0), the SMS-full
// warning, the three loads (on unless 0), the SIM for messages (ask unless 1
// or 2) and the unread reminder (off unless "SMS_UNREAD_HINT" is 1). Always
// GENERAL_SETTINGS_STORED.
int ReadGeneralSettings(_OPTIONS_RECORD* out);

// Writes the close choice, the close question, the SMS-full warning and the
// three loads, stopping at the first that fails, then the SIM for messages
// and for dial-up alike (neither when no SIM radio is set). With `stored`
// (what the keys read as now, ReadGeneralSettings), only the keys whose
// value `record` changes are written, and the absent keys whose value
// `record` gives is not what their readers take without them ("SMS_AUTO_LOAD"
// and "PB_AUTO_LOAD" on, "SMS_FULL_REMIND" on, which the messages and
// contacts windows take as off): an OK that changes nothing leaves the
// settings file as it was once it holds what the page shows.
// GENERAL_SETTINGS_NOT_STORED when a write failed.
int WriteGeneralSettings(_OPTIONS_RECORD record, const _OPTIONS_RECORD* stored = nullptr);

// The unread reminder: off writes "SMS_UNREAD_HINT" 0 and clears the unread
// flag; on writes the hint 1 and leaves the flag to the messages window.
// False when a write failed.
bool WriteUnreadReminder(bool off);

// The SIM group of the page: hidden on a phone with one SIM card; on a
// two-SIM phone each radio (ask, SIM 1, SIM 2) is enabled by the SIM states,
// and a pair of states other than 0 and 1 leaves the radios as they were.
struct SimGroup {
  bool shown = false;
  std::optional<bool> enabled[3];
};
SimGroup SimGroupFor(int haveDoubleCard, int sim1Status, int sim2Status);
// The same from "HAVE_DOUBLE_CARD", "USIM1_STATUS" and "USIM2_STATUS".
SimGroup ReadSimGroup();

}  // namespace options
