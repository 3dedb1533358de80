// The calendar window: the plug-in as the host drives it, activation and
// link changes, the view buttons, the date picker's range, entries the
// editor hands back, the key relay, texts, a picture with the default skin,
// and the window over the simulated phone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/window/dialog_template.h"
#include "platform/window/testing.h"
#include "plugins/calendar/AgendaPaneProcess.h"
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/CalendarDevice.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarModel.h"
#include "plugins/calendar/GridViews.h"
#include "plugins/calendar/tests/CalendarTestSupport.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/PluginModule.h"

using namespace calendar;
using namespace calendar::test;
namespace fs = std::filesystem;

namespace {

// The Ctrl key held down or let go, as the message queue notes it.
void CtrlKey(HWND w, bool down) {
  PostMessageW(w, down ? WM_KEYDOWN : WM_KEYUP, VK_CONTROL, 0);
  MSG m{};
  while (PeekMessageW(&m, w, WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) {
  }
}

namespace vt = velmar::testing;

// The host's wait window: it keeps the progress texts it is sent, and a
// WM_CLOSE ends it.
std::vector<std::string> g_waitTexts;
LRESULT WaitProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kMsgProcessText) {
    g_waitTexts.push_back(velmar::Utf16ToUtf8(reinterpret_cast<LPCWSTR>(wp)) + "|" +
                          velmar::Utf16ToUtf8(reinterpret_cast<LPCWSTR>(lp)));
    return 1;
  }
  return DefWindowProcW(w, msg, wp, lp);
}
HWND OpenWaitWindow() {
  WNDCLASSW wc{};
  if (!GetClassInfoW(nullptr, u"CalendarTestWait", &wc)) {
    wc.lpfnWndProc = WaitProc;
    wc.lpszClassName = u"CalendarTestWait";
    RegisterClassW(&wc);
  }
  g_waitTexts.clear();
  return CreateWindowExW(0, u"CalendarTestWait", u"Velmar - please wait", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr,
                         nullptr, nullptr);
}

// The calendar's messages posted to `w` so far, as "number(wParam)".
std::vector<std::string> Posted(HWND w) {
  std::vector<std::string> seen;
  MSG m{};
  while (PeekMessageW(&m, w, kMsgNewOnDate, kMsgViewDateChanged, PM_REMOVE))
    seen.push_back(std::to_string(m.message) + "(" + std::to_string(m.wParam) + ")");
  return seen;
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
  EXPECT_EQ(dlg_->Model().Shown().size(), 1u);
  EXPECT_EQ(dlg_->Model().ShownLocation(), kLocationPc);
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
  EXPECT_EQ(dlg_->Model().ShownLocation(), kLocationPhone);
  ASSERT_EQ(dlg_->Model().Shown().size(), 1u);
  // A lost link empties the phone's list and what shows of it.
  SendMessageW(W(), kMsgDeviceState, kLinkDown, 0);
  EXPECT_TRUE(dlg_->Model().Shown().empty());
  EXPECT_TRUE(dlg_->Model().Phone().empty());
  EXPECT_FALSE(Enabled(kIdRefresh));
}

