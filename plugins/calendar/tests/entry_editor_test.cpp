// The calendar's entry editor: a new entry's times with a clock of the
// test's own, the end following the start, the repeat list following the
// start date, all day, the text limit, the alarm lists, changes, the
// refused and failed saves that keep it open, the calendar window's hand-off
// and, over the simulated phone, an entry with repeat, all day and alarms
// there and back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/services/facade/DeviceFacade.h"
#include "device/protocol/RecordWire.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/window/testing.h"
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/AgendaPaneNewDlg.h"
#include "plugins/calendar/tests/CalendarTestSupport.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/phonesim/PhoneModel.h"

using namespace calendar;
using namespace calendar::test;
namespace vt = velmar::testing;

namespace {

SYSTEMTIME At(int yyyymmdd, int hhmm = 0) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(yyyymmdd / 10000);
  t.wMonth = static_cast<WORD>(yyyymmdd / 100 % 100);
  t.wDay = static_cast<WORD>(yyyymmdd % 100);
  t.wHour = static_cast<WORD>(hhmm / 100);
  t.wMinute = static_cast<WORD>(hhmm % 100);
  return t;
}

// The editor with a clock of the test's own.
class ClockedEditor : public CAgendaPaneNewDlg {
 public:
  using CAgendaPaneNewDlg::CAgendaPaneNewDlg;
  SYSTEMTIME now = At(20120305, 1000);

 protected:
  SYSTEMTIME LocalNow() const override { return now; }
};

// "yyyymmdd hhmm" of a date picker and a time picker.
std::string Shown(CDateTimeCtrl& date, CDateTimeCtrl& time) {
  SYSTEMTIME d{}, t{};
  date.GetTime(&d);
  time.GetTime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d %02d%02d", d.wYear, d.wMonth, d.wDay, t.wHour, t.wMinute);
  return text;
}

std::string ItemText(CComboBox& list, int place) {
  CString text;
  list.GetLBText(place, text);
  return velmar::Utf16ToUtf8(text.GetString());
}

std::string TextOfEdit(CEdit& edit) {
  CString text;
  edit.GetWindowText(text);
  return velmar::Utf16ToUtf8(text.GetString());
}

// The next notice box is closed; its texts land in `told`.
void NoteNextBox(std::shared_ptr<std::u16string> told) {
  vt::Answer a;
  a.threadId = GetCurrentThreadId();
  a.drive = [told](HWND box) {
    for (const auto& c : vt::ReadControls(box)) *told += c.text + u"\n";
    PostMessageW(box, WM_CLOSE, 0, 0);
  };
  vt::AnswerNext(a);
}

class EntryEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.CreateHidden());
    editor_ = std::make_unique<ClockedEditor>(&window_);
    ASSERT_TRUE(editor_->CreateHidden());
  }
  void TearDown() override {
    editor_.reset();
    TakePosted();
    window_.ReleaseTreeData();
    vt::ClearAnswers();
  }
  ClockedEditor& E() { return *editor_; }
  HWND EW() { return editor_->GetSafeHwnd(); }
  // A new entry as the calendar window opens one.
  void OpenNew(int date, int connectState = kLinkDown, int location = kLocationPc) {
    E().SetConnectState(connectState);
    E().SetLocation(location);
    E().ShowWindow(SW_SHOWNORMAL);
    E().SetDate(date);
  }
  void OpenChange(const _MEC_CALENDAR& entry) {
    E().LoadEntry(entry);
    E().ShowWindow(SW_SHOWNORMAL);
  }
  // What the editor posted to the window, as "1702 index" lines.
  std::vector<std::string> TakePosted() {
    std::vector<std::string> seen;
    MSG m{};
    while (PeekMessageW(&m, window_.GetSafeHwnd(), kMsgEntryAdded, kMsgEntryChanged, PM_REMOVE)) {
      std::unique_ptr<_MEC_CALENDAR> record(reinterpret_cast<_MEC_CALENDAR*>(m.wParam));
      seen.push_back(std::to_string(m.message) + " " + std::to_string(record->CalendarIndex));
    }
    return seen;
  }
  // Saves; the texts of the box it shows, if any.
  std::string Save() {
    auto told = std::make_shared<std::u16string>();
    NoteNextBox(told);
    EXPECT_TRUE(vt::ClickButton(EW(), kIdEdSave));
    if (told->empty()) vt::ClearAnswers();
    return velmar::Utf16ToUtf8(*told);
  }
  void PickStart(int date) { ASSERT_TRUE(vt::SetDateAsUser(E().m_dtStartDate.GetSafeHwnd(), At(date))); }

  ProgramWithSkin program_;
  FakeDevice device_;
  CAgendaPaneDlg window_;
  std::unique_ptr<ClockedEditor> editor_;
};

}  // namespace

