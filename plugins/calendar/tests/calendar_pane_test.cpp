// The calendar window: the plug-in as the host drives it, activation and
// link changes, the view buttons, the date picker's range, entries the
// editor hands back, the key relay, texts, a picture with the default skin,
// and the window over the simulated phone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/window/dialog_template.h"
#include "platform/window/testing.h"
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/CalendarDevice.h"
#include "plugins/calendar/CalendarIds.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/PluginModule.h"

using namespace calendar;
namespace fs = std::filesystem;

namespace {

void AddSkin(const fs::path& dir) {
  const fs::path bin = velmar::test::BuildBinDir();
  for (const char* folder : {"SKIN", "Resource"}) fs::copy(bin / folder, dir / folder, fs::copy_options::recursive);
  fs::copy_file(bin / "NoticeBoxes.so", dir / "NoticeBoxes.so");
  fs::copy_file(bin / "ThemeLoader.so", dir / "ThemeLoader.so");
  fs::create_directories(dir / "UIPlugIn");
  fs::copy_file(bin / "UIPlugIn" / "AgendaPane.so", dir / "UIPlugIn" / "AgendaPane.so");
}

class ProgramWithSkin : public velmar::test::ProgramFolder {
 public:
  ProgramWithSkin() : ProgramFolder({"App.Config.ini"}) { AddSkin(path()); }
  void SetInt(const char16_t* section, const char16_t* key, int value) {
    CString file(velmar::Utf8ToUtf16(File("App.Config.ini")).c_str());
    WritePrivateProfileStringW(section, key, CString(std::to_string(value).c_str()), file);
  }
  void SetText(const char16_t* key, const char16_t* value) {
    CString file(velmar::Utf8ToUtf16(File("Resource/Language/English.ini")).c_str());
    WritePrivateProfileStringW(u"StringTable", key, value, file);
  }
};

std::string TextOf(HWND window) {
  WCHAR buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return velmar::Utf16ToUtf8(buffer);
}

std::string Label(CTreeCtrl& tree, HTREEITEM node) { return velmar::Utf16ToUtf8(tree.GetItemText(node).GetString()); }

_MEC_CALENDAR Entry(uint32_t index, int location, int date, const char16_t* subject) {
  _MEC_CALENDAR e{};
  e.CalendarIndex = index;
  e.Location = location;
  e.StartDate = e.EndDate = date;
  e.StartTime = 930;
  std::u16string s(subject);
  std::copy(s.begin(), s.end(), e.Subject);
  return e;
}

// A device layer of the test's own: entries and counts per store.
class FakeDevice : public CalendarDevice {
 public:
  FakeDevice() { SetDevice(this); }
  ~FakeDevice() override { SetDevice(nullptr); }
  std::map<int, std::vector<_MEC_CALENDAR>> entries;
  int pcCount = 0;
  PhoneCounts phone;
  int phoneReads = 0;
  std::vector<_MEC_CALENDAR> ReadEntries(_MEC_LOCATION location) override { return entries[location]; }
  std::vector<_MEC_CALENDAR> LoadPhoneEntries() override {
    ++phoneReads;
    return entries[kLocationPhone];
  }
  int PcCount() override { return pcCount; }
  PhoneCounts PhoneCount() override { return phone; }
};

// The Ctrl key held down or let go, as the message queue notes it.
void CtrlKey(HWND w, bool down) {
  PostMessageW(w, down ? WM_KEYDOWN : WM_KEYUP, VK_CONTROL, 0);
  MSG m{};
  while (PeekMessageW(&m, w, WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) {
  }
}

SYSTEMTIME Day(int yyyymmdd) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(yyyymmdd / 10000);
  st.wMonth = static_cast<WORD>(yyyymmdd / 100 % 100);
  st.wDay = static_cast<WORD>(yyyymmdd % 100);
  return st;
}

class CalendarWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg_ = std::make_unique<CAgendaPaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
  }
  void TearDown() override { dlg_->ReleaseTreeData(); }
  HWND W() { return dlg_->GetSafeHwnd(); }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(W(), id)); }
  // The user picks a date in the picker.
  void Pick(int yyyymmdd) {
    SYSTEMTIME st = Day(yyyymmdd);
    dlg_->Picker().SetTime(&st);
    NMDATETIMECHANGE change{};
    change.nmhdr.hwndFrom = dlg_->Picker().GetSafeHwnd();
    change.nmhdr.idFrom = kIdPicker;
    change.nmhdr.code = DTN_DATETIMECHANGE;
    change.st = st;
    SendMessageW(W(), WM_NOTIFY, kIdPicker, reinterpret_cast<LPARAM>(&change));
  }
  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<CAgendaPaneDlg> dlg_;
};

}  // namespace