TEST_F(CalendarWindowTest, ViewButtonsSwitchTheViewAndTheListOnlyButtons) {
  const int listOnly[] = {kIdEdit, kIdDelete, kIdExport, kIdImport, kIdCopy, kIdCut, kIdPaste};
  struct {
    int button;
    bool listButtons;
  } rows[] = {{kIdViewDay, true}, {kIdViewWeek, false}, {kIdViewAll, true}, {kIdViewMonth, false}};
  CCalView* seen[4] = {};
  for (int i = 0; i < 4; ++i) {
    SendMessageW(W(), WM_COMMAND, MAKEWPARAM(rows[i].button, BN_CLICKED), 0);
    EXPECT_EQ(dlg_->m_nCurView, rows[i].button - kIdViewMonth);
    seen[i] = dlg_->CurrentView();
    ASSERT_NE(seen[i], nullptr);
    EXPECT_TRUE(seen[i]->Wnd().GetStyle() & WS_VISIBLE);
    for (int v = 0; v < 4; ++v)
      if (dlg_->View(v) != seen[i]) EXPECT_FALSE(dlg_->View(v)->Wnd().GetStyle() & WS_VISIBLE);
    // In the lists, the entry buttons follow the selection: none yet.
    for (int id : listOnly) {
      const bool entryButton = id == kIdEdit || id == kIdDelete || id == kIdCopy || id == kIdCut;
      EXPECT_EQ(Enabled(id), rows[i].listButtons && !entryButton) << rows[i].button << " " << id;
    }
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
  ASSERT_EQ(dlg_->CurrentList()->GetItemCount(), 2);
  // 1703 replaces the entry of the same index; an unknown index is added;
  // 1702 appends; a record of no store is dropped (and freed: the sanitizer
  // sees every one).
  SendMessageW(W(), kMsgEntryChanged, reinterpret_cast<WPARAM>(new _MEC_CALENDAR(Entry(1, kLocationPc, 20081231, u"Ball"))), 0);
  SendMessageW(W(), kMsgEntryChanged, reinterpret_cast<WPARAM>(new _MEC_CALENDAR(Entry(9, kLocationPc, 20110101, u"New"))), 0);
  SendMessageW(W(), kMsgEntryAdded, reinterpret_cast<WPARAM>(new _MEC_CALENDAR(Entry(10, kLocationPc, 20120101, u"Add"))), 0);
  SendMessageW(W(), kMsgEntryAdded, reinterpret_cast<WPARAM>(new _MEC_CALENDAR(Entry(11, 7, 20120101, u"Lost"))), 0);
  ASSERT_EQ(dlg_->Model().Pc().size(), 4u);
  EXPECT_EQ(dlg_->Model().Pc()[0].CalendarIndex, 2u);
  EXPECT_EQ(dlg_->Model().Pc()[1].CalendarIndex, 1u);
  EXPECT_EQ(velmar::Utf16ToUtf8(dlg_->Model().Pc()[1].Subject), "Ball");
  EXPECT_EQ(dlg_->CurrentList()->GetItemCount(), 4);
  EXPECT_EQ(velmar::Utf16ToUtf8(dlg_->CurrentView()->DetailText().GetString()), "All entries\r\nTotal:4");
}

TEST_F(CalendarWindowTest, EditOpensTheSelectedEntryInTheOneEditor) {
  device_.entries[kLocationPc] = {Entry(1, kLocationPc, 20081231, u"Party")};
  // Before the first activation there is no editor to open.
  EXPECT_EQ(SendMessageW(W(), kMsgNewOnDate, 20081231, 0), 1);
  SendMessageW(W(), kMsgActivate, 1, 0);
  CAgendaPaneNewDlg* editor = dlg_->m_pEntryEditor;
  ASSERT_NE(editor, nullptr);
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdViewAll, BN_CLICKED), 0);
  // Nothing selected: nothing opens.
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdEdit, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindowVisible(editor->GetSafeHwnd()));
  dlg_->CurrentList()->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(SendMessageW(W(), kMsgEditSelected, 0, 0), 1);
  ASSERT_TRUE(IsWindowVisible(editor->GetSafeHwnd()));
  EXPECT_EQ(editor->EditMode(), 1);
  CString subject;
  editor->m_edSubject.GetWindowText(subject);
  EXPECT_EQ(velmar::Utf16ToUtf8(subject.GetString()), "Party");
  // While it is open the window takes no keys; the editor is made once.
  EXPECT_EQ(SendMessageW(W(), kMsgPluginKey, WM_KEYDOWN, 'N'), 0);
  SendMessageW(W(), kMsgActivate, 1, 0);
  EXPECT_EQ(dlg_->m_pEntryEditor, editor);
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
  EXPECT_EQ(dlg_->CurrentList()->GetSelectedCount(), 0u);
  EXPECT_EQ(SendMessageW(W(), kMsgPluginKey, WM_KEYDOWN, 'A'), 1);
  EXPECT_EQ(dlg_->CurrentList()->GetSelectedCount(), 2u);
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
  program_.SetText(u"CAL_LIST_HEAD_SUBJECT", u"Topic");
  program_.SetText(u"UI_PUBLIC_MENU_SELALL", u"Everything");
  SendMessageW(W(), kMsgLanguageChanged, 0, 0);
  EXPECT_EQ(Label(dlg_->Tree(), dlg_->PcNode()), "Computer(2/1000)");
  EXPECT_EQ(TextOf(GetDlgItem(W(), kIdViewWeek)), "Seven days");
  EXPECT_EQ(velmar::Utf16ToUtf8(dlg_->m_captions[5].m_strText.GetString()), "Duplicate");
  // The list views' headings and menu too.
  auto* list = dynamic_cast<CUICalView*>(dlg_->View(kViewAll));
  ASSERT_NE(list, nullptr);
  LVCOLUMNW column{};
  WCHAR title[64] = {};
  column.mask = LVCF_TEXT;
  column.pszText = title;
  column.cchTextMax = 64;
  list->GetColumn(2, &column);
  EXPECT_EQ(velmar::Utf16ToUtf8(title), "Topic");
  CString item;
  list->ContextMenu().GetMenuString(32834, item, MF_BYCOMMAND);
  EXPECT_EQ(velmar::Utf16ToUtf8(item.GetString()), "Everything");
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

