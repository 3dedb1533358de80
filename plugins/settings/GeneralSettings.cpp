#include "plugins/settings/GeneralSettings.h"

#include "ui/toolkit/CommonConfig.h"

namespace options {

namespace {

constexpr LPCWSTR kRemember = u"REMEMBER_SELECTION_SECTION";
constexpr LPCWSTR kUsim = u"USIM_SECTION";

}  // namespace

int ReadGeneralSettings(_OPTIONS_RECORD* out) {
  if (!out) return GENERAL_SETTINGS_STORED;
  const bool minimize = GetIniInt(kRemember, u"REMENER_SELECTION_QUIT_TRAY", 1) == 0;
  out->nMinimize = minimize ? 1 : 0;
  out->nQuit = minimize ? 0 : 1;
  out->nNoAsk = GetIniInt(kRemember, u"REMENER_SELECTION_NOREMINDER", 1) == 0 ? 1 : 0;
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

int WriteGeneralSettings(_OPTIONS_RECORD record) {
  const struct {
    LPCWSTR key;
    int value;
  } keys[] = {
      {u"REMENER_SELECTION_QUIT_TRAY", record.nQuit ? 1 : 0},
      {u"REMENER_SELECTION_NOREMINDER", record.nNoAsk ? 0 : 1},
      {u"SMS_FULL_REMIND", record.nSmsFullOff ? 0 : 1},
      {u"SMS_AUTO_LOAD", record.nSmsLoad ? 1 : 0},
      {u"PB_AUTO_LOAD", record.nContactsLoad ? 1 : 0},
      {u"CAL_AUTO_LOAD", record.nCalendarLoad ? 1 : 0},
  };
  for (const auto& k : keys)
    if (!WriteIniInt(kRemember, k.key, k.value)) return GENERAL_SETTINGS_NOT_STORED;
  // The SIM for dial-up is never shown: it follows the one for messages.
  const int sim = record.nSimAsk ? 0 : record.nSim1 ? 1 : record.nSim2 ? 2 : -1;
  if (sim < 0) return GENERAL_SETTINGS_STORED;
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