TEST_F(EntryEditorTest, ANewEntryAtHalfPastElevenEndsTheNextDayAndTheListsFollowTheStart) {
  E().now = At(20120305, 2330);
  OpenNew(20120309);  // a Friday
  EXPECT_EQ(Shown(E().m_dtStartDate, E().m_dtStartTime), "20120309 2330");
  EXPECT_EQ(Shown(E().m_dtEndDate, E().m_dtEndTime), "20120310 0030");
  // Held as the window's picker is not: the editor's dates run 1981-2038.
  SYSTEMTIME low{}, high{};
  E().m_dtStartDate.GetRange(&low, &high);
  EXPECT_EQ(low.wYear * 10000 + low.wMonth * 100 + low.wDay, 19810101);
  EXPECT_EQ(high.wYear * 10000 + high.wMonth * 100 + high.wDay, 20381231);
  ASSERT_EQ(E().m_cbRepeat.GetCount(), 7);
  EXPECT_EQ(E().m_cbRepeat.GetCurSel(), 0);
  EXPECT_EQ(ItemText(E().m_cbRepeat, 3), "Every week on Friday");

  // Working days, then the start moves to the Saturday: the list loses
  // them and names the new weekday; nothing it holds was chosen.
  ASSERT_TRUE(vt::ChooseComboItem(E().m_cbRepeat.GetSafeHwnd(), 2));
  PickStart(20120310);
  ASSERT_EQ(E().m_cbRepeat.GetCount(), 6);
  EXPECT_EQ(ItemText(E().m_cbRepeat, 2), "Every week on Saturday");
  EXPECT_EQ(E().m_cbRepeat.GetCurSel(), -1);
  // Weekly on the Saturday stays weekly when the start moves past the end
  // to a Monday, and the end jumps to the start.
  ASSERT_TRUE(vt::ChooseComboItem(E().m_cbRepeat.GetSafeHwnd(), 2));
  PickStart(20120312);
  EXPECT_EQ(Shown(E().m_dtEndDate, E().m_dtEndTime), "20120312 2330");
  ASSERT_EQ(E().m_cbRepeat.GetCount(), 7);
  EXPECT_EQ(E().m_cbRepeat.GetCurSel(), 3);
  EXPECT_EQ(ItemText(E().m_cbRepeat, 3), "Every week on Monday");

  ASSERT_TRUE(vt::TypeText(E().m_edSubject.GetSafeHwnd(), u"Choir"));
  EXPECT_EQ(Save(), "");
  ASSERT_EQ(device_.saved.size(), 1u);
  const _MEC_CALENDAR& s = device_.saved[0];
  EXPECT_EQ(s.Location, kLocationPc);  // not connected: the PC
  EXPECT_EQ(s.nSaveMode, 0);
  EXPECT_EQ(velmar::Utf16ToUtf8(s.Subject), "Choir");
  EXPECT_EQ(s.StartDate, 20120312);
  EXPECT_EQ(s.StartTime, 2330);
  EXPECT_EQ(s.EndDate, 20120312);
  EXPECT_EQ(s.EndTime, 2330);
  EXPECT_EQ(s.RepeatType, 3);
  EXPECT_EQ(s.AllDay, 0);
  // The first alarm is on ten minutes without the one-minute item.
  EXPECT_EQ(s.AlarmType1, 3);
  EXPECT_EQ(s.AlarmType2, 0);
  EXPECT_EQ(s.AlarmNum, 1);
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"1702 100"});
  EXPECT_FALSE(IsWindowVisible(EW()));
}