namespace {
void ClickPhoneNodeOf(CAgendaPaneDlg& dlg) {
  CRect r;
  dlg.Tree().GetItemRect(dlg.PhoneNode(), &r, TRUE);
  const CPoint p = r.CenterPoint();
  SendMessageW(dlg.Tree().GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageW(dlg.Tree().GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}
}  // namespace

TEST(CalendarWithThePhone, AfterConnectTheTreeCountsBothStores) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForTheCalendar(link);
  {
    CAgendaPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    _MEC_DEVICE_INFO phone = link.DeviceInfo();
    ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    EXPECT_EQ(dlg.GetLoadState(), 1);
    // As the host does: its wait window opens after the activation and the
    // load's end closes it and shows the calendar.
    SendMessageW(w, kMsgActivate, 1, 0);
    HWND wait = OpenWaitWindow();
    ASSERT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 30000));
    EXPECT_FALSE(IsWindow(wait));
    EXPECT_EQ(dlg.GetLoadState(), 0);
    EXPECT_EQ(Label(dlg.Tree(), dlg.PcNode()), "PC(0/1000)");
    unsigned short total = 0, used = 0;
    ASSERT_EQ(MEC_GetMeCalendarCount(total, used), MEC_ERROR_SUCCESS);
    EXPECT_EQ(used, 4);
    EXPECT_EQ(Label(dlg.Tree(), dlg.PhoneNode()), "Phone(4/" + std::to_string(total) + ")");
    ASSERT_EQ(dlg.Model().Phone().size(), 4u);
    // The month of March 2012, picked from the date box's calendar, shows
    // them on their days; the week view of that week on the Monday.
    ClickPhoneNodeOf(dlg);
    auto* month = dynamic_cast<CUICalGridView*>(dlg.View(kViewMonth));
    ASSERT_NE(month, nullptr);
    SYSTEMTIME fifthOfMarch{};
    fifthOfMarch.wYear = 2012;
    fifthOfMarch.wMonth = 3;
    fifthOfMarch.wDay = 5;
    ASSERT_TRUE(velmar::testing::PickDateFromCalendar(dlg.Picker().GetSafeHwnd(), fifthOfMarch));
    EXPECT_EQ(dlg.m_nCurDate, 20120305);
    const CWVCellData* fifth = month->Grid().Cell(8);  // Monday 5 March; the grid starts on 27 February
    ASSERT_EQ(fifth->m_date, DayOf(20120305));
    ASSERT_EQ(fifth->m_items.size(), 3u);
    EXPECT_EQ(velmar::Utf16ToUtf8(fifth->m_items[0]->m_strText.GetString()), "Dentist");
    EXPECT_EQ(month->Grid().Cell(25)->m_items.size(), 1u);  // 22 March
    ASSERT_TRUE(vt::ClickButton(w, kIdViewWeek));
    auto* week = dynamic_cast<CUICalGridView*>(dlg.View(kViewWeek));
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->Grid().Cell(8)->m_date, DayOf(20120305));
    EXPECT_EQ(week->Grid().Cell(8)->m_items.size(), 3u);
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    EXPECT_EQ(Label(dlg.Tree(), dlg.PhoneNode()), "Phone(0/0)");
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}