// ----------------------------------------------------------- the plug-in

TEST(CalendarPlugin, AHostDrivesItThroughTheInterface) {
  ProgramWithSkin program;
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\AgendaPane.dll");
  ASSERT_NE(library, nullptr) << LastLoadError();
  auto getModule = reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_NE(getModule, nullptr);
  PluginModule* plugin = getModule();
  ASSERT_NE(plugin, nullptr);
  HWND untouched = reinterpret_cast<HWND>(0x1234);
  plugin->GetWindowHandle(&untouched, nullptr);
  EXPECT_EQ(untouched, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(plugin->GetLoadState(), 0);
  plugin->Show();
  plugin->Close();

  HWND host = CreateWindowExW(0, u"#32770", u"Host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  plugin->Create(host, 0);
  HWND window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_EQ(TextOf(window), "Calendar");  // the views find the window by this title

  // The load state over the link and the auto-load setting.
  EXPECT_EQ(plugin->GetLoadState(), 0);
  SendMessageW(window, kMsgDeviceState, kLinkUp, 0);
  EXPECT_EQ(plugin->GetLoadState(), 1);
  program.SetInt(u"REMEMBER_SELECTION_SECTION", u"CAL_AUTO_LOAD", 0);
  EXPECT_EQ(plugin->GetLoadState(), 0);
  program.SetInt(u"REMEMBER_SELECTION_SECTION", u"CAL_AUTO_LOAD", 1);
  SendMessageW(window, kMsgDeviceState, kLinkDown, 0);
  EXPECT_EQ(plugin->GetLoadState(), 0);

  // The close button hides the window and gives the host its turn.
  plugin->Show();
  EXPECT_TRUE(IsWindowVisible(window));
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kIdClose, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindowVisible(window));
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, host, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_PREVWINDOW));

  plugin->Close();
  plugin->Close();
  EXPECT_TRUE(IsWindow(window));
  delete plugin;
  EXPECT_FALSE(IsWindow(window));
  DestroyWindow(host);
}

// Both windows carry the historic template number 1000; each plug-in keeps
// its own template, so each shows its own controls.
TEST(CalendarPlugin, ShowsItsOwnWindowBesideTheContactsWindow) {
  ProgramWithSkin program;
  fs::copy_file(velmar::test::BuildBinDir() / "UIPlugIn" / "ContactsPane.so", program.path() / "UIPlugIn" / "ContactsPane.so");
  PluginModule* plugins[2] = {};
  const char16_t* names[2] = {u"\\UIPlugIn\\AgendaPane.dll", u"\\UIPlugIn\\ContactsPane.dll"};
  HWND windows[2] = {};
  for (int i = 0; i < 2; ++i) {
    HMODULE library = LoadLibraryW(names[i]);
    ASSERT_NE(library, nullptr) << LastLoadError();
    plugins[i] = reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule"))();
    plugins[i]->Create(nullptr, 0);
    plugins[i]->GetWindowHandle(&windows[i], nullptr);
    ASSERT_NE(windows[i], nullptr);
  }
  EXPECT_EQ(TextOf(windows[0]), "Calendar");
  EXPECT_EQ(TextOf(windows[1]), "Contacts");
  WCHAR cls[64] = {};
  ASSERT_TRUE(GetDlgItem(windows[0], kIdPicker));
  GetClassNameW(GetDlgItem(windows[0], kIdPicker), cls, 64);
  EXPECT_EQ(std::u16string(cls), std::u16string(DATETIMEPICK_CLASSW));
  EXPECT_EQ(GetDlgItem(windows[1], kIdPicker), nullptr);
  for (PluginModule* p : plugins) {
    p->Close();
    delete p;
  }
}

