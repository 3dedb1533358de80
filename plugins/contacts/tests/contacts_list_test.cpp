// The contacts' caches, the load of the phone side with its wait window,
// the list's rows, the detail box and the search.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/ctl_testing.h"
#include "platform/core/sync.h"
#include "platform/window/testing.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsLoad.h"
#include "plugins/contacts/ContactsModel.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"
#include "ui/toolkit/CountLabel.h"

using namespace contacts;
using namespace contacts::test;

namespace {

// Checks how contacts become rows, how the search and detail box read them, and how the window
// loads its stores, all against a fake device. The first tests pass values to free functions and
// compare what comes back. The fixture tests fill FakeDevice, call Make, send the window the
// messages a host would send, and read the list, the detail box and the load flags. A phone load
// can run on another thread, so a test calls Hold to freeze it, checks the state in between, then
// calls Release and waits. Recorder windows play the host and its wait window and log into g_heard
// and g_texts, which outlive a single test.
constexpr uint32_t kN = 0xFF01, kBday = 0xFF04, kCell = 0xFF06, kWork = 0xFF07, kHome = 0xFF08, kVoice = 0xFF09,
                   kFaxWork = 0xFF16, kAdr = 0xFF21, kEmailCell = 0xFF31, kEmailHome = 0xFF32, kQq = 0xFF43,
                   kMsn = 0xFF44;

std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

// UTF-8 lets a whole row be compared with the plain string literals of the case tables.
std::vector<std::string> Texts(const RowTexts& row) {
  std::vector<std::string> texts;
  for (const auto& t : row) texts.push_back(U8(t));
  return texts;
}

// Windows that keep what they were sent: the host and its wait window.
std::map<HWND, std::vector<UINT>> g_heard;
// RecordingWindow does not empty this list, so a test that reads its front must clear it first.
std::vector<std::string> g_texts;
// Both texts are copied while the message is handled, because the sender's pointers need not stay
// valid after it.
LRESULT Recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgProcessText && wParam && lParam) {
    g_texts.push_back(velmar::Utf16ToUtf8(reinterpret_cast<LPCWSTR>(wParam)) + " " +
                      velmar::Utf16ToUtf8(reinterpret_cast<LPCWSTR>(lParam)));
  }
  // Returning 0 keeps WM_CLOSE from DefWindowProcW, which would destroy the window. It therefore
  // survives being told to close, and the test destroys it itself.
  if (message == WM_CLOSE || message == WM_SYSCOMMAND || message >= WM_USER) {
    g_heard[hwnd].push_back(message);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
HWND RecordingWindow(const char16_t* title) {
  // The static local registers the class once per process; a second RegisterClassW with the same
  // name would fail.
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = u"ContactsRecorder";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  HWND w = CreateWindowExW(0, u"ContactsRecorder", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Windows may hand out the handle of a destroyed window again, so anything logged under it by an
  // earlier test is dropped here.
  g_heard[w].clear();
  return w;
}
// Tells whether w has received the message at any time since it was made. Posted messages reach
// Recorder only when dispatched, so the queue is emptied first. Call it on the thread that made w,
// since PeekMessageW sees only that thread's queue. Asking does not consume the entry, so a second
// call gives the same answer.
bool Heard(HWND w, UINT message) {
  MSG msg{};
  while (PeekMessageW(&msg, w, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  for (UINT m : g_heard[w]) {
    if (m == message) return true;
  }
  return false;
}

}  // namespace

// ----------------------------------------------------------- rows, model

TEST(ContactsRows, AContactBecomesNineTexts) {
  // The row holds the columns in list order: name, mobile, work, home, e-mail, MSN, QQ, address,
  // birthday.
  struct Case {
    const char* what;
    StoredContact contact;
    RowContext context;
    std::vector<std::string> row;
  };
  // The default context puts the given name first; the other contexts each change only what their
  // cases need.
  RowContext pc;
  RowContext familyFirst;
  familyFirst.givenNameFirst = false;
  RowContext simNoEmail;
  simNoEmail.currentLocation = MEC_LOCATION_SIM;
  RowContext simEmail = simNoEmail;
  simEmail.simTakesEmail = true;
  // The first argument of Contact is the store: 2 for the PC, 1 for the phone, 0 for a SIM. A SIM
  // row has one number, shown under mobile: without a cell number the work number stands in, then
  // home, so work 222 with home 333 gives 222. Its e-mail shows only from the cell e-mail field
  // and only when simTakesEmail is set. In an address the semicolons become slashes, so a;b;c
  // reads a/b/c.
  const std::vector<Case> cases = {
      {"given first", FakeDevice::Contact(2, {{kN, u"Smith;John;;;"}}), pc, {"John Smith", "", "", "", "", "", "", "", ""}},
      {"family first", FakeDevice::Contact(2, {{kN, u"Smith;John;;;"}}), familyFirst,
       {"Smith John", "", "", "", "", "", "", "", ""}},
      {"no semicolon", FakeDevice::Contact(2, {{kN, u"Smithson"}}), pc, {"Smithson", "", "", "", "", "", "", "", ""}},
      {"short given", FakeDevice::Contact(2, {{kN, u"Smith;J"}}), pc, {"J Smith", "", "", "", "", "", "", "", ""}},
      {"all PC columns",
       FakeDevice::Contact(2, {{kCell, u"111"}, {kWork, u"222"}, {kHome, u"333"}, {kEmailHome, u"a@b.c"},
                               {kMsn, u"m@msn"}, {kQq, u"12345"}, {kAdr, u"a;b;c"}, {kBday, u"1990/1/2"}}),
       pc, {"", "111", "222", "333", "a@b.c", "m@msn", "12345", "a/b/c", "1990/1/2"}},
      {"voice only for mode 5", FakeDevice::Contact(2, {{kVoice, u"999"}}), pc, {"", "", "", "", "", "", "", "", ""}},
      {"voice as mobile", FakeDevice::Contact(2, {{kVoice, u"999"}}, 5), pc, {"", "999", "", "", "", "", "", "", ""}},
      {"phone e-mail", FakeDevice::Contact(1, {{kEmailHome, u"h@x"}}), pc, {"", "", "", "", "h@x", "", "", "", ""}},
      {"SIM home e-mail never", FakeDevice::Contact(0, {{kEmailHome, u"h@x"}}), simEmail,
       {"", "", "", "", "", "", "", "", ""}},
      {"SIM cell e-mail when it takes e-mail", FakeDevice::Contact(0, {{kEmailCell, u"c@x"}}), simEmail,
       {"", "", "", "", "c@x", "", "", "", ""}},
      {"SIM fallback work", FakeDevice::Contact(0, {{kWork, u"222"}, {kHome, u"333"}}), simNoEmail,
       {"", "222", "", "", "", "", "", "", ""}},
      {"SIM fallback home", FakeDevice::Contact(0, {{kHome, u"333"}}), simNoEmail, {"", "333", "", "", "", "", "", "", ""}},
      {"SIM fallback work fax", FakeDevice::Contact(0, {{kFaxWork, u"444"}}), simNoEmail,
       {"", "444", "", "", "", "", "", "", ""}},
      {"SIM drops the PC columns", FakeDevice::Contact(0, {{kCell, u"1"}, {kMsn, u"m"}, {kQq, u"q"}, {kAdr, u"x"}, {kBday, u"d"}}),
       simEmail, {"", "1", "", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(BuildRow(c.contact, c.context)), c.row) << c.what;
}

TEST(ContactsRows, SearchDetailAndCapacity) {
  RowTexts row{u"John Smith", u"0711", u"5550199", u"", u"j@s.com", u"msn88", u"qq77", u"Street 9", u"1990/1/1"};
  // The search text is passed through Upper by the caller; "sm" becomes "SM" and still finds
  // "Smith", so the row's case does not matter.
  EXPECT_TRUE(RowMatches(row, Upper(u"sm")));
  // A match may start inside a number: 50199 is the tail of 5550199.
  EXPECT_TRUE(RowMatches(row, Upper(u"50199")));
  EXPECT_TRUE(RowMatches(row, Upper(u"J@S")));
  EXPECT_FALSE(RowMatches(row, Upper(u"msn88")));   // MSN is not searched
  EXPECT_FALSE(RowMatches(row, Upper(u"qq77")));
  EXPECT_FALSE(RowMatches(row, Upper(u"street")));
  EXPECT_FALSE(RowMatches(row, Upper(u"1990")));
  std::array<std::u16string, kColumnCount> titles{u"Name", u"Mobile", u"Work", u"Home", u"E-mail",
                                                  u"MSN", u"QQ", u"Address", u"Birthday"};
  // An empty column keeps its line, as Home does here, and no line break follows the last one.
  EXPECT_EQ(U8(DetailText(titles, row)),
            "Name:  John Smith\r\nMobile:  0711\r\nWork:  5550199\r\nHome:  \r\nE-mail:  j@s.com\r\nMSN:  msn88\r\n"
            "QQ:  qq77\r\nAddress:  Street 9\r\nBirthday:  1990/1/1");
  EXPECT_FALSE(IsFull(500, 0));  // no capacity reported
  // The store is full as soon as the count reaches the capacity, not one past it.
  EXPECT_TRUE(IsFull(250, 250));
  EXPECT_FALSE(IsFull(249, 250));
}

TEST(ContactsLabels, ACountGoesOnlyWhereASingleNumberIsAsked) {
  struct Case {
    const char16_t* text;
    int count;
    const char* label;
  };
  // Only a text with exactly one %d gets the count in place. A text without any percent sign stays
  // bare, and any other gets the count appended with its own signs untouched, so "%d and %d" with
  // 2 ends in "(2)". A doubled %% is no number request and prints as one sign.
  const Case cases[] = {
      {u"SIM card(%d)", 4, "SIM card(4)"},
      {u"SIM card", 4, "SIM card"},
      {u"SIM %s", 4, "SIM %s(4)"},
      {u"%d and %d", 2, "%d and %d(2)"},
      {u"100%% (%d)", 7, "100% (7)"},
      {u"bad %", 1, "bad %(1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(velmar::Utf16ToUtf8(toolkit::FormatCountLabel(c.text, c.count).GetString()), c.label);
}

// ------------------------------------------------------------- the window

class ContactsListTest : public ::testing::Test {
 protected:
  // The tests prepare the device and the settings before calling this.
  void Make() {
    dlg_ = std::make_unique<CContactsPaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
  }
  // A load still held by the device has to be let go before the tree's records are freed. dlg_ is
  // null when a test never got as far as Make.
  void TearDown() override {
    device_.Release();
    if (dlg_) dlg_->ReleaseTreeData();
  }
  HWND Window() { return dlg_->GetSafeHwnd(); }
  std::string Detail() { return TextOf(GetDlgItem(Window(), kIdDetail)); }
  // Reads the rows in displayed order, so comparing the result also checks the sort.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < dlg_->List().GetItemCount(); ++i) names.push_back(Utf8(dlg_->List().GetItemText(i, 0)));
    return names;
  }
  // Plays a user at the search box: focus first, then the change notification, with the new text
  // already in the box when the handler reads it.
  void Search(const char16_t* text) {
    SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kIdSearch, EN_SETFOCUS), reinterpret_cast<LPARAM>(dlg_->m_edSearch.GetSafeHwnd()));
    dlg_->m_edSearch.SetWindowText(text);
    SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kIdSearch, EN_CHANGE), reinterpret_cast<LPARAM>(dlg_->m_edSearch.GetSafeHwnd()));
  }
  std::string TreeLabel() { return Utf8(dlg_->Tree().GetItemText(dlg_->StoreNode(kStorePc))); }
  bool PumpUntilVisible() {
    return velmar::testing::WaitUntil([&] { return IsWindowVisible(Window()) != FALSE; });
  }
  // Stored in an order that differs from the sorted one. Wei's MSN "smart" contains "sm", so a
  // search that wrongly looked at MSN would show him beside John Smith.
  void PcContacts() {
    device_.contacts[MEC_LOCATION_PC] = {
        FakeDevice::Contact(2, {{kN, u"Smith;John;;;"}, {kCell, u"0711"}, {kWork, u"5550199"}}),
        FakeDevice::Contact(2, {{kN, u"Lin;Wei;;;"}, {kCell, u"0722"}, {kMsn, u"smart"}}),
        FakeDevice::Contact(2, {{kN, u"Schmidt;Anna;;;"}, {kHome, u"0733"}}),
    };
  }
  // Members are destroyed in reverse order, so the dialog goes before the device and the program
  // settings it uses.
  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<CContactsPaneDlg> dlg_;
};

TEST_F(ContactsListTest, SearchFiltersTheShownStoreAndLeavingTheBoxRestoresIt) {
  PcContacts();
  Make();
  // The PC store is read before this call returns, so the list can be checked right away.
  SendMessageW(Window(), kMsgActivate, 1, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anna Schmidt", "John Smith", "Wei Lin"}));
  EXPECT_EQ(Detail(), "PC\r\nContacts: 3");
  EXPECT_EQ(TreeLabel(), "PC(3)");

  Search(u"sm");
  EXPECT_EQ(Names(), (std::vector<std::string>{"John Smith"}));  // not Wei's MSN
  Search(u"0199");
  EXPECT_EQ(Names(), (std::vector<std::string>{"John Smith"}));
  Search(u"ANNA");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anna Schmidt"}));
  Search(u"");
  EXPECT_EQ(Names().size(), 3u);
  Search(u"zz");
  EXPECT_TRUE(Names().empty());
  // The box still holds "zz" here; leaving it must bring back all three rows regardless.
  SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kIdSearch, EN_KILLFOCUS), reinterpret_cast<LPARAM>(dlg_->m_edSearch.GetSafeHwnd()));
  EXPECT_EQ(Names().size(), 3u);

  // The sort the user chose survives a refill.
  dlg_->List().Sort(0, FALSE);
  // Both Smith and Schmidt contain an "s". In ascending order Anna would come first, so John on
  // top proves that the refill kept the descending sort.
  Search(u"s");
  EXPECT_EQ(Names(), (std::vector<std::string>{"John Smith", "Anna Schmidt"}));
}

TEST_F(ContactsListTest, TheDetailBoxShowsOneSelectedRow) {
  PcContacts();
  Make();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  // Rows count from 0 in sorted order: Anna, John, Wei, so row 1 is John.
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->List().GetSafeHwnd(), 1));
  EXPECT_EQ(Detail(), "Name:  John Smith\r\nMobile:  0711\r\nWork:  5550199\r\nHome:  \r\nE-mail:  \r\nMSN:  \r\nQQ:  \r\n"
                      "Address:  \r\nBirthday:  ");
  EXPECT_TRUE(dlg_->m_btEdit.IsWindowEnabled());
  // Control adds Wei to the selection. With two rows there is no single contact to describe or
  // edit, but copying still works.
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->List().GetSafeHwnd(), 2, MK_CONTROL));
  EXPECT_EQ(Detail(), "");
  EXPECT_FALSE(dlg_->m_btEdit.IsWindowEnabled());
  EXPECT_TRUE(dlg_->m_btCopy.IsWindowEnabled());
}

