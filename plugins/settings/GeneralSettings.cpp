#include "plugins/settings/GeneralSettings.h"

#include <array>

#include "ui/toolkit/CommonConfig.h"

namespace options {

namespace {

constexpr LPCWSTR kRemember = u"REMEMBER_SELECTION_SECTION";
constexpr LPCWSTR kUsim = u"USIM_SECTION";

}  // namespace

int ReadGeneralSettings(_OPTIONS_RECORD* out) {
  if (!out) return GENERAL_SETTINGS_STORED;
  // The close keys read as the main program reads them, so the page shows
  // what the close button does now: absent, it minimises without asking.
  const bool minimize = GetIniInt(kRemember, u"REMENER_SELECTION_QUIT_TRAY", 0) != 1;
  out->nMinimize = minimize ? 1 : 0;
  out->nQuit = minimize ? 0 : 1;
  out->nNoAsk = GetIniInt(kRemember, u"REMENER_SELECTION_NOREMINDER", 0) == 0 ? 1 : 0;
  out->nSmsFullOff = GetIniInt(kRemember, u"SMS_FULL_REMIND", 1) == 0 ? 1 : 0;
  out->nUnreadOff = GetIniInt(kRemember, u"SMS_UNREAD_HINT", 0) == 1 ? 0 : 1;
  out->nSmsLoad = GetIniInt(kRemember, u"SMS_AUTO_LOAD", 1) == 0 ? 0 : 1;
  out->nContactsLoad = GetIniInt(kRemember, u"PB_AUTO_LOAD", 1) == 0 ? 0 : 1;
  out->nCalendarLoad = GetIniInt(kRemember, u"CAL_AUTO_LOAD", 1) == 0 ? 0 : 1;
  const int sim = GetIniInt(kUsim, u"USIM_MESSAGE_SELECT", 0);
  out->nSim1 = sim == 1 ? 1 : 0;
  out->nSim2 = sim == 2 ? 1 : 0;
  out->nSimAsk = sim != 1 && sim != 2 ? 1 : 0;
  return GENERAL_SETTINGS_STORED;
}

namespace {

struct KeyValue {
  LPCWSTR key;
  int value;
  // What the program or window that reads the key takes while it is absent.
  int readerDefault;
};

std::array<KeyValue, 6> RememberedKeys(const _OPTIONS_RECORD& record) {
  return {{
      {u"REMENER_SELECTION_QUIT_TRAY", record.nQuit ? 1 : 0, 0},
      {u"REMENER_SELECTION_NOREMINDER", record.nNoAsk ? 0 : 1, 0},
      {u"SMS_FULL_REMIND", record.nSmsFullOff ? 0 : 1, 0},
      {u"SMS_AUTO_LOAD", record.nSmsLoad ? 1 : 0, 0},
      {u"PB_AUTO_LOAD", record.nContactsLoad ? 1 : 0, 0},
      {u"CAL_AUTO_LOAD", record.nCalendarLoad ? 1 : 0, 1},
  }};
}

bool Stored(LPCWSTR section, LPCWSTR key) {
  // An absent key reads as either default; a stored one as its value.
  return GetIniInt(section, key, -1) != -1 || GetIniInt(section, key, -2) != -2;
}

// The SIM radio set: 0 ask, 1 SIM 1, 2 SIM 2, -1 none.
int SimOf(const _OPTIONS_RECORD& record) { return record.nSimAsk ? 0 : record.nSim1 ? 1 : record.nSim2 ? 2 : -1; }

}  // namespace

int WriteGeneralSettings(_OPTIONS_RECORD record, const _OPTIONS_RECORD* stored) {
  const auto keys = RememberedKeys(record);
  std::optional<std::array<KeyValue, 6>> before;
  if (stored) before = RememberedKeys(*stored);
  for (size_t i = 0; i < keys.size(); ++i) {
    // An absent key the page shows otherwise than its reader takes it (the
    // loads and the SMS-full warning are on here, off in their windows) is
    // written as shown, so that what the page showed is what happens.
    const bool showsItsReader = Stored(kRemember, keys[i].key) || keys[i].value == keys[i].readerDefault;
    if (before && (*before)[i].value == keys[i].value && showsItsReader) continue;
    if (!WriteIniInt(kRemember, keys[i].key, keys[i].value)) return GENERAL_SETTINGS_NOT_STORED;
  }
  // The SIM for dial-up is never shown: it follows the one for messages.
  const int sim = SimOf(record);
  if (sim < 0 || (stored && SimOf(*stored) == sim)) return GENERAL_SETTINGS_STORED;
  if (!WriteIniInt(kUsim, u"USIM_MESSAGE_SELECT", sim) || !WriteIniInt(kUsim, u"USIM_NET_SELECT", sim))
    return GENERAL_SETTINGS_NOT_STORED;
  return GENERAL_SETTINGS_STORED;
}

bool WriteUnreadReminder(bool off) {
  if (!off) return WriteIniInt(kRemember, u"SMS_UNREAD_HINT", 1);
  return WriteIniInt(kRemember, u"SMS_UNREAD_HINT", 0) && WriteIniInt(kRemember, u"SMS_UNREAD_FLAG", 0);
}

SimGroup SimGroupFor(int haveDoubleCard, int sim1Status, int sim2Status) {
  SimGroup group;
  group.shown = haveDoubleCard != 0;
  if (!group.shown) return group;
  const bool known = (sim1Status == 0 || sim1Status == 1) && (sim2Status == 0 || sim2Status == 1);
  if (!known) return group;
  group.enabled[0] = sim1Status == 1 || sim2Status == 1;
  group.enabled[1] = sim1Status == 1;
  group.enabled[2] = sim2Status == 1;
  return group;
}

SimGroup ReadSimGroup() {
  return SimGroupFor(GetIniInt(kUsim, u"HAVE_DOUBLE_CARD", 0), GetIniInt(kUsim, u"USIM1_STATUS", 0),
                     GetIniInt(kUsim, u"USIM2_STATUS", 0));
}

}  // namespace options