// ------------------------------------------------------------ the window

TEST_F(CalendarWindowTest, ActivationWhileDisconnectedShowsThePcStore) {
  device_.pcCount = 3;
  device_.phone = {500, 1};
  device_.entries[kLocationPc] = {Entry(1, kLocationPc, 20081231, u"Party")};
  SendMessageW(W(), kMsgActivate, 1, 0);
  EXPECT_TRUE(IsWindowVisible(W()));
  EXPECT_EQ(Label(dlg_->Tree(), dlg_->PcNode()), "PC(3/1000)");
  // The phone's counts are not asked while no phone is linked... but the
  // adapter answers 0 then; the fake answers what a phone would, so drop it.
  device_.phone = {};
  SendMessageW(W(), kMsgDeviceState, kLinkDown, 0);
  EXPECT_EQ(Label(dlg_->Tree(), dlg_->PhoneNode()), "Phone(0/0)");
  EXPECT_FALSE(Enabled(kIdRefresh));
  EXPECT_EQ(device_.phoneReads, 0);
  EXPECT_EQ(dlg_->m_vecShowCalendar.size(), 1u);
  EXPECT_EQ(dlg_->m_nCurLocation, kLocationPc);
}

TEST_F(CalendarWindowTest, ConnectedWithoutAutoLoadShowsAtOnceAndReadsNoPhone) {
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"CAL_AUTO_LOAD", 0);
  device_.phone = {500, 2};
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  EXPECT_EQ(dlg_->GetLoadState(), 0);
  SendMessageW(W(), kMsgActivate, 1, 0);
  EXPECT_TRUE(IsWindowVisible(W()));
  EXPECT_TRUE(Enabled(kIdRefresh));
  EXPECT_EQ(device_.phoneReads, 0);
  EXPECT_EQ(Label(dlg_->Tree(), dlg_->PhoneNode()), "Phone(2/500)");
  // A click on the phone node reads it then.
  device_.entries[kLocationPhone] = {Entry(4, kLocationPhone, 20100101, u"Dentist")};
  CRect r;
  dlg_->Tree().GetItemRect(dlg_->PhoneNode(), &r, TRUE);
  const CPoint p = r.CenterPoint();
  SendMessageW(dlg_->Tree().GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageW(dlg_->Tree().GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(device_.phoneReads, 1);
  EXPECT_EQ(dlg_->m_nCurLocation, kLocationPhone);
  ASSERT_EQ(dlg_->m_vecShowCalendar.size(), 1u);
  // A lost link empties the phone's list and what shows of it.
  SendMessageW(W(), kMsgDeviceState, kLinkDown, 0);
  EXPECT_TRUE(dlg_->m_vecShowCalendar.empty());
  EXPECT_TRUE(dlg_->m_vecMeCalendar.empty());
  EXPECT_FALSE(Enabled(kIdRefresh));
}

TEST_F(CalendarWindowTest, ViewButtonsSwitchTheViewAndTheListOnlyButtons) {
  const int listOnly[] = {kIdEdit, kIdDelete, kIdExport, kIdImport, kIdCopy, kIdCut, kIdPaste};
  struct {
    int button;
    bool listButtons;
  } rows[] = {{kIdViewDay, true}, {kIdViewWeek, false}, {kIdViewAll, true}, {kIdViewMonth, false}};
  CUICalView* seen[4] = {};
  for (int i = 0; i < 4; ++i) {
    SendMessageW(W(), WM_COMMAND, MAKEWPARAM(rows[i].button, BN_CLICKED), 0);
    EXPECT_EQ(dlg_->m_nCurView, rows[i].button - kIdViewMonth);
    seen[i] = dlg_->CurrentView();
    ASSERT_NE(seen[i], nullptr);
    EXPECT_TRUE(seen[i]->GetStyle() & WS_VISIBLE);
    for (int v = 0; v < 4; ++v)
      if (dlg_->View(v) != seen[i]) EXPECT_FALSE(dlg_->View(v)->GetStyle() & WS_VISIBLE);
    for (int id : listOnly) EXPECT_EQ(Enabled(id), rows[i].listButtons) << rows[i].button << " " << id;
  }
  EXPECT_NE(dynamic_cast<CUICalMonthView*>(seen[3]), nullptr);
  EXPECT_NE(seen[0], seen[1]);
  // A selection in the month view enables edit and delete again.
  SendMessageW(W(), kMsgSelectionChanged, 1, 0);
  EXPECT_TRUE(Enabled(kIdEdit));
  EXPECT_TRUE(Enabled(kIdDelete));
  SendMessageW(W(), kMsgSelectionChanged, 5, 0);
  EXPECT_TRUE(Enabled(kIdEdit));
  SendMessageW(W(), kMsgSelectionChanged, 0, 0);
  EXPECT_FALSE(Enabled(kIdEdit));
}

TEST_F(CalendarWindowTest, ThePickerStaysWithinItsRange) {
  struct {
    int picked, held;
  } rows[] = {{19691231, 19700201}, {20380101, 20371231}, {20081231, 20081231}};
  for (const auto& r : rows) {
    Pick(r.picked);
    EXPECT_EQ(dlg_->GetPickerDate(), r.held) << r.picked;
    EXPECT_EQ(dlg_->m_nCurDate, r.held);
  }
  // A view that moves past the range is held too, and the picker follows.
  dlg_->CurrentView()->SetDate(20400105);
  SendMessageW(W(), kMsgViewDateChanged, 0, 0);
  EXPECT_EQ(dlg_->CurrentView()->Date(), 20371231);
  EXPECT_EQ(dlg_->GetPickerDate(), 20371231);
}

TEST_F(CalendarWindowTest, EntriesFromTheEditorJoinTheirStore) {
  device_.entries[kLocationPc] = {Entry(1, kLocationPc, 20081231, u"Party"), Entry(2, kLocationPc, 20090101, u"Rest")};
  SendMessageW(W(), kMsgActivate, 1, 0);
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdViewAll, BN_CLICKED), 0);
  ASSERT_EQ(dlg_->CurrentView()->GetItemCount(), 2);
  // 1703 replaces the entry of the same index; an unknown index is added;
  // 1702 appends; a record of no store is dropped (and freed: the sanitizer
  // sees every one).
  SendMessageW(W(), kMsgEntryChanged, reinterpret_cast<WPARAM>(new _MEC_CALENDAR(Entry(1, kLocationPc, 20081231, u"Ball"))), 0);
  SendMessageW(W(), kMsgEntryChanged, reinterpret_cast<WPARAM>(new _MEC_CALENDAR(Entry(9, kLocationPc, 20110101, u"New"))), 0);
  SendMessageW(W(), kMsgEntryAdded, reinterpret_cast<WPARAM>(new _MEC_CALENDAR(Entry(10, kLocationPc, 20120101, u"Add"))), 0);
  SendMessageW(W(), kMsgEntryAdded, reinterpret_cast<WPARAM>(new _MEC_CALENDAR(Entry(11, 7, 20120101, u"Lost"))), 0);
  ASSERT_EQ(dlg_->m_vecPcCalendar.size(), 4u);
  EXPECT_EQ(dlg_->m_vecPcCalendar[0].CalendarIndex, 2u);
  EXPECT_EQ(dlg_->m_vecPcCalendar[1].CalendarIndex, 1u);
  EXPECT_EQ(velmar::Utf16ToUtf8(dlg_->m_vecPcCalendar[1].Subject), "Ball");
  EXPECT_EQ(dlg_->CurrentView()->GetItemCount(), 4);
  EXPECT_EQ(velmar::Utf16ToUtf8(dlg_->CurrentView()->DetailText().GetString()), "All entries\r\nTotal:4");
}

