// Saving from the contact editor, deleting, the editor for a call-log
// number and writing an SMS: the rules as values, the window against the
// test's device layer, and the save against the facade with the simulated
// phone behind it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "device/protocol/Commands.h"
#include "device/protocol/RecordWire.h"
#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/window/testing.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/EditorModel.h"
#include "plugins/contacts/PhonePanel.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "ui/toolkit/CountLabel.h"

using namespace contacts;
using namespace contacts::editor;
using namespace contacts::test;
namespace vt = velmar::testing;

// ------------------------------------------------------------ the rules

TEST(SaveRules, BirthdaysNamesAndTexts) {
  EXPECT_EQ(ParseBirthday(u"1985/3/7"), (Date{1985, 3, 7}));
  EXPECT_EQ(ParseBirthday(u"2000/02/29"), (Date{2000, 2, 29}));
  for (const char16_t* bad : {u"1985/13/x", u"1985/13/1", u"1985/2/30", u"1985/3", u"", u"//", u"1985/0/1", u"1900/2/29"})
    EXPECT_FALSE(ParseBirthday(bad).has_value()) << velmar::Utf16ToUtf8(bad);

  // A SIM contact shows one name in the window's order; the second SIM
  // keeps both parts.
  EXPECT_EQ(NamesOfStored(u"Smith;John;;;", true, true).first, u"John Smith");
  EXPECT_EQ(NamesOfStored(u"Smith;John;;;", true, false).first, u"Smith John");
  EXPECT_EQ(NamesOfStored(u";John;;;", true, false).first, u"John");
  EXPECT_EQ(NamesOfStored(u"Smith;John;;;", true, true).last, u"");
  EXPECT_EQ(NamesOfStored(u"Smith;John;;;", false, true).first, u"John");
  EXPECT_EQ(NamesOfStored(u"Smith;John;;;", false, true).last, u"Smith");

  EXPECT_EQ(NameValue(u"Jo;hn", u"Smith", false), u"Smith;Jo.hn;;;");
  EXPECT_EQ(NameValue(u"John Smith", u"Hidden", true), u";John Smith;;;");
  EXPECT_EQ(NameValue(u"", u"", false), u"");
  EXPECT_EQ(NameValue(u"", u"Last", true), u"");
  // Blanks alone are no name either; a name with blanks around it is kept as typed.
  EXPECT_EQ(NameValue(u" ", u"", false), u"");
  EXPECT_EQ(NameValue(u"\t", u"\u3000 ", false), u"");
  EXPECT_EQ(NameValue(u" ", u"Last", true), u"");
  EXPECT_EQ(NameValue(u" Ole", u"", false), u"; Ole;;;");

  // Fields the editor cannot show are carried over by an edit.
  EXPECT_TRUE(ShownInEditor(FIELD_ID_TEL_CELL, true));
  EXPECT_TRUE(ShownInEditor(FIELD_ID_TEL_PAGER, false));
  EXPECT_FALSE(ShownInEditor(FIELD_ID_TEL_PAGER, true));
  for (uint32_t id : std::vector<uint32_t>{FIELD_ID_TEL_VIDEO, FIELD_ID_TEL_RADIO, FIELD_ID_TEL_CELL_HOME, FIELD_ID_URL_HOME, 0u})
    EXPECT_FALSE(ShownInEditor(id, false)) << id;
  // The mobile e-mail has its row on a SIM too; the other panels' fields only elsewhere.
  EXPECT_TRUE(ShownInEditor(FIELD_ID_EMAIL_CELL, true));
  for (uint32_t id : std::vector<uint32_t>{FIELD_ID_EMAIL_HOME, FIELD_ID_IM_MSN, FIELD_ID_ADR_WORK, FIELD_ID_ORG, FIELD_ID_BDAY}) {
    EXPECT_TRUE(ShownInEditor(id, false)) << id;
    EXPECT_FALSE(ShownInEditor(id, true)) << id;
  }

  // Three bytes a character for Chinese: the text comes through whole.
  char* text = CStringToMultiByte(CString(u"张伟强"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "\xE5\xBC\xA0\xE4\xBC\x9F\xE5\xBC\xBA");
  std::free(text);

  // A summary text from the language file is never a printf format.
  struct Case {
    const char16_t* text;
    const char* shown;
  } cases[] = {
      {u"Deleted: %d. Kept: %d. Of: %d.", "Deleted: 2. Kept: 1. Of: 3."},
      {u"Deleted %d", "Deleted 2"},
      {u"%s of %d", "%s of %d(2, 1, 3)"},
      {u"%d %d %d %d", "%d %d %d %d(2, 1, 3)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(velmar::Utf16ToUtf8(toolkit::FormatCounts(c.text, {2, 1, 3}).GetString()), c.shown) << c.shown;
}

// ------------------------------------------------------------- the window

namespace {

// The window with its notice boxes answered and written down.
class RecordingWindow : public CContactsPaneDlg {
 public:
  std::vector<std::string> told;
  int answer = 1;       // what a question answers
  int cancelAfter = 0;  // the progress box is cancelled after this step (0: never)
  int steps = 0;
  int Notice(const CString& text, int style, int operation, int total) override {
    if (style == 8) told.push_back("progress " + std::to_string(operation) + "/" + std::to_string(total));
    else told.push_back((style == 2 ? "ask " : "tell ") + Utf8(text));
    return style == 2 ? answer : style == 8 ? 0 : 1;
  }
  void ProgressStep(int step) override {
    told.push_back("step " + std::to_string(step));
    steps = step;
  }
  void ProgressClose() override { told.push_back("close"); }
  int ProgressCancelled() override { return cancelAfter && steps >= cancelAfter ? 1 : 0; }
};

StoredContact Named(int location, const std::u16string& n, uint32_t id, int mode = 0,
                    const std::u16string& mobile = u"") {
  std::vector<std::pair<uint32_t, std::u16string>> fields = {{FIELD_ID_N, n}};
  if (!mobile.empty()) fields.push_back({FIELD_ID_TEL_CELL, mobile});
  return FakeDevice::Contact(location, fields, mode, id);
}

std::atomic<int> g_smsCalls{0};
int g_smsConnected = -1;
std::string g_smsReceivers;
void RecordNewSms(int connected, CString receivers) {
  ++g_smsCalls;
  g_smsConnected = connected;
  g_smsReceivers = Utf8(receivers);
}

// A call-log window of the test's own, counting the notices it gets.
std::atomic<int> g_callLogNotices{0};
LRESULT CallLogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 1303) ++g_callLogNotices;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
HWND MakeCallLogWindow() {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &CallLogProc;
    wc.lpszClassName = u"TestCallLog";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  return CreateWindowExW(0, u"TestCallLog", u"All calls", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

class ContactsEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
    dlg_ = std::make_unique<RecordingWindow>();
    ASSERT_TRUE(dlg_->CreateHidden());
    dlg_->m_nLinkState = kLinkUp;
  }
  void TearDown() override {
    vt::ClearAnswers();
    CContactsPaneDlg::SetNewSmsFunction(nullptr);
    if (editor_ && editor_->GetSafeHwnd()) editor_->DestroyWindow();
    editor_.reset();
    dlg_->ReleaseTreeData();
  }
  // The store of `location` listed, as a click on its node lists it.
  void Show(int location) {
    dlg_->m_nCurrentLocation = location;
    dlg_->ReloadAndShowStore(location);
  }
  void Select(const std::vector<std::string>& names) {
    CSortListCtrl& list = dlg_->List();
    for (int row = 0; row < list.GetItemCount(); ++row) {
      const bool on = std::find(names.begin(), names.end(), Utf8(list.GetItemText(row, 0))) != names.end();
      list.SetItemState(row, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (int row = 0; row < dlg_->List().GetItemCount(); ++row) names.push_back(Utf8(dlg_->List().GetItemText(row, 0)));
    std::sort(names.begin(), names.end());
    return names;
  }
  // An editor on the window, as New or Edit opens it (without blocking).
  CUIPBMyNew& OpenEditor(ContactRef contact, int radio = kRadioPc) {
    editor_ = std::make_unique<CUIPBMyNew>(dlg_.get());
    editor_->SetContext(contact, contact != nullptr);
    EXPECT_TRUE(editor_->Create(kTemplateEditor, dlg_.get()));
    editor_->ShowWindow(SW_SHOWNORMAL);
    if (!contact) vt::ClickButton(editor_->m_radios[radio].GetSafeHwnd());
    return *editor_;
  }
  void Type(CUIPBMyNew& e, const char16_t* first, const char16_t* last) {
    e.m_edName.SetWindowText(first);
    e.m_edLastName.SetWindowText(last);
  }
  // Answers the next notice box (or question dialog), keeping its texts.
  void Expect(std::u16string* told, int button = IDOK) {
    vt::Answer a;
    a.threadId = GetCurrentThreadId();
    a.drive = [told, button](HWND box) {
      for (const auto& c : vt::ReadControls(box)) *told += c.text + u"\n";
      if (button == IDOK) PostMessageW(box, WM_CLOSE, 0, 0);
      else PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    };
    vt::AnswerNext(a);
  }
  ContactRef CacheEntry(int location, uint32_t id) {
    for (const ContactRef& c : *dlg_->CacheOf(location))
      if (c->contactId == id) return c;
    return nullptr;
  }

  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<RecordingWindow> dlg_;
  std::unique_ptr<CUIPBMyNew> editor_;
};

// The delete commands: what is asked and told, in order, and what the
// device and the window's list lose.
TEST_F(ContactsEditTest, DeleteAsksDeletesAndSumsUp) {
  const std::string ask = "ask Delete the selected entries?";
  struct Case {
    const char* name;
    std::vector<std::string> selected;
    std::map<uint32_t, _MEC_ERROR> results;
    int answer, cancelAfter;
    bool dropRecord;
    std::vector<std::string> told, deletes, left;
  } cases[] = {
      {"three with a reserved one", {"Ann A", "Bob B", "Cid C"}, {}, 1, 0, false,
       {ask, "progress 1/3", "step 1", "step 2", "step 3", "tell Done: 2. Not done: 1. In total: 3.",
        "tell Contacts the phone reserves for itself were not deleted."},
       {"delete 2:1", "delete 2:2"}, {"Cid C", "Dan D"}},
      {"one: no progress box", {"Bob B"}, {}, 1, 0, false,
       {ask, "tell Done: 1. Not done: 0. In total: 1."}, {"delete 2:2"}, {"Ann A", "Cid C", "Dan D"}},
      {"cancelled at the question", {"Ann A", "Bob B"}, {}, 2, 0, false, {ask}, {}, {"Ann A", "Bob B", "Cid C", "Dan D"}},
      {"no answer on the second", {"Ann A", "Bob B", "Dan D"}, {{2, MEC_ERROR_COMM_FAILURE}}, 1, 0, false,
       {ask, "progress 1/3", "step 1", "step 3", "tell Done: 1. Not done: 2. In total: 3."},
       {"delete 2:1", "delete 2:2"}, {"Bob B", "Cid C", "Dan D"}},
      {"no answer on the first", {"Ann A", "Bob B"}, {{1, MEC_ERROR_COMM_FAILURE}}, 1, 0, false,
       {ask, "progress 1/2", "close", "tell Done: 0. Not done: 2. In total: 2."},
       {"delete 2:1"}, {"Ann A", "Bob B", "Cid C", "Dan D"}},
      {"another failure goes on", {"Ann A", "Bob B"}, {{1, MEC_ERROR_FAILURE}}, 1, 0, false,
       {ask, "progress 1/2", "step 1", "step 2", "tell Done: 1. Not done: 1. In total: 2."},
       {"delete 2:1", "delete 2:2"}, {"Ann A", "Cid C", "Dan D"}},
      {"cancelled in the progress box", {"Ann A", "Bob B", "Dan D"}, {}, 1, 1, false,
       {ask, "progress 1/3", "step 1", "step 3", "tell Done: 1. Not done: 2. In total: 3."},
       {"delete 2:1"}, {"Bob B", "Cid C", "Dan D"}},
      {"a row without its contact", {"Ann A", "Bob B"}, {}, 1, 0, true, {ask, "progress 1/2", "close"}, {},
       {"Ann A", "Bob B", "Cid C", "Dan D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_.contacts[MEC_LOCATION_PC] = {Named(2, u"A;Ann;;;", 1), Named(2, u"B;Bob;;;", 2),
                                         Named(2, u"C;Cid;;;", 3, 5), Named(2, u"D;Dan;;;", 4)};
    device_.deleteResults = c.results;
    device_.log.clear();
    dlg_->told.clear();
    dlg_->steps = 0;
    dlg_->answer = c.answer;
    dlg_->cancelAfter = c.cancelAfter;
    Show(MEC_LOCATION_PC);
    Select(c.selected);
    if (c.dropRecord) dlg_->List().SetItemData(0, 0);
    SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kIdDelete, 0);
    EXPECT_EQ(dlg_->told, c.told);
    EXPECT_EQ(device_.log, c.deletes);
    EXPECT_EQ(Listed(), c.left);
  }
  // Nothing selected: not even a question.
  Show(MEC_LOCATION_PC);
  Select({});
  dlg_->told.clear();
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kIdDelete, 0);
  EXPECT_TRUE(dlg_->told.empty());
  // Delete all takes every row, and asks its own question.
  device_.log.clear();
  dlg_->answer = 1;
  dlg_->cancelAfter = 0;
  device_.deleteResults.clear();
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdDeleteAll, 0);
  ASSERT_FALSE(dlg_->told.empty());
  EXPECT_EQ(dlg_->told[0], "ask Delete all listed contacts?");
  EXPECT_EQ(device_.log.size(), 3u);
  EXPECT_EQ(Listed(), std::vector<std::string>{"Cid C"});
}

TEST_F(ContactsEditTest, EmptyingASideKeepsReservedContactsOnThePhoneAndStopsAtAFailure) {
  device_.contacts[MEC_LOCATION_PHONE] = {Named(1, u"P;One;;;", 11), Named(1, u"P;Kept;;;", 12, 5),
                                          Named(1, u"P;Two;;;", 13)};
  device_.contacts[MEC_LOCATION_SIM] = {Named(0, u"S;One;;;", 21, 5)};
  for (int location : {MEC_LOCATION_PHONE, MEC_LOCATION_SIM}) dlg_->ReloadStoreCache(location);
  EXPECT_TRUE(dlg_->DeleteStoreContacts(1));
  // The SIM has no reserved contacts: its mode is not asked.
  EXPECT_EQ(device_.log, (std::vector<std::string>{"delete 1:11", "delete 1:13", "delete 0:21"}));
  EXPECT_TRUE(dlg_->CacheOf(MEC_LOCATION_PHONE)->empty());
  EXPECT_TRUE(dlg_->CacheOf(MEC_LOCATION_SIM)->empty());
  EXPECT_EQ(device_.contacts[MEC_LOCATION_PHONE].size(), 1u);

  device_.contacts[MEC_LOCATION_PC] = {Named(2, u"A;One;;;", 1), Named(2, u"A;Two;;;", 2), Named(2, u"A;Three;;;", 3)};
  device_.deleteResults = {{2, MEC_ERROR_FAILURE}};
  device_.log.clear();
  dlg_->ReloadStoreCache(MEC_LOCATION_PC);
  EXPECT_FALSE(dlg_->DeleteStoreContacts(2));
  EXPECT_EQ(dlg_->told.back(), "tell Deleting failed; the rest was kept.");
  EXPECT_EQ(device_.log, (std::vector<std::string>{"delete 2:1", "delete 2:2"}));
  EXPECT_EQ(dlg_->CacheOf(MEC_LOCATION_PC)->size(), 2u);

  device_.log.clear();
  EXPECT_TRUE(dlg_->DeleteStoreContacts(3));
  EXPECT_TRUE(device_.log.empty());
}

// A call-log number opens an editor of its own, topmost, holding the number
// (cut at 119 characters); each goes with its window.
TEST_F(ContactsEditTest, ACallLogNumberOpensATopmostEditorThatGoesWithItsWindow) {
  const std::u16string longNumber(150, u'5');
  for (const std::u16string& number : {std::u16string(u"+4930123456"), longNumber}) {
    SendMessageW(dlg_->GetSafeHwnd(), kMsgAddContact, reinterpret_cast<WPARAM>(number.c_str()), 0);
    HWND editor = vt::WaitForWindow(u"New Contact", 3000, vt::Shown::Visible);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(GetWindowLongW(editor, GWL_EXSTYLE) & WS_EX_TOPMOST);
    bool found = false;
    for (const auto& c : vt::ReadControls(editor)) found = found || c.text == number.substr(0, 119);
    EXPECT_TRUE(found);
    PostMessageW(editor, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(vt::WaitUntil([&] { return !IsWindow(editor); }, 3000));
  }
}

TEST_F(ContactsEditTest, ASavedEntryJoinsTheCacheOfItsStore) {
  device_.contacts[MEC_LOCATION_PC] = {Named(2, u"A;Ann;;;", 1)};
  Show(MEC_LOCATION_PC);
  // A changed contact whose id the cache does not hold is appended.
  auto* entry = new TC_PBK_ENTRY{};
  entry->eLocation = MEC_LOCATION_PC;
  entry->uContactId = 77;
  entry->pFieldList = cards::CardLibrary::Get().Emit(PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, "Z;Zoe;;;");
  SendMessageW(dlg_->GetSafeHwnd(), kMsgContactChanged, reinterpret_cast<WPARAM>(entry), 0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Ann A", "Zoe Z"}));
  // The same id again replaces it.
  entry = new TC_PBK_ENTRY{};
  entry->eLocation = MEC_LOCATION_PC;
  entry->uContactId = 77;
  entry->pFieldList = cards::CardLibrary::Get().Emit(PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, "Z;Zed;;;");
  SendMessageW(dlg_->GetSafeHwnd(), kMsgContactChanged, reinterpret_cast<WPARAM>(entry), 0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Ann A", "Zed Z"}));
}

TEST_F(ContactsEditTest, NewSmsHandsTheLastClickedNumberToTheMessagesPlugIn) {
  CContactsPaneDlg::SetNewSmsFunction(&RecordNewSms);
  g_smsCalls = 0;
  dlg_->m_strClickedNumber = u"+4930123456";
  // Before the host hands the messages plug-in over: nothing.
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdNewSms, 0);
  PluginModule* none = nullptr;
  dlg_->m_ppMessagePlugin = &none;
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdNewSms, 0);
  EXPECT_EQ(g_smsCalls.load(), 0);
  // With the link: the number, and then it is forgotten.
  PluginModule* messages = reinterpret_cast<PluginModule*>(dlg_.get());
  dlg_->m_ppMessagePlugin = &messages;
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdNewSms, 0);
  EXPECT_EQ(g_smsCalls.load(), 1);
  EXPECT_EQ(g_smsConnected, 1);
  EXPECT_EQ(g_smsReceivers, "+4930123456");
  EXPECT_TRUE(dlg_->m_strClickedNumber.IsEmpty());
  dlg_->m_nLinkState = kLinkDown;
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdNewSms, 0);
  EXPECT_EQ(g_smsCalls.load(), 2);
  EXPECT_EQ(g_smsConnected, 0);
  EXPECT_EQ(g_smsReceivers, "");
  dlg_->m_ppMessagePlugin = nullptr;
}

// The checks before a save and the same-name question, against the test's
// device: what the device is asked, what the user is told, and that the
// editor keeps what was typed when it stays open.
TEST_F(ContactsEditTest, SaveChecksTheNameTheStoreAndTheSameName) {
  device_.contacts[MEC_LOCATION_PC] = {Named(2, u"Smith;John;;;", 7, 0, u"0301")};
  Show(MEC_LOCATION_PC);
  std::u16string told;
  using S = CUIPBMyNew::SaveOutcome;

  CUIPBMyNew& e = OpenEditor(nullptr);
  Expect(&told);
  EXPECT_EQ(e.Save(), S::Stopped);
  EXPECT_NE(told.find(u"Please type a first or a last name."), std::u16string::npos);
  EXPECT_NE(told.find(u"Warning"), std::u16string::npos);

  // A full store takes no new contact.
  device_.counts[MEC_LOCATION_PC] = 5;
  device_.capacities[MEC_LOCATION_PC] = 5;
  Type(e, u"Eva", u"Braun");
  told.clear();
  Expect(&told);
  EXPECT_EQ(e.Save(), S::Stopped);
  EXPECT_NE(told.find(u"This store is full."), std::u16string::npos);
  EXPECT_TRUE(device_.log.empty());

  // The same name: Cancel keeps the editor as it was, New adds another,
  // Replace deletes the one in the chosen store first.
  device_.capacities[MEC_LOCATION_PC] = 0;
  Type(e, u"John", u"Smith");
  told.clear();
  Expect(&told, IDCANCEL);
  EXPECT_EQ(e.Save(), S::Stopped);
  // The question's buttons (its label is drawn, not a window text).
  EXPECT_NE(told.find(u"Replace\nNew\nCancel"), std::u16string::npos);
  EXPECT_TRUE(device_.log.empty());
  EXPECT_EQ(Utf8(CString([&] { CString s; e.m_edName.GetWindowText(s); return s; }())), "John");
  Expect(&told, 1105);
  EXPECT_EQ(e.Save(), S::Saved);
  EXPECT_EQ(device_.log, (std::vector<std::string>{"new 2"}));
  vt::PumpFor(50);
  EXPECT_EQ(g_callLogNotices.load(), 0);  // no call-log window: nothing sent
  HWND callLog = MakeCallLogWindow();
  ASSERT_NE(callLog, nullptr);
  device_.log.clear();
  dlg_->ReloadStoreCache(MEC_LOCATION_PC);
  // Replace writes the contact over the first "Smith;John" before the other
  // (the one just added) goes: a refused write leaves both, and the editor
  // open.
  device_.setResults = {{7, MEC_ERROR_DATABASE}};
  told.clear();
  Expect(&told, 1080);
  Expect(&told);
  EXPECT_EQ(e.Save(), S::Stopped);
  EXPECT_NE(told.find(u"Saving failed."), std::u16string::npos);
  EXPECT_EQ(device_.log, (std::vector<std::string>{"set 2:7"}));
  EXPECT_EQ(device_.contacts[MEC_LOCATION_PC].size(), 2u);
  device_.setResults.clear();
  device_.log.clear();
  Expect(&told, 1080);
  EXPECT_EQ(e.Save(), S::Saved);
  EXPECT_EQ(device_.log, (std::vector<std::string>{"set 2:7", "delete 2:1000"}));
  EXPECT_EQ(device_.contacts[MEC_LOCATION_PC].size(), 1u);
  EXPECT_TRUE(vt::WaitUntil([] { return g_callLogNotices.load() == 1; }, 3000));
  DestroyWindow(callLog);
  // Another of that name that cannot be deleted stays, and is told.
  vt::PumpFor(50);
  device_.contacts[MEC_LOCATION_PC].push_back(Named(2, u"Smith;John;;;", 8, 0, u"0302"));
  dlg_->ReloadStoreCache(MEC_LOCATION_PC);
  device_.deleteResults = {{8, MEC_ERROR_DATABASE}};
  device_.log.clear();
  told.clear();
  Expect(&told, 1080);
  Expect(&told);
  EXPECT_EQ(e.Save(), S::Saved);
  EXPECT_EQ(device_.log, (std::vector<std::string>{"set 2:7", "delete 2:8"}));
  EXPECT_NE(told.find(u"1 other contacts of that name could not be deleted"), std::u16string::npos);
  EXPECT_EQ(device_.contacts[MEC_LOCATION_PC].size(), 2u);
  device_.deleteResults.clear();

  // The same name in another store than the chosen one asks nothing: the
  // phone holds no "Smith;John" although the window lists one.
  CUIPBMyNew& onPhone = OpenEditor(nullptr, kRadioPhone);
  Type(onPhone, u"John", u"Smith");
  std::u16string asked;
  Expect(&asked, IDCANCEL);
  device_.log.clear();
  EXPECT_EQ(onPhone.Save(), S::Saved);
  EXPECT_EQ(asked, u"");
  EXPECT_EQ(device_.log, (std::vector<std::string>{"new 1"}));
  vt::ClearAnswers();
  vt::PumpFor(50);

  // A SIM contact needs a number or an e-mail address.
  dlg_->m_nLinkState = kLinkUp;
  CUIPBMyNew& sim = OpenEditor(nullptr, kRadioSim);
  Type(sim, u"Ann", u"");
  told.clear();
  Expect(&told);
  device_.log.clear();
  EXPECT_EQ(sim.Save(), S::Stopped);
  EXPECT_NE(told.find(u"needs a number or an e-mail address"), std::u16string::npos);
  EXPECT_TRUE(device_.log.empty());
}

TEST_F(ContactsEditTest, AnEditReplacesTheStoredContactAlsoInAFullStore) {
  device_.contacts[MEC_LOCATION_PC] = {Named(2, u"Smith;John;;;", 7, 0, u"0301")};
  device_.counts[MEC_LOCATION_PC] = 1;
  device_.capacities[MEC_LOCATION_PC] = 1;
  Show(MEC_LOCATION_PC);
  using S = CUIPBMyNew::SaveOutcome;
  CUIPBMyNew& e = OpenEditor(CacheEntry(MEC_LOCATION_PC, 7));
  CString first;
  e.m_edName.GetWindowText(first);
  EXPECT_EQ(Utf8(first), "John");
  ASSERT_EQ(e.Panels().m_phone.Values().size(), 1u);
  e.m_edName.SetWindowText(u"Jon");
  // The edit is written over the stored contact, under its id, in one step.
  EXPECT_EQ(e.Save(), S::Saved);
  EXPECT_EQ(device_.log, (std::vector<std::string>{"set 2:7"}));
  vt::PumpFor(50);
  // 1108 came with the old id: the window lists the changed contact once.
  EXPECT_EQ(Listed(), std::vector<std::string>{"Jon Smith"});
  ASSERT_TRUE(CacheEntry(MEC_LOCATION_PC, 7));

  // A write the store refuses loses nothing: the stored contact stays as it
  // was, the editor stays open, and a second try still has its contact.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    CUIPBMyNew& again = OpenEditor(CacheEntry(MEC_LOCATION_PC, 7));
    again.m_edName.SetWindowText(u"Joe");
    device_.setResults = {{7, attempt == 0 ? MEC_ERROR_FAILURE : MEC_ERROR_SUCCESS}};
    device_.log.clear();
    std::u16string told;
    if (attempt == 0) Expect(&told);
    EXPECT_EQ(again.Save(), attempt == 0 ? S::Stopped : S::Saved);
    EXPECT_EQ(told.find(u"Saving failed.") != std::u16string::npos, attempt == 0);
    EXPECT_EQ(device_.log, (std::vector<std::string>{"set 2:7"}));
    ASSERT_EQ(device_.contacts[MEC_LOCATION_PC].size(), 1u);
    std::string name;
    for (const ContactField& f : device_.contacts[MEC_LOCATION_PC][0].fields)
      if (f.id == FIELD_ID_N) name = velmar::Utf16ToUtf8(f.text);
    EXPECT_EQ(name, attempt == 0 ? "Smith;Jon;;;" : "Smith;Joe;;;");
    vt::PumpFor(50);
  }
}

// Fields without a place in the editor (video and radio numbers, a field
// of no known name, e-mail while its panel is missing) go back with an edit
// as they were; the name comes from the edits.
TEST_F(ContactsEditTest, AnEditKeepsTheFieldsTheEditorDoesNotShow) {
  static const char kCustom[] = "X-CUSTOM", kVideo[] = "TEL;VIDEO";
  TC_PBK_ENTRY stored{};
  stored.eLocation = MEC_LOCATION_PHONE;
  stored.uContactId = 31;
  cards::CardLibrary& cards = cards::CardLibrary::Get();
  TC_PBK_FIELD* fields[] = {
      cards.Emit(PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, "Meyer;Jan;;;"),
      cards.Emit(PBK_KIND_TEL, PBK_TYPE_CHARSET_UTF8 | PBK_TYPE_CELL, "+491701234"),
      cards.Emit(PBK_KIND_TEL, PBK_TYPE_CHARSET_UTF8 | PBK_TYPE_VIDEO, "+4930999"),
      cards.Emit(PBK_KIND_TEL, PBK_TYPE_CHARSET_UTF8 | PBK_TYPE_RADIO, "+4930777"),
      cards.Emit(PBK_KIND_EMAIL, PBK_TYPE_CHARSET_UTF8 | PBK_TYPE_HOME, "jan@example.de"),
      cards.Emit(PBK_KIND_NOTE, PBK_TYPE_CHARSET_UTF8, "keep me"),
  };
  // Names the card encoder does not make, as another program's card has them.
  fields[2]->pszName = kVideo;
  fields[5]->pszName = kCustom;
  for (int i = 5; i > 0; --i) fields[i - 1]->pNext = fields[i];
  stored.pFieldList = fields[0];
  device_.contacts[MEC_LOCATION_PHONE] = {StoredFromEntry(stored)};
  cards.FreeFields(stored.pFieldList);
  Show(MEC_LOCATION_PHONE);
  const ContactRef original = CacheEntry(MEC_LOCATION_PHONE, 31);
  ASSERT_TRUE(original);
  CUIPBMyNew& e = OpenEditor(original);
  e.m_edName.SetWindowText(u"Johann");
  EXPECT_EQ(e.Save(), CUIPBMyNew::SaveOutcome::Saved);
  EXPECT_EQ(device_.log, (std::vector<std::string>{"set 1:31"}));
  ASSERT_EQ(device_.contacts[MEC_LOCATION_PHONE].size(), 1u);
  std::vector<std::string> saved;
  for (const ContactField& f : device_.contacts[MEC_LOCATION_PHONE][0].fields) {
    saved.push_back(f.name + ":" + velmar::Utf16ToUtf8(f.text));
    if (f.name == kCustom) EXPECT_STREQ(static_cast<const char*>(f.node->pValue->pData), "keep me");
  }
  std::sort(saved.begin(), saved.end());
  std::vector<std::string> kept;
  for (const ContactField& f : original->fields)
    if (f.id != FIELD_ID_N) kept.push_back(f.name + ":" + velmar::Utf16ToUtf8(f.text));
  kept.push_back("N:Meyer;Johann;;;");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(saved, kept);
  EXPECT_EQ(kept.size(), 6u);
  vt::PumpFor(50);
}

// ------------------------------------------------------ with the phone

namespace {

std::string CardOf(phonesim::PhoneSim& phone, const std::string& part) {
  for (const auto& r : phone.Records().Records(recwire::kContacts, recwire::kMemoryPhone))
    if (r.data.find(part) != std::string::npos) return r.data;
  return {};
}

}  // namespace

TEST(ContactsSaveWithThePhone, SavesEditsAndDeletesOnTheSimulatedPhone) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForThePhone(link);
  // A phone contact with a second number (the phone's list gives the video
  // number as a plain TEL).
  link.Phone().Records().Add({recwire::kContacts, recwire::kMemoryPhone, 0,
                              phonesim::ContactCard("Meyer;Jan", {"+491701234"}, {},
                                                    {"TEL;VIDEO:+4930999", "X-CUSTOM:keep me"})});
  {
    RecordingWindow dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    ASSERT_NO_FATAL_FAILURE(OpenThePhoneStore(dlg, link));
    using S = CUIPBMyNew::SaveOutcome;
    auto open = [&](ContactRef contact, int radio) {
      auto e = std::make_unique<CUIPBMyNew>(&dlg);
      e->SetContext(contact, contact != nullptr);
      EXPECT_TRUE(e->Create(kTemplateEditor, &dlg));
      e->ShowWindow(SW_SHOWNORMAL);
      if (!contact) vt::ClickButton(e->m_radios[radio].GetSafeHwnd());
      return e;
    };
    auto find = [&](int location, const std::u16string& n) -> ContactRef {
      for (const ContactRef& c : *dlg.CacheOf(location))
        for (const ContactField& f : c->fields)
          if (f.id == FIELD_ID_N && f.text == n) return c;
      return nullptr;
    };

    // A new phone contact: on the phone, and listed.
    {
      auto e = open(nullptr, kRadioPhone);
      e->m_edName.SetWindowText(u"Eva");
      e->m_edLastName.SetWindowText(u"Braun");
      e->Panels().m_phone.PrefillMobile(u"+4917055");
      EXPECT_EQ(e->Save(), S::Saved);
      vt::PumpFor(100);
      EXPECT_NE(CardOf(link.Phone(), "Braun;Eva").find("+4917055"), std::string::npos);
      EXPECT_TRUE(find(MEC_LOCATION_PHONE, u"Braun;Eva;;;"));
    }

    // An edit of the name keeps the numbers.
    ContactRef meyer = find(MEC_LOCATION_PHONE, u"Meyer;Jan;;;");
    ASSERT_TRUE(meyer);
    {
      auto e = open(meyer, kRadioPhone);
      e->m_edName.SetWindowText(u"Johann");
      EXPECT_EQ(e->Save(), S::Saved);
      vt::PumpFor(100);
      const std::string card = CardOf(link.Phone(), "Meyer;Johann");
      EXPECT_NE(card.find("+4930999"), std::string::npos) << card;
      EXPECT_NE(card.find("+491701234"), std::string::npos) << card;
      EXPECT_EQ(CardOf(link.Phone(), "Meyer;Jan;"), "");
    }

    // The phone refuses the new record of an edit: the stored one comes
    // back and the editor stays open with what was typed.
    ContactRef johann = find(MEC_LOCATION_PHONE, u"Meyer;Johann;;;");
    ASSERT_TRUE(johann);
    {
      auto e = open(johann, kRadioPhone);
      e->m_edName.SetWindowText(u"Hans");
      std::atomic<int> writes{0};
      link.Phone().SetHandler(recwire::kCmdWrite, [&](const phoneproto::Frame& f) -> std::optional<phonesim::Reply> {
        if (writes++ == 0) return phonesim::Reply{0, {}};
        auto payload = link.Phone().Records().Handle(recwire::kCmdWrite, f.payload);
        return phonesim::Reply{1, payload ? *payload : std::vector<uint8_t>{}};
      });
      std::u16string told;
      vt::Answer a;
      a.threadId = GetCurrentThreadId();
      a.drive = [&told](HWND box) {
        for (const auto& c : vt::ReadControls(box)) told += c.text + u"\n";
        PostMessageW(box, WM_CLOSE, 0, 0);
      };
      vt::AnswerNext(a);
      EXPECT_EQ(e->Save(), S::Stopped);
      EXPECT_NE(told.find(u"Saving failed."), std::u16string::npos);
      const std::string card = CardOf(link.Phone(), "Meyer;Johann");
      EXPECT_NE(card.find("+4930999"), std::string::npos) << card;
      EXPECT_EQ(CardOf(link.Phone(), "Meyer;Hans"), "");
      EXPECT_TRUE(IsWindowVisible(e->GetSafeHwnd()));
      CString typed;
      e->m_edName.GetWindowText(typed);
      EXPECT_EQ(Utf8(typed), "Hans");
    }

    // A Chinese name on the PC comes back whole.
    {
      auto e = open(nullptr, kRadioPc);
      e->m_edName.SetWindowText(u"伟强");
      e->m_edLastName.SetWindowText(u"张");
      EXPECT_EQ(e->Save(), S::Saved);
      vt::PumpFor(100);
      dlg.ReloadStoreCache(MEC_LOCATION_PC);
      EXPECT_TRUE(find(MEC_LOCATION_PC, u"张;伟强;;;"));
    }

    // Delete on the phone's list removes it from the phone.
    dlg.m_nCurrentLocation = MEC_LOCATION_PHONE;
    dlg.ReloadAndShowStore(MEC_LOCATION_PHONE);
    for (int row = 0; row < dlg.List().GetItemCount(); ++row)
      dlg.List().SetItemState(row, Utf8(dlg.List().GetItemText(row, 0)) == "Eva Braun" ? LVIS_SELECTED : 0,
                              LVIS_SELECTED);
    SendMessageW(w, WM_COMMAND, kIdDelete, 0);
    EXPECT_EQ(CardOf(link.Phone(), "Braun;Eva"), "");
    EXPECT_FALSE(find(MEC_LOCATION_PHONE, u"Braun;Eva;;;"));

    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}