// The load state as the window goes through its events.
TEST_F(ContactsListTest, LoadFlagsFollowTheWindowsEvents) {
  // Without this setting, showing the window starts no phone load.
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"PB_AUTO_LOAD", 1);
  device_.contacts[MEC_LOCATION_PHONE] = {FakeDevice::Contact(1, {{kN, u"Lin;Wei;;;"}}),
                                          FakeDevice::Contact(1, {{kN, u"Schmidt;Anna;;;"}}),
                                          FakeDevice::Contact(1, {{kN, u"Ito;Ken;;;"}})};
  Make();
  // Order of the values: idle, first load pending, PC loaded, phone loaded, load state. The load
  // state is 0 while a load runs and 1 when none does.
  auto flags = [&] {
    return std::vector<int>{dlg_->m_bIdle.load(), dlg_->m_bFirstLoadPending.load(), dlg_->m_bPcLoaded.load(),
                            dlg_->m_bPhoneLoaded.load(), dlg_->GetLoadState()};
  };
  EXPECT_EQ(flags(), (std::vector<int>{1, 1, 0, 0, 1}));

  // Shown while connected with the automatic load: the window waits hidden
  // while the host's wait window hears the progress, then shows itself.
  HWND host = RecordingWindow(u"Host");
  // No host created this dialog, so the handle it reports to is set by hand.
  dlg_->m_hHostWnd = host;
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  // Holding before the window is shown keeps the load from ending before the flags are read.
  device_.Hold();
  g_texts.clear();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  // The load is running: no longer idle, the pending first load is used up, and the PC side is
  // already in.
  EXPECT_EQ(flags(), (std::vector<int>{0, 0, 1, 0, 0}));
  EXPECT_FALSE(IsWindowVisible(Window()));
  // The dialog is never given this handle; the title is what sets the window apart from the host's
  // recorder.
  HWND wait = RecordingWindow(u"Velmar - please wait");
  device_.Release();
  EXPECT_TRUE(PumpUntilVisible());
  EXPECT_TRUE(Heard(wait, WM_CLOSE));
  EXPECT_TRUE(Heard(host, WM_SYSCOMMAND));
  ASSERT_FALSE(g_texts.empty());
  // One text comes per contact, so three contacts run from 1/3 to 3/3.
  EXPECT_EQ(g_texts.front(), "Reading messages from the phone (1/3)");
  EXPECT_EQ(g_texts.back(), "Reading messages from the phone (3/3)");
  // The phone flag is still 0 although the load has ended; it turns 1 when the phone node is
  // clicked further down.
  EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1, 0, 1}));
  DestroyWindow(wait);

  // A second show starts no second load.
  const int loads = device_.loads.load();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  EXPECT_EQ(device_.loads.load(), loads);
  EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1, 0, 1}));

  // The phone node lists what the load read.
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(kStorePhone)));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anna Schmidt", "Ken Ito", "Wei Lin"}));
  EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1, 1, 1}));

  // Disconnect: the phone side is due again and the list shows the PC.
  SendMessageW(Window(), kMsgDeviceState, kLinkDown, 0);
  // The first load is pending again and the phone flag is cleared, while the PC flag stays.
  EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1, 0, 1}));
  // Empty because this test gives the PC store no contacts.
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(dlg_->Cache(kStorePhone).empty());

  // Close: only the shown flag changes.
  SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kIdClose, BN_CLICKED), 0);
  EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1, 0, 1}));
  EXPECT_EQ(dlg_->m_bShown.load(), 0);
  DestroyWindow(host);
}