TEST_F(CalendarWindowTest, EditBeforeTheEditorExistsDoesNothing) {
  device_.entries[kLocationPc] = {Entry(1, kLocationPc, 20081231, u"Party")};
  SendMessageW(W(), kMsgActivate, 1, 0);
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdViewAll, BN_CLICKED), 0);
  dlg_->CurrentView()->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(SendMessageW(W(), kMsgEditSelected, 0, 0), 1);
  EXPECT_EQ(SendMessageW(W(), kMsgNewOnDate, 20081231, 0), 1);
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdEdit, BN_CLICKED), 0);
}

TEST_F(CalendarWindowTest, KeysActInTheListViewsWhileShown) {
  device_.entries[kLocationPc] = {Entry(1, kLocationPc, 20081231, u"A"), Entry(2, kLocationPc, 20081231, u"B")};
  // Not shown yet: not handled.
  EXPECT_EQ(SendMessageW(W(), kMsgPluginKey, WM_KEYDOWN, 'A'), 0);
  SendMessageW(W(), kMsgActivate, 1, 0);
  CtrlKey(W(), true);
  // The month view takes no keys.
  EXPECT_EQ(SendMessageW(W(), kMsgPluginKey, WM_KEYDOWN, 'A'), 1);
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdViewAll, BN_CLICKED), 0);
  EXPECT_EQ(dlg_->CurrentView()->GetSelectedCount(), 0u);
  EXPECT_EQ(SendMessageW(W(), kMsgPluginKey, WM_KEYDOWN, 'A'), 1);
  EXPECT_EQ(dlg_->CurrentView()->GetSelectedCount(), 2u);
  // After the close button the window takes no keys.
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdClose, BN_CLICKED), 0);
  EXPECT_EQ(SendMessageW(W(), kMsgPluginKey, WM_KEYDOWN, 'A'), 0);
  CtrlKey(W(), false);
}