// ------------------------------------------------------------ loading

namespace {

_MEC_CALENDAR PhoneEntry(uint32_t index, int date, const char16_t* subject) {
  return Entry(index, kLocationPhone, date, subject);
}

bool ProgressWindowOpened() {
  for (const vt::ModalRecord& r : vt::ModalJournal())
    if (r.kind == vt::ModalKind::Dialog && r.title == u"Velmar - please wait") return true;
  return false;
}

}  // namespace

// What each way of starting a load shows, reads and leaves.
TEST_F(CalendarWindowTest, FourWaysALoadStarts) {
  enum Way { Activation, Click, Connect, Refresh };
  struct Case {
    const char* name;
    Way way;
    int autoLoad;
    bool progressWindow;  // the calendar's own, modal
    int reads;
    const char* lastText;  // the last progress text, "" for none
    int loadStateAfter;
    int meLoaded;
  } cases[] = {
      {"activation with auto-load", Activation, 1, false, 1, "Reading messages from the phone|(2/3)", 0, 1},
      // No automatic load yet: no progress callback, so no texts.
      {"click on the phone node", Click, 0, true, 1, "", 0, 1},
      // The next activation is due to load.
      {"connect while shown", Connect, 1, false, 0, "", 1, 0},
      // After an automatic load every load reports; no flag changes.
      {"refresh", Refresh, 1, true, 2, "(2/3)", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dlg_->ReleaseTreeData();
    dlg_ = std::make_unique<CAgendaPaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
    device_.phoneReads = 0;
    device_.phone = {500, 3};
    device_.entries[kLocationPhone] = {PhoneEntry(1, 20120305, u"Dentist"), PhoneEntry(2, 20120305, u"Gym"),
                                       PhoneEntry(3, 20120312, u"Lunch")};
    std::string progressText;
    device_.afterProgress = [&] {
      if (dlg_->m_pProcessDlg) progressText = velmar::Utf16ToUtf8(dlg_->m_pProcessDlg->m_count.m_strText.GetString());
    };
    // As with the host, the waiting window is up before the phone answers:
    // the first text then has a window to go to, however busy the machine.
    device_.duringLoad = [] {
      vt::WaitUntil([] { return FindWindowW(nullptr, u"Velmar - please wait") != nullptr; }, 10000);
    };
    vt::ClearModalJournal();
    program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"CAL_AUTO_LOAD", c.autoLoad);
    if (c.way != Connect) SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
    SendMessageW(W(), kMsgActivate, 1, 0);
    HWND wait = nullptr;
    if (c.way == Activation || c.way == Refresh) {
      wait = OpenWaitWindow();
      ASSERT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(W()) != FALSE; }));
      EXPECT_FALSE(IsWindow(wait)) << "the load closes the wait window";
      ASSERT_FALSE(g_waitTexts.empty());
      EXPECT_EQ(g_waitTexts.front(), "Reading messages from the phone|(0/3)");
      if (c.way == Activation) EXPECT_EQ(g_waitTexts.back(), c.lastText);
    }
    if (c.way == Click) ClickPhoneNodeOf(*dlg_);
    if (c.way == Connect) SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
    if (c.way == Refresh) {
      progressText.clear();
      SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdRefresh, BN_CLICKED), 0);
      EXPECT_EQ(progressText, c.lastText);
    }
    if (c.way == Click) EXPECT_EQ(progressText, c.lastText);
    EXPECT_TRUE(IsWindowVisible(W()));
    EXPECT_EQ(ProgressWindowOpened(), c.progressWindow);
    EXPECT_EQ(device_.phoneReads, c.reads);
    EXPECT_EQ(dlg_->GetLoadState(), c.loadStateAfter);
    EXPECT_EQ(static_cast<int>(dlg_->Model().PhoneLoaded()), c.meLoaded);
    EXPECT_EQ(dlg_->Model().Phone().size(), c.reads ? 3u : 0u);
    EXPECT_TRUE(Enabled(kIdRefresh));
    if (wait && IsWindow(wait)) DestroyWindow(wait);
  }
  device_.afterProgress = nullptr;
  device_.duringLoad = nullptr;
}