TEST_F(ContactsListTest, ALoadFasterThanTheWaitWindowStillClosesIt) {
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"PB_AUTO_LOAD", 1);
  Make();
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  // The load has ended before the host asks and opens its wait window.
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return dlg_->GetLoadState() == 1; }));
  // The load was over before this window existed, so a single attempt to close it at the load's
  // end would have found nothing.
  HWND wait = RecordingWindow(u"Velmar - please wait");
  // Each call to Heard empties the queue again, so a close that arrives late is still seen.
  EXPECT_TRUE(velmar::testing::WaitUntil([&] { return Heard(wait, WM_CLOSE); }));
  DestroyWindow(wait);
}

TEST_F(ContactsListTest, RefreshDuringALoadDoesNotHang) {
  device_.contacts[MEC_LOCATION_PC] = {FakeDevice::Contact(2, {{kN, u"Smith;John;;;"}})};
  Make();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  device_.Hold();
  // A link that comes up while the window is shown starts the phone load even without the
  // automatic setting.
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);  // shown: the phone loads on the job's thread
  ASSERT_EQ(dlg_->GetLoadState(), 0);
  EXPECT_FALSE(dlg_->m_btRefresh.IsWindowEnabled());
  // A Refresh that reaches the window anyway returns at once.
  SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kIdRefresh, BN_CLICKED), 0);
  EXPECT_TRUE(dlg_->LoadRunning());
  device_.Release();
  // The end of the load and the enabled button are awaited together, because the next click needs
  // both.
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return dlg_->GetLoadState() == 1 && dlg_->m_btRefresh.IsWindowEnabled(); }));
  // Once the load has ended, Refresh loads again and waits in its progress
  // window, which the load closes.
  const int loads = device_.loads.load();
  // This returns only after the progress window has closed, so the results can be checked without
  // waiting.
  SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kIdRefresh, BN_CLICKED), 0);
  EXPECT_GT(device_.loads.load(), loads);
  EXPECT_FALSE(dlg_->LoadRunning());
  EXPECT_EQ(Names(), (std::vector<std::string>{"John Smith"}));
}