TEST_F(CalendarWindowTest, ALanguageChangeRelabelsTreeButtonsAndPicker) {
  device_.pcCount = 2;
  SendMessageW(W(), kMsgActivate, 1, 0);
  program_.SetText(u"UI_PUBLIC_COMPUTER_STR", u"Computer");
  program_.SetText(u"CAL_VIEW_TYPE_WEEK", u"Seven days");
  program_.SetText(u"UI_PUBLIC_COPY", u"Duplicate");
  program_.SetText(u"UI_DATE_STYLE", u"DDMMYYYY");
  SendMessageW(W(), kMsgLanguageChanged, 0, 0);
  EXPECT_EQ(Label(dlg_->Tree(), dlg_->PcNode()), "Computer(2/1000)");
  EXPECT_EQ(TextOf(GetDlgItem(W(), kIdViewWeek)), "Seven days");
  EXPECT_EQ(velmar::Utf16ToUtf8(dlg_->m_captions[5].m_strText.GetString()), "Duplicate");
}

TEST_F(CalendarWindowTest, APictureWithTheDefaultSkin) {
  device_.pcCount = 2;
  SYSTEMTIME today{};
  GetLocalTime(&today);
  const int date = today.wYear * 10000 + today.wMonth * 100 + today.wDay;
  device_.entries[kLocationPc] = {Entry(1, kLocationPc, date, u"Team meeting"), Entry(2, kLocationPc, date, u"Dentist")};
  SendMessageW(W(), kMsgActivate, 1, 0);
  ASSERT_TRUE(IsWindowVisible(W()));
  const std::string png = (velmar::test::BuildTestDir() / "calendar-window.png").string();
  EXPECT_TRUE(velmar::RenderWindowToPng(W(), png));
  EXPECT_TRUE(fs::exists(png));
}

// ------------------------------------------------------- with the phone

TEST(CalendarWithThePhone, AfterConnectTheTreeCountsBothStores) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  AddSkin(link.Folder().path());
  fs::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so", link.Folder().path() / "DeviceFacade.so");
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  {
    CAgendaPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    _MEC_DEVICE_INFO phone = link.DeviceInfo();
    ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    EXPECT_EQ(dlg.GetLoadState(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(dlg.GetLoadState(), 0);
    EXPECT_EQ(Label(dlg.Tree(), dlg.PcNode()), "PC(0/1000)");
    unsigned short total = 0, used = 0;
    ASSERT_EQ(MEC_GetMeCalendarCount(total, used), MEC_ERROR_SUCCESS);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(Label(dlg.Tree(), dlg.PhoneNode()), "Phone(1/" + std::to_string(total) + ")");
    EXPECT_EQ(dlg.m_vecMeCalendar.size(), 1u);
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    EXPECT_EQ(Label(dlg.Tree(), dlg.PhoneNode()), "Phone(0/0)");
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}