TEST_F(CalendarWindowTest, AnEmptyPhoneAndAnAccountLoadThatFails) {
  device_.phone = {500, 0};
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(W(), kMsgActivate, 1, 0);
  OpenWaitWindow();
  ASSERT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(W()) != FALSE; }));
  EXPECT_TRUE(dlg_->Model().Phone().empty());
  EXPECT_EQ(Label(dlg_->Tree(), dlg_->PhoneNode()), "Phone(0/500)");
  EXPECT_TRUE(g_waitTexts.empty());

  // Answer 5: the one notice, then the mirror is shown.
  device_.loadAnswer = MEC_ERROR_NOT_SUPPORTED;
  device_.entries[kLocationPhone] = {PhoneEntry(7, 20120305, u"Dentist")};
  vt::ClearModalJournal();
  // The notice box opens after the progress window; its answer is queued
  // while the progress window is up.
  device_.afterProgress = [] { vt::AnswerNext({vt::ModalKind::Dialog, 0, u"", IDOK}); };
  ClickPhoneNodeOf(*dlg_);
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdRefresh, BN_CLICKED), 0);
  device_.afterProgress = nullptr;
  int notices = 0;
  for (const vt::ModalRecord& r : vt::ModalJournal())
    if (r.kind == vt::ModalKind::Dialog && r.title == u"Velmar") ++notices;
  EXPECT_EQ(notices, 1);
  ASSERT_EQ(dlg_->Model().Phone().size(), 1u);
  EXPECT_EQ(dlg_->Model().Shown().size(), 1u);
  EXPECT_EQ(dlg_->Model().ShownLocation(), kLocationPhone);

  // A store that is neither empties what shows.
  dlg_->ShowStore(3, kViewMonth);
  EXPECT_TRUE(dlg_->Model().Shown().empty());
  EXPECT_EQ(dlg_->Model().ShownCount(), 0);
}

// Cancel in the progress window ends the load at its next entry, and a
// load that fails is told; neither changes what the phone's store showed,
// and a cancel the user asked for is not told as a failure.
TEST_F(CalendarWindowTest, ACancelledOrFailedRefreshKeepsTheEntriesAndOnlyTheFailureIsTold) {
  device_.phone = {500, 2};
  device_.entries[kLocationPhone] = {PhoneEntry(1, 20120305, u"Dentist"), PhoneEntry(2, 20120312, u"Gym")};
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(W(), kMsgActivate, 1, 0);
  OpenWaitWindow();
  ASSERT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(W()) != FALSE; }));
  ASSERT_EQ(dlg_->Model().Phone().size(), 2u);
  auto notices = [] {
    int n = 0;
    for (const vt::ModalRecord& r : vt::ModalJournal())
      if (r.kind == vt::ModalKind::Dialog && r.title == u"Velmar") ++n;
    return n;
  };

  struct Case {
    const char* name;
    bool cancel;
    _MEC_ERROR answer;
    int told;
  } cases[] = {{"cancelled", true, MEC_ERROR_SUCCESS, 0}, {"no answer", false, MEC_ERROR_COMM_FAILURE, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vt::ClearModalJournal();
    device_.loadAnswer = c.answer;
    int reads = device_.phoneReads;
    std::atomic<bool> reachedEnd{false};
    device_.duringLoad = [&] {
      if (!c.cancel) return;
      ASSERT_TRUE(vt::WaitUntil([&] { return dlg_->m_pProcessDlg && dlg_->m_pProcessDlg->GetSafeHwnd(); }, 10000));
      PostMessageW(dlg_->m_pProcessDlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      ASSERT_TRUE(vt::WaitUntil([&] { return dlg_->Load().CancelAsked(); }, 10000));
    };
    device_.afterProgress = [&] { reachedEnd = true; };
    if (c.told) device_.afterProgress = [&] {
      reachedEnd = true;
      vt::AnswerNext({vt::ModalKind::Dialog, 0, u"", IDOK});
    };
    SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdRefresh, BN_CLICKED), 0);
    EXPECT_EQ(device_.phoneReads, reads + 1);
    EXPECT_EQ(reachedEnd.load(), !c.cancel) << "the cancel ends the load at its next entry";
    EXPECT_EQ(notices(), c.told);
    EXPECT_EQ(dlg_->Model().Phone().size(), 2u);
    EXPECT_FALSE(dlg_->Load().Running());
    EXPECT_TRUE(Enabled(kIdRefresh));
  }
  device_.duringLoad = nullptr;
  device_.afterProgress = nullptr;
  device_.loadAnswer = MEC_ERROR_SUCCESS;
}