// Typed as a user types: the key goes through the editor's queue (Home
// chooses the first field), and each digit is a character message.
void TypeIntoPicker(CDateTimeCtrl& picker, const char* digits) {
  SetFocus(picker.GetSafeHwnd());
  ASSERT_TRUE(vt::PressKey(picker.GetSafeHwnd(), VK_HOME));
  for (const char* d = digits; *d; ++d) PostMessageW(picker.GetSafeHwnd(), WM_CHAR, static_cast<WPARAM>(*d), 1);
  // Handled after the characters before it.
  ASSERT_TRUE(vt::PressKey(picker.GetSafeHwnd(), VK_HOME));
}

TEST_F(EntryEditorTest, TypedStartAndEndTakeEveryDigit) {
  E().now = At(20120305, 1830);
  OpenNew(20120305);
  // The start's boxes echo each change back (the end follows the start):
  // the digits typed so far must stay, as they do in the end's boxes.
  TypeIntoPicker(E().m_dtStartDate, "20261217");
  TypeIntoPicker(E().m_dtStartTime, "1000");
  EXPECT_EQ(Shown(E().m_dtStartDate, E().m_dtStartTime), "20261217 1000");
  TypeIntoPicker(E().m_dtEndDate, "20261218");
  TypeIntoPicker(E().m_dtEndTime, "0945");
  EXPECT_EQ(Shown(E().m_dtEndDate, E().m_dtEndTime), "20261218 0945");
  EXPECT_EQ(Save(), "");
  ASSERT_EQ(device_.saved.size(), 1u);
  EXPECT_EQ(device_.saved[0].StartDate, 20261217);
  EXPECT_EQ(device_.saved[0].StartTime, 1000);
  EXPECT_EQ(device_.saved[0].EndDate, 20261218);
  EXPECT_EQ(device_.saved[0].EndTime, 945);
}

TEST_F(EntryEditorTest, AnEndBeforeTheStartIsRefusedAndTheEditorKeepsWhatWasTyped) {
  OpenNew(20120305);
  ASSERT_TRUE(vt::TypeText(E().m_edSubject.GetSafeHwnd(), u"Dentist"));
  SYSTEMTIME start = At(20000101, 1000), end = At(20000101, 900);
  E().m_dtStartTime.SetTime(&start);
  E().m_dtEndTime.SetTime(&end);
  SYSTEMTIME sameDay = At(20120305);
  E().m_dtEndDate.SetTime(&sameDay);
  // All day compares the times too.
  ASSERT_TRUE(vt::ClickButton(EW(), kIdEdAllDay));
  EXPECT_NE(Save().find("The end lies before the start."), std::string::npos);
  EXPECT_TRUE(device_.saved.empty());
  EXPECT_TRUE(TakePosted().empty());
  EXPECT_TRUE(IsWindowVisible(EW()));
  EXPECT_EQ(TextOfEdit(E().m_edSubject), "Dentist");
  // An end after the start saves an all-day entry with times 0.
  end = At(20000101, 1100);
  E().m_dtEndTime.SetTime(&end);
  EXPECT_FALSE(IsWindowEnabled(E().m_dtStartTime.GetSafeHwnd()));
  EXPECT_EQ(Save(), "");
  ASSERT_EQ(device_.saved.size(), 1u);
  EXPECT_EQ(device_.saved[0].AllDay, 1);
  EXPECT_EQ(device_.saved[0].StartTime, 0);
  EXPECT_EQ(device_.saved[0].EndTime, 0);
}

TEST_F(EntryEditorTest, ATextIsCutBackTo1000CharactersAndKeepsItsSelection) {
  OpenNew(20120305);
  const std::u16string full(1000, u'a');
  E().m_edSubject.SetWindowText(full.c_str());
  E().m_edSubject.SetSel(10, 10);
  E().m_edSubject.ReplaceSel(u"b");
  const std::string text = TextOfEdit(E().m_edSubject);
  EXPECT_EQ(text.size(), 1000u);
  EXPECT_EQ(text.substr(0, 12), "aaaaaaaaaaba");
  int from = 0, to = 0;
  E().m_edSubject.GetSel(from, to);
  EXPECT_EQ(from, 11);
  EXPECT_EQ(to, 11);
}

