// The general page's rules without a window: what the keys read as, and the
// SIM group's enabling.
#include <gtest/gtest.h>

#include "plugins/settings/GeneralSettings.h"
#include "plugins/settings/tests/OptionsFixture.h"
#include "ui/toolkit/CommonConfig.h"

using namespace options;
using namespace options::test;

// Each row stores at most one key and checks one record field through a member pointer. The
// defaults differ by key: an absent SMS_FULL_REMIND still warns, an absent SMS_UNREAD_HINT doesn't
// remind. Fields such as nNoAsk and nSmsFullOff are the inverse of their key.
TEST(GeneralSettings, KeysReadAsThePageShowsThem) {
  struct Row {
    const char* what;
    const char16_t* key;
    int value;  // -1: absent
    int _OPTIONS_RECORD::*field;
    int expected;
  };
  using R = _OPTIONS_RECORD;
  // The odd values pin down how each key is compared: a load key of 7 counts as on, but an unread
  // key of 2 counts as no reminder, since only 1 switches that on.
  const Row rows[] = {
      // The close keys as the main program reads them.
      {"close choice absent: tray", u"REMENER_SELECTION_QUIT_TRAY", -1, &R::nMinimize, 1},
      {"close choice 0: tray", u"REMENER_SELECTION_QUIT_TRAY", 0, &R::nMinimize, 1},
      {"close choice 1: quit", u"REMENER_SELECTION_QUIT_TRAY", 1, &R::nQuit, 1},
      {"close choice 2: tray", u"REMENER_SELECTION_QUIT_TRAY", 2, &R::nMinimize, 1},
      {"question absent: not asked", u"REMENER_SELECTION_NOREMINDER", -1, &R::nNoAsk, 1},
      {"question 0: not asked", u"REMENER_SELECTION_NOREMINDER", 0, &R::nNoAsk, 1},
      {"question 1: asked", u"REMENER_SELECTION_NOREMINDER", 1, &R::nNoAsk, 0},
      {"SMS-full absent: warned", u"SMS_FULL_REMIND", -1, &R::nSmsFullOff, 0},
      {"SMS-full 0: not warned", u"SMS_FULL_REMIND", 0, &R::nSmsFullOff, 1},
      {"load absent: on", u"SMS_AUTO_LOAD", -1, &R::nSmsLoad, 1},
      {"load 0: off", u"PB_AUTO_LOAD", 0, &R::nContactsLoad, 0},
      {"load 7: on", u"CAL_AUTO_LOAD", 7, &R::nCalendarLoad, 1},
      {"unread absent: no reminder", u"SMS_UNREAD_HINT", -1, &R::nUnreadOff, 1},
      {"unread 1: reminder", u"SMS_UNREAD_HINT", 1, &R::nUnreadOff, 0},
      {"unread 2: no reminder", u"SMS_UNREAD_HINT", 2, &R::nUnreadOff, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new folder for each row keeps a key set by one row from reaching the next.
    OptionsFolder folder;
    SetIniFileName(u"\\App.Config.ini");
    if (row.value >= 0) folder.Set(u"REMEMBER_SELECTION_SECTION", row.key, row.value);
    _OPTIONS_RECORD record{};
    EXPECT_EQ(ReadGeneralSettings(&record), GENERAL_SETTINGS_STORED);
    EXPECT_EQ(record.*row.field, row.expected);
    // Whatever the key holds, exactly one of the two close choices must be set.
    EXPECT_EQ(record.nMinimize + record.nQuit, 1);
  }
  // Only 1 and 2 select a SIM; an absent key (-1), 0 and the out-of-range 5 all fall back to
  // asking.
  for (int sim : {-1, 0, 1, 2, 5}) {
    SCOPED_TRACE(sim);
    OptionsFolder folder;
    SetIniFileName(u"\\App.Config.ini");
    if (sim >= 0) folder.Set(u"USIM_SECTION", u"USIM_MESSAGE_SELECT", sim);
    _OPTIONS_RECORD record{};
    ReadGeneralSettings(&record);
    EXPECT_EQ(record.nSim1, sim == 1 ? 1 : 0);
    EXPECT_EQ(record.nSim2, sim == 2 ? 1 : 0);
    EXPECT_EQ(record.nSimAsk, sim == 1 || sim == 2 ? 0 : 1);
  }
}

TEST(GeneralSettings, NoSimRadioSetLeavesBothSimKeys) {
  OptionsFolder folder;
  SetIniFileName(u"\\App.Config.ini");
  folder.Set(u"USIM_SECTION", u"USIM_MESSAGE_SELECT", 2);
  folder.Set(u"USIM_SECTION", u"USIM_NET_SELECT", 1);
  // All three SIM fields stay 0. The stored keys hold different values, 2 and 1, so overwriting
  // either or copying one to the other would show; the quit key checked last proves that the write
  // took place.
  _OPTIONS_RECORD record{};
  record.nQuit = 1;
  EXPECT_EQ(WriteGeneralSettings(record), GENERAL_SETTINGS_STORED);
  EXPECT_EQ(folder.Usim(u"USIM_MESSAGE_SELECT"), "2");
  EXPECT_EQ(folder.Usim(u"USIM_NET_SELECT"), "1");
  EXPECT_EQ(folder.Remember(u"REMENER_SELECTION_QUIT_TRAY"), "1");
}

TEST(GeneralSettings, SimRadiosFollowTheSimStatesOfATwoSimPhone) {
  struct Row {
    int twoSims, sim1, sim2;
    bool shown;
    int ask, one, two;  // 1 enabled, 0 disabled, -1 left as it was
  };
  // Asking is enabled as soon as one SIM state is 1, as in {1, 0, 1}. A state other than 0 or 1 in
  // either slot, such as 2 or -1, leaves all three radios as they were. A twoSims of 2 behaves
  // like 1, and 0 hides the group.
  const Row rows[] = {
      {0, 1, 1, false, -1, -1, -1}, {1, 0, 0, true, 0, 0, 0},   {1, 0, 1, true, 1, 0, 1},
      {1, 1, 0, true, 1, 1, 0},     {1, 1, 1, true, 1, 1, 1},   {1, 2, 1, true, -1, -1, -1},
      {1, 1, -1, true, -1, -1, -1}, {2, 1, 1, true, 1, 1, 1},
  };
  // Turns the optional into the table's numbers: no value gives -1, false 0 and true 1.
  auto state = [](const std::optional<bool>& e) { return e ? (*e ? 1 : 0) : -1; };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.twoSims << " " << row.sim1 << " " << row.sim2);
    const SimGroup group = SimGroupFor(row.twoSims, row.sim1, row.sim2);
    EXPECT_EQ(group.shown, row.shown);
    EXPECT_EQ(state(group.enabled[0]), row.ask);
    EXPECT_EQ(state(group.enabled[1]), row.one);
    EXPECT_EQ(state(group.enabled[2]), row.two);
  }
}