// Escape in the click's progress window ends the load at its next record:
// the phone side stays due, what showed stays, and no failure is told.
TEST_F(ContactsListTest, EscapeInTheProgressWindowEndsTheLoadUntold) {
  device_.contacts[MEC_LOCATION_PHONE] = {FakeDevice::Contact(1, {{kN, u"Lin;Wei;;;"}}),
                                          FakeDevice::Contact(2, {{kN, u"Kim;Ann;;;"}})};
  Make();
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  device_.Hold();
  std::thread releaser;
  velmar::testing::Answer progress;
  // The progress window opens on the thread that clicks, so the answer is tied to this one.
  progress.threadId = GetCurrentThreadId();
  progress.match = u"please wait";
  progress.drive = [&](HWND w) {
    // Posted, so that drive returns before the window handles the cancel.
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // The phone answers only once the cancel was asked.
    releaser = std::thread([&] {
      // The time limit makes sure the device is released even if no cancel arrives; the test then
      // fails instead of hanging.
      velmar::testing::WaitUntil([&] { return dlg_->LoadCancelled(); }, 10000);
      device_.Release();
    });
  };
  // Must be set before the click, which does not return until the progress window has closed.
  velmar::testing::AnswerNext(progress);
  velmar::testing::ClearModalJournal();
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(kStorePhone)));
  // If no progress window came up, drive never ran and there is no thread to join.
  if (releaser.joinable()) releaser.join();
  EXPECT_TRUE(dlg_->LoadCancelled());
  EXPECT_FALSE(dlg_->LoadRunning());
  EXPECT_EQ(dlg_->m_bPhoneLoaded.load(), 0);
  int notices = 0;
  // Only dialogs titled exactly "Velmar" count, which leaves out the progress window with its
  // longer title.
  for (const velmar::testing::ModalRecord& r : velmar::testing::ModalJournal())
    if (r.kind == velmar::testing::ModalKind::Dialog && r.title == u"Velmar") ++notices;
  EXPECT_EQ(notices, 0);
  velmar::testing::ClearAnswers();
}