TEST_F(EntryEditorTest, AlarmPlacesAndTypes) {
  OpenNew(20120305);
  // Without the one-minute item: 14 lead times, ten minutes at place 1.
  EXPECT_EQ(E().m_cbAlarms[0].GetCount(), 14);
  EXPECT_EQ(E().m_cbAlarms[0].GetCurSel(), 1);
  EXPECT_TRUE(IsWindowEnabled(E().m_cbAlarms[0].GetSafeHwnd()));
  EXPECT_FALSE(IsWindowEnabled(E().m_cbAlarms[1].GetSafeHwnd()));
  ASSERT_TRUE(vt::ChooseComboItem(E().m_cbAlarms[0].GetSafeHwnd(), 0));
  ASSERT_TRUE(vt::ClickButton(EW(), kIdEdAlarmChecks[2]));
  EXPECT_TRUE(IsWindowEnabled(E().m_cbAlarms[2].GetSafeHwnd()));
  EXPECT_EQ(E().CountAlarms(), 2);
  EXPECT_EQ(Save(), "");
  ASSERT_EQ(device_.saved.size(), 1u);
  EXPECT_EQ(device_.saved[0].AlarmType1, 2);  // five minutes
  EXPECT_EQ(device_.saved[0].AlarmType3, 3);  // ten minutes
  EXPECT_EQ(device_.saved[0].AlarmNum, 2);

  // With it: 15, and a week is place 14.
  E().SetOneMinuteAlarm(1);
  OpenNew(20120305);
  EXPECT_EQ(E().m_cbAlarms[0].GetCount(), 15);
  EXPECT_EQ(E().m_cbAlarms[0].GetCurSel(), 2);
  E().SetAlarm(15, 2);
  EXPECT_EQ(E().m_cbAlarms[1].GetCurSel(), 14);
  EXPECT_TRUE(IsWindowEnabled(E().m_cbAlarms[1].GetSafeHwnd()));
  EXPECT_EQ(E().m_ckAlarms[1].GetCheck(), BST_CHECKED);
  ASSERT_TRUE(vt::ChooseComboItem(E().m_cbAlarms[0].GetSafeHwnd(), 0));
  EXPECT_EQ(Save(), "");
  ASSERT_EQ(device_.saved.size(), 2u);
  EXPECT_EQ(device_.saved[1].AlarmType1, 1);
  EXPECT_EQ(device_.saved[1].AlarmType2, 15);
  EXPECT_EQ(device_.saved[1].AlarmNum, 2);
}

// The band at the top names what the editor is doing, each time it opens.
TEST_F(EntryEditorTest, TheTitleBandSaysNewOrChange) {
  auto title = [&] { return velmar::Utf16ToUtf8(E().m_lbTitle.m_strText.GetString()); };
  OpenNew(20120309);
  EXPECT_EQ(title(), "New calendar entry");
  EXPECT_TRUE(IsWindowVisible(E().m_lbTitle.GetSafeHwnd()));
  E().ShowWindow(SW_HIDE);
  _MEC_CALENDAR entry{};
  entry.Location = kLocationPc;
  entry.StartDate = entry.EndDate = 20120309;
  OpenChange(entry);
  EXPECT_EQ(title(), "Edit calendar entry");
  E().ShowWindow(SW_HIDE);
  OpenNew(20120309);
  EXPECT_EQ(title(), "New calendar entry");
  E().ShowWindow(SW_HIDE);
}