TEST_F(CalendarWindowTest, RefreshWhileTheLoadRunsDoesNotWait) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  device_.entries[kLocationPhone] = {PhoneEntry(1, 20120305, u"Dentist")};
  device_.duringLoad = [released] { released.wait(); };
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(W(), kMsgActivate, 1, 0);
  EXPECT_EQ(dlg_->GetLoadState(), 1);
  // The refresh returns at once and starts nothing.
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdRefresh, BN_CLICKED), 0);
  EXPECT_TRUE(dlg_->Load().Running());
  release.set_value();
  OpenWaitWindow();
  ASSERT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(W()) != FALSE; }));
  EXPECT_EQ(device_.phoneReads, 1);
  EXPECT_EQ(dlg_->Model().Phone().size(), 1u);
  EXPECT_EQ(dlg_->GetLoadState(), 0);
  device_.duringLoad = nullptr;
}

TEST_F(CalendarWindowTest, AProgressWindowOpenedAfterTheLoadEndedCloses) {
  AgendaPaneProcessDlg late(dlg_.get());
  late.m_loadOver = [] { return true; };
  EXPECT_EQ(late.DoModal(), IDCANCEL);
}

TEST(CalendarLanguage, TheLanguageFilesPlaceInTheList) {
  ProgramWithSkin program;
  const CString file(velmar::Utf8ToUtf16(program.File("App.Config.ini")).c_str());
  auto set = [&](const char16_t* section, const char16_t* key, const char16_t* value) {
    WritePrivateProfileStringW(section, key, value, file);
  };
  set(u"APP_SECTION", u"APP_STRING_FILE", u"\\Resource\\Language\\german.INI");
  EXPECT_EQ(GetLanguageIndex(), 2);  // German.ini is second in the shipped list
  EXPECT_EQ(LanguageLocale(2), u"de");
  set(u"UI_LANG_SECTION", u"LAN_COUNT", nullptr);
  EXPECT_EQ(GetLanguageIndex(), 1);
  set(u"UI_LANG_SECTION", u"LAN_COUNT", u"8");
  set(u"UI_LANG_SECTION", u"ID_MENU_LAN8", u"Portugues.ini");
  set(u"APP_SECTION", u"APP_STRING_FILE", u"\\Resource\\Language\\PORTUGUES.ini");
  EXPECT_EQ(GetLanguageIndex(), 8);
  set(u"APP_SECTION", u"APP_STRING_FILE", u"\\Resource\\Language\\Klingon.ini");
  EXPECT_EQ(GetLanguageIndex(), 1);
}

// ------------------------------------------------------ month and week