// A phone whose contacts cannot be read: the user is told so, the phone side
// stays due, and the next click on the phone reads it again.
TEST_F(ContactsListTest, AFailedPhoneLoadIsToldAndTheNextClickLoadsAgain) {
  device_.contacts[MEC_LOCATION_PHONE] = {FakeDevice::Contact(1, {{kN, u"Lin;Wei;;;"}})};
  // The phone does hold a contact, so the failure comes from the result code and not from an empty
  // store.
  device_.loadResults[MEC_LOCATION_PHONE] = MEC_ERROR_FAILURE;
  Make();
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  ASSERT_EQ(device_.loads.load(), 0);  // no automatic load

  std::u16string told;
  // The click's progress window runs until the load closes it; then the
  // notice comes.
  velmar::testing::Answer progress;
  progress.threadId = GetCurrentThreadId();
  progress.match = u"please wait";
  // Does nothing, so only the load itself can close the progress window.
  progress.drive = [](HWND) {};
  velmar::testing::AnswerNext(progress);
  velmar::testing::Answer notice;
  notice.threadId = GetCurrentThreadId();
  notice.match = u"Velmar";
  notice.drive = [&](HWND box) {
    for (const auto& c : velmar::testing::ReadControls(box)) told += c.text + u"\n";
    PostMessageW(box, WM_CLOSE, 0, 0);
  };
  velmar::testing::AnswerNext(notice);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(kStorePhone)));
  // Both answers were used, so the progress window and the notice really appeared.
  EXPECT_EQ(velmar::testing::PendingAnswers(), 0u);
  // The collected text joins all the box's controls, hence a search within it rather than a
  // comparison.
  EXPECT_NE(U8(told).find("The phone's contacts could not be read."), std::string::npos) << U8(told);
  EXPECT_EQ(dlg_->m_bPhoneLoaded.load(), 0);
  EXPECT_EQ(dlg_->GetLoadState(), 1);
  const int loads = device_.loads.load();
  // One click makes one attempt; a failure is not retried by itself.
  EXPECT_EQ(loads, 1);

  // The phone answers now: back to the PC, then the phone again.
  device_.loadResults.clear();
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(kStorePc)));
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(kStorePhone)));
  EXPECT_GT(device_.loads.load(), loads);
  // The flag is set only now that the phone was read successfully.
  EXPECT_EQ(dlg_->m_bPhoneLoaded.load(), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Wei Lin"}));
  velmar::testing::ClearAnswers();
}