TEST_F(EntryEditorTest, AChangeKeepsItsStoreIndexAndKindAndIsNotCounted) {
  // The PC store is full: a change adds nothing and saves.
  device_.pcCount = 1000;
  _MEC_CALENDAR pc = Entry(7, kLocationPc, 20120304, u"Sunday walk");  // a Sunday
  pc.EndDate = 20120304;
  pc.StartTime = 900;
  pc.EndTime = 1000;
  pc.RepeatType = 2;  // working days: not in a Sunday's list
  pc.AlarmType1 = 4;
  pc.AlarmNum = 1;
  OpenChange(pc);
  EXPECT_EQ(TextOfEdit(E().m_edSubject), "Sunday walk");
  EXPECT_EQ(E().m_cbRepeat.GetCurSel(), -1);
  EXPECT_EQ(E().m_cbAlarms[0].GetCurSel(), 2);
  EXPECT_FALSE(IsWindowEnabled(E().m_rdPhone.GetSafeHwnd()));
  EXPECT_EQ(Save(), "");
  ASSERT_EQ(device_.saved.size(), 1u);
  EXPECT_EQ(device_.saved[0].nSaveMode, 1);
  EXPECT_EQ(device_.saved[0].CalendarIndex, 7u);
  EXPECT_EQ(device_.saved[0].RepeatType, 2);
  EXPECT_EQ(device_.saved[0].StartTime, 900);
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"1703 7"});

  // A phone entry: the store cannot change, a click on the PC radio is
  // ignored.
  _MEC_CALENDAR phone = Entry(3, kLocationPhone, 20120305, u"Dentist");
  OpenChange(phone);
  EXPECT_FALSE(IsWindowEnabled(E().m_rdPc.GetSafeHwnd()));
  EXPECT_EQ(E().m_rdPhone.GetCheck(), BST_CHECKED);
  SendMessageW(EW(), WM_COMMAND, MAKEWPARAM(kIdEdRadioPc, BN_CLICKED), 0);
  EXPECT_EQ(E().m_rdPhone.GetCheck(), BST_CHECKED);
  EXPECT_EQ(E().PhoneFlag(), 1);
  // Cancel leaves the change: the next new entry is new.
  ASSERT_TRUE(vt::ClickButton(EW(), kIdEdCancel));
  EXPECT_EQ(E().EditMode(), 0);
  device_.pcCount = 0;
  OpenNew(20120305);
  EXPECT_EQ(Save(), "");
  EXPECT_EQ(device_.saved.back().nSaveMode, 0);
  EXPECT_EQ(device_.saved.back().RepeatType, 0);
}

TEST_F(EntryEditorTest, RefusedAndFailedSavesKeepTheEditorOpen) {
  struct Case {
    const char* name;
    int pcCount;
    PhoneCounts phone;
    _MEC_ERROR answer;
    int location;
    const char* told;
  } cases[] = {
      {"PC full", 1000, {}, MEC_ERROR_SUCCESS, kLocationPc, "The PC's calendar is full (1000 entries)."},
      {"phone full", 0, {500, 500}, MEC_ERROR_SUCCESS, kLocationPhone, "The phone's calendar is full."},
      {"account", 0, {500, 4}, MEC_ERROR_NOT_SUPPORTED, kLocationPhone,
       "The entry could not be saved to the phone's account calendar."},
      {"failed", 0, {500, 4}, MEC_ERROR_COMM_FAILURE, kLocationPc, "Saving failed."},
  };
  for (const Case& c : cases) {
    device_.pcCount = c.pcCount;
    device_.phone = c.phone;
    device_.saveAnswer = c.answer;
    OpenNew(20120305, kLinkUp, c.location);
    EXPECT_EQ(c.location == kLocationPhone ? E().PhoneFlag() : E().PcFlag(), 1) << c.name;
    ASSERT_TRUE(vt::TypeText(E().m_edSubject.GetSafeHwnd(), u"Kept"));
    EXPECT_NE(Save().find(c.told), std::string::npos) << c.name;
    EXPECT_TRUE(IsWindowVisible(EW())) << c.name;
    EXPECT_EQ(TextOfEdit(E().m_edSubject), "Kept") << c.name;
    EXPECT_TRUE(device_.saved.empty()) << c.name;
    EXPECT_TRUE(TakePosted().empty()) << c.name;
    E().ShowWindow(SW_HIDE);
  }
  // Not connected: only the PC.
  device_.pcCount = 0;
  OpenNew(20120305, kLinkDown, kLocationPhone);
  EXPECT_FALSE(IsWindowEnabled(E().m_rdPhone.GetSafeHwnd()));
  EXPECT_EQ(E().PcFlag(), 1);
}