// Grid notifications become messages to the window found by its title.
TEST_F(CalendarWindowTest, GridClicksBecomeMessagesToTheWindow) {
  device_.entries[kLocationPc] = {Entry(21, kLocationPc, 20120305, u"Dentist"), Entry(22, kLocationPc, 20120312, u"Gym")};
  SendMessageW(W(), kMsgActivate, 1, 0);
  for (int view : {kViewMonth, kViewWeek}) {
    SCOPED_TRACE(view == kViewMonth ? "month" : "week");
    SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdViewMonth + view, BN_CLICKED), 0);
    auto* grid = dynamic_cast<CUICalGridView*>(dlg_->View(view));
    ASSERT_NE(grid, nullptr);
    grid->SetDate(20120305);
    grid->ShowEntries(dlg_->Model().Pc());
    DeleteObject(velmar::RenderWindow(W()));
    Posted(W());
    auto cellOf = [&](int date) -> CWVCellData* {
      for (int n = 1; n <= kGridCells; ++n)
        if (grid->Grid().Cell(n)->m_date == DayOf(date)) return grid->Grid().Cell(n);
      return nullptr;
    };
    const CWVCellData* dentist = cellOf(20120305);
    ASSERT_EQ(dentist->m_items.size(), 1u);
    const CRect item = dentist->m_items[0]->m_rect;
    const CWVCellData* empty = cellOf(20120307);
    const CRect emptyRect = empty->m_rect;
    const POINT onItem{item.left + 4, item.top + 3}, onEmpty{emptyRect.left + 10, emptyRect.bottom - 5};
    auto mouse = [&](UINT msg, POINT p) {
      SendMessageW(grid->Grid().GetSafeHwnd(), msg, 0, MAKELPARAM(p.x, p.y));
    };
    struct Case {
      const char* name;
      std::vector<std::pair<UINT, POINT>> steps;
      std::vector<std::string> posted;
      int selected;
    } cases[] = {
        {"double click on an entry",
         {{WM_LBUTTONDOWN, onItem}, {WM_LBUTTONDBLCLK, onItem}},
         {"1709(0)", "1707(0)", "1707(1)", "1707(0)", "1706(0)"},
         21},
        {"double click on an empty day",
         {{WM_LBUTTONDOWN, onEmpty}, {WM_LBUTTONDBLCLK, onEmpty}},
         {"1709(0)", "1707(0)", "1707(0)", "1705(20120307)"},
         -1},
        {"a day press", {{WM_LBUTTONDOWN, onEmpty}}, {"1709(0)", "1707(0)"}, -1},
        {"a press on an entry", {{WM_LBUTTONDOWN, onItem}}, {"1709(0)", "1707(0)", "1707(1)"}, 21},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      for (auto [msg, p] : c.steps) mouse(msg, p);
      EXPECT_EQ(Posted(W()), c.posted);
      EXPECT_EQ(grid->SelectedEntryId(), c.selected);
    }
    EXPECT_EQ(grid->Date(), 20120305);
    // SetDate drops the selection in the month view only.
    grid->SetDate(20120306);
    EXPECT_EQ(grid->SelectedEntryId(), view == kViewMonth ? -1 : 21);
  }
  // A grey day of the neighbouring month is a day too.
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdViewMonth, BN_CLICKED), 0);
  auto* month = dynamic_cast<CUICalGridView*>(dlg_->View(kViewMonth));
  month->SetDate(20120305);
  DeleteObject(velmar::RenderWindow(W()));
  const CRect grey = month->Grid().Cell(42)->m_rect;  // 8 April
  Posted(W());
  SendMessageW(month->Grid().GetSafeHwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(grey.left + 10, grey.bottom - 5));
  SendMessageW(month->Grid().GetSafeHwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(grey.left + 10, grey.bottom - 5));
  const std::vector<std::string> posted = Posted(W());
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back(), "1705(20120408)");
  // Between press and double click the window sets the view's date again
  // (its answer to 1709): the double click still names its day.
  SendMessageW(month->Grid().GetSafeHwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(grey.left + 10, grey.bottom - 5));
  month->SetDate(20120305);
  SendMessageW(month->Grid().GetSafeHwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(grey.left + 10, grey.bottom - 5));
  const std::vector<std::string> again = Posted(W());
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.back(), "1705(20120408)");
}