// The window makes the editor on its first activation, opens it on a day
// the month view asks for, takes the saved entry into its store and passes
// a language change on.
TEST(CalendarEditorInTheWindow, ADoubleClickedDayGetsTheNewEntry) {
  ProgramWithSkin program;
  FakeDevice device;
  CAgendaPaneDlg window;
  ASSERT_TRUE(window.CreateHidden());
  EXPECT_EQ(window.m_pEntryEditor, nullptr);
  SendMessageW(window.GetSafeHwnd(), kMsgActivate, 1, 0);
  CAgendaPaneNewDlg* editor = window.m_pEntryEditor;
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(TextOf(editor->GetSafeHwnd()), "New calendar entry");
  SendMessageW(window.GetSafeHwnd(), kMsgNewOnDate, 20120322, 0);
  ASSERT_TRUE(IsWindowVisible(editor->GetSafeHwnd()));
  SYSTEMTIME start{};
  editor->m_dtStartDate.GetTime(&start);
  EXPECT_EQ(start.wYear * 10000 + start.wMonth * 100 + start.wDay, 20120322);
  ASSERT_TRUE(vt::TypeText(editor->m_edSubject.GetSafeHwnd(), u"Flight"));
  ASSERT_TRUE(vt::ClickButton(editor->GetSafeHwnd(), kIdEdSave));
  ASSERT_TRUE(vt::WaitUntil([&] { return window.Model().Pc().size() == 1; }));
  EXPECT_EQ(velmar::Utf16ToUtf8(window.Model().Pc()[0].Subject), "Flight");
  EXPECT_EQ(window.Model().Pc()[0].StartDate, 20120322);

  program.SetText(u"CAL_EDIT_SUBJECT", u"Title:");
  SendMessageW(window.GetSafeHwnd(), kMsgLanguageChanged, 0, 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return editor->m_lbSubject.m_strText == CString(u"Title:"); }));
  window.ReleaseTreeData();
}

// ------------------------------------------------------- with the phone

namespace {

// The phone of the fixture with one more entry: weekly, all day, alarms 10
// and 15 minutes before.
phonesim::PhoneModel PhoneWithAlarms() {
  phonesim::PhoneModel model = phonesim::Fixture("android.phone");
  phonesim::PhoneModel extra;
  std::string error;
  EXPECT_TRUE(phonesim::ParsePhoneModel(
      "[record]\nkind = calendar\nmemory = phone\nsummary = Yoga\nstart = 20120306T000000\nend = 20120306T000000\n"
      "repeat = W1\nallday = 1\nalarm = 10\nalarm = 15\n",
      extra, error))
      << error;
  for (auto& r : extra.recordStore.records) model.recordStore.records.push_back(r);
  return model;
}

const _MEC_CALENDAR* Find(const std::vector<_MEC_CALENDAR>& list, const char* subject) {
  for (const _MEC_CALENDAR& e : list)
    if (velmar::Utf16ToUtf8(e.Subject) == subject) return &e;
  return nullptr;
}

}  // namespace

TEST(CalendarEditorWithThePhone, RepeatAllDayAndAlarmsGoThereAndBack) {
  phonelink::AndroidPhoneLink link(PhoneWithAlarms());
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForTheCalendar(link);
  {
    CAgendaPaneDlg window;
    ASSERT_TRUE(window.CreateHidden());
    HWND w = window.GetSafeHwnd();
    _MEC_DEVICE_INFO phone = link.DeviceInfo();
    ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    SendMessageW(w, kMsgActivate, 1, 0);
    ASSERT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 30000));
    // The fixture's entry reads with its repeat, all day and alarms.
    const _MEC_CALENDAR* yoga = Find(window.Model().Phone(), "Yoga");
    ASSERT_NE(yoga, nullptr);
    EXPECT_EQ(yoga->RepeatType, 3);
    EXPECT_EQ(yoga->AllDay, 1);
    EXPECT_EQ(yoga->AlarmType1, 3);
    EXPECT_EQ(yoga->AlarmType2, 4);
    EXPECT_EQ(yoga->AlarmNum, 2);

    // A new phone entry, weekly, with alarms 10 and 15 minutes before.
    CAgendaPaneNewDlg* editor = window.m_pEntryEditor;
    ASSERT_NE(editor, nullptr);
    window.Model().SetShownLocation(kLocationPhone);
    SendMessageW(w, kMsgNewOnDate, 20120313, 0);
    ASSERT_EQ(editor->PhoneFlag(), 1);
    ASSERT_TRUE(vt::TypeText(editor->m_edSubject.GetSafeHwnd(), u"Swim"));
    ASSERT_TRUE(vt::ChooseComboItem(editor->m_cbRepeat.GetSafeHwnd(), 3));
    ASSERT_TRUE(vt::ClickButton(editor->GetSafeHwnd(), kIdEdAlarmChecks[1]));
    // The phone's system decides whether the list starts at one minute.
    const int fifteen = editor->m_cbAlarms[1].FindStringExact(-1, u"15 minutes before");
    ASSERT_GE(fifteen, 0);
    ASSERT_TRUE(vt::ChooseComboItem(editor->m_cbAlarms[1].GetSafeHwnd(), fifteen));
    ASSERT_TRUE(vt::ClickButton(editor->GetSafeHwnd(), kIdEdSave));
    ASSERT_TRUE(vt::WaitUntil([&] { return Find(window.Model().Phone(), "Swim") != nullptr; }));
    const _MEC_CALENDAR saved = *Find(window.Model().Phone(), "Swim");
    EXPECT_EQ(saved.RepeatType, 3);
    EXPECT_EQ(saved.AlarmType1, 3);
    EXPECT_EQ(saved.AlarmType2, 4);

    // Read again from the phone, it is the same.
    ASSERT_EQ(MEC_LoadCalendars(), MEC_ERROR_SUCCESS);
    std::vector<_MEC_CALENDAR> again = Device().ReadEntries(MEC_LOCATION_PHONE);
    const _MEC_CALENDAR* back = Find(again, "Swim");
    ASSERT_NE(back, nullptr);
    for (auto [field, mine, theirs] :
         {std::tuple{"start date", saved.StartDate, back->StartDate},
          std::tuple{"start time", int(saved.StartTime), int(back->StartTime)},
          std::tuple{"end date", saved.EndDate, back->EndDate}, std::tuple{"end time", int(saved.EndTime), int(back->EndTime)},
          std::tuple{"repeat", saved.RepeatType, back->RepeatType}, std::tuple{"all day", saved.AllDay, back->AllDay},
          std::tuple{"alarm 1", saved.AlarmType1, back->AlarmType1},
          std::tuple{"alarm 2", saved.AlarmType2, back->AlarmType2},
          std::tuple{"alarms", int(saved.AlarmNum), int(back->AlarmNum)},
          std::tuple{"index", int(saved.CalendarIndex), int(back->CalendarIndex)}})
      EXPECT_EQ(mine, theirs) << field;

    // A phone that refuses the write ("full"): the editor stays open.
    link.Phone().SetHandler(recwire::kCmdWrite, [](const phoneproto::Frame&) -> std::optional<phonesim::Reply> {
      recwire::WriteReply full;
      full.status = 12;
      return phonesim::Reply{1, EncodePayload(full)};
    });
    SendMessageW(w, kMsgNewOnDate, 20120314, 0);
    ASSERT_TRUE(vt::TypeText(editor->m_edSubject.GetSafeHwnd(), u"Refused"));
    auto told = std::make_shared<std::u16string>();
    NoteNextBox(told);
    ASSERT_TRUE(vt::ClickButton(editor->GetSafeHwnd(), kIdEdSave));
    EXPECT_NE(told->find(u"Saving failed."), std::u16string::npos);
    EXPECT_TRUE(IsWindowVisible(editor->GetSafeHwnd()));
    EXPECT_EQ(TextOfEdit(editor->m_edSubject), "Refused");
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    window.ReleaseTreeData();
  }
  MEC_Shutdown();
}
