// The telephone rows of the contact editor: the row mechanism, its limits
// and filter, rows to field nodes through the real card formats and back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/types/ContactEntry.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/core/sync.h"
#include "platform/window/testing.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/FieldRows.h"
#include "plugins/contacts/PhonePanel.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"

using namespace contacts;
using namespace contacts::rows;
using namespace contacts::test;
namespace vt = velmar::testing;

namespace {

constexpr int kPc = MEC_LOCATION_PC, kPhone = MEC_LOCATION_PHONE, kSim = MEC_LOCATION_SIM, kSim2 = MEC_LOCATION_SIM2;

std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

}  // namespace

// ------------------------------------------------------------ the rules

TEST(RowRules, Limits) {
  struct Case {
    int location;
    bool capable;
    int rowsAdded, rowsPresent;
    bool may;
  };
  const Case cases[] = {
      {kPc, false, 49, 49, true},  {kPc, false, 50, 50, false},
      {kPhone, false, 50, 3, false},  // removed rows still count until cleared
      {kPhone, false, 10, 3, true},
      {kSim, false, 0, 0, true},   {kSim, false, 5, 1, false}, {kSim, false, 5, 0, true},
      {kSim, true, 9, 3, true},    {kSim, true, 9, 4, false},
      {kSim2, false, 1, 1, false}, {kSim2, true, 4, 3, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayAddRow(c.location, c.capable, kFirstId + 3 * c.rowsAdded, c.rowsPresent), c.may)
        << c.location << " " << c.capable << " " << c.rowsAdded << " " << c.rowsPresent;
  }
}

TEST(RowRules, NumberFilter) {
  EXPECT_EQ(*FilterNumber(u"12a34"), u"1234");
  EXPECT_EQ(*FilterNumber(u"12ab34cd"), u"1234cd");  // the first run; the edit's next change takes "cd"
  EXPECT_EQ(*FilterNumber(u"1x2x3"), u"123");         // every occurrence of the run
  EXPECT_EQ(*FilterNumber(u"+49 30"), u"+4930");
  EXPECT_FALSE(FilterNumber(u"+49-30pw*#").has_value());
  EXPECT_FALSE(FilterNumber(u"").has_value());
}

TEST(RowRules, RowsToFields) {
  const std::u16string long41(41, u'1');
  struct Case {
    const char* what;
    int location;
    std::vector<RowValue> rows;
    PhoneSave::Verdict verdict;
    size_t fields;
    std::string mobile, work;
  };
  const Case cases[] = {
      {"phone numbers", kPhone, {{kCmdMobile, u"0711"}, {kCmdWork, u"0722"}, {kCmdOther, u"0733"}}, PhoneSave::kOk, 3,
       "0711", "0722"},
      {"empty rows", kPc, {{kCmdMobile, u""}, {kCmdWork, u"0722"}}, PhoneSave::kOk, 1, "", "0722"},
      {"long on the PC", kPc, {{kCmdMobile, long41}}, PhoneSave::kOk, 1, U8(long41), ""},
      {"long SIM mobile", kSim, {{kCmdMobile, long41}, {kCmdWork, u"0722"}}, PhoneSave::kTooLong, 1, "", "0722"},
      {"long second-SIM work", kSim2, {{kCmdWork, long41}}, PhoneSave::kTooLong, 0, "", ""},
      {"letters in a SIM mobile", kSim, {{kCmdMobile, u"07x1"}}, PhoneSave::kInvalid, 1, "07x1", ""},
      {"letters in a SIM work number", kSim, {{kCmdWork, u"07x1"}}, PhoneSave::kOk, 1, "", "07x1"},
      {"an empty long row plays no part", kSim, {{kCmdMobile, u""}, {kCmdHome, u"0733"}}, PhoneSave::kOk, 1, "", ""},
  };
  for (const Case& c : cases) {
    const PhoneSave s = SavePhoneRows(c.rows, c.location);
    EXPECT_EQ(s.verdict, c.verdict) << c.what;
    EXPECT_EQ(s.fields.size(), c.fields) << c.what;
    EXPECT_EQ(s.mobile, c.mobile) << c.what;
    EXPECT_EQ(s.work, c.work) << c.what;
  }
  // "Other" is saved as TEL;VOICE.
  const PhoneSave other = SavePhoneRows({{kCmdOther, u"1"}}, kPc);
  EXPECT_STREQ(other.fields[0].property, "TEL;VOICE");
  EXPECT_EQ(other.fields[0].typeBits, 0x820u);
}

TEST(RowRules, FieldsToRows) {
  auto contact = [](int location, std::vector<std::pair<uint32_t, std::u16string>> fields, int mode = 0) {
    return FakeDevice::Contact(location, std::move(fields), mode);
  };
  struct Case {
    const char* what;
    StoredContact contact;
    bool capable;
    std::vector<RowValue> rows;
  };
  const Case cases[] = {
      {"phone",
       contact(kPhone, {{FIELD_ID_TEL_CELL, u"1"}, {FIELD_ID_TEL_WORK, u"2"}, {FIELD_ID_TEL_FAX_WORK, u"3"},
                        {FIELD_ID_TEL_OTHER, u"4"}, {FIELD_ID_TEL_VOICE, u"5"}, {FIELD_ID_TEL_MAIN_WORK, u"6"}}),
       false,
       {{kCmdMobile, u"1"}, {kCmdWork, u"2"}, {kCmdWorkFax, u"3"}, {kCmdOther, u"4"}, {kCmdOther, u"5"},
        {kCmdCompanyMain, u"6"}}},
      {"mode 5", contact(kPhone, {{FIELD_ID_TEL_VOICE, u"5"}}, 5), false, {{kCmdVoice, u"5"}}},
      {"plain SIM", contact(kSim, {{FIELD_ID_TEL_WORK, u"2"}, {FIELD_ID_TEL_HOME, u"3"}, {FIELD_ID_TEL_OTHER, u"4"}}),
       false, {{kCmdMobile, u"2"}}},
      {"plain SIM with a mobile", contact(kSim, {{FIELD_ID_TEL_CELL, u"1"}, {FIELD_ID_TEL_WORK, u"2"}}), false,
       {{kCmdMobile, u"1"}}},
      {"capable SIM", contact(kSim2, {{FIELD_ID_TEL, u"1"}, {FIELD_ID_TEL_WORK, u"2"}, {FIELD_ID_TEL_FAX, u"3"}}), true,
       {{kCmdMobile, u"1"}, {kCmdWork, u"2"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(PhoneRowsOf(c.contact, c.capable), c.rows) << c.what;
}

// ------------------------------------------------------------ the panel

class PhonePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library this process already runs: a second copy would be a second set of its tables.
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
    window_ = std::make_unique<CContactsPaneDlg>();
    ASSERT_TRUE(window_->CreateHidden());
    window_->m_nLinkState = kLinkUp;
  }
  void TearDown() override {
    vt::ClearAnswers();
    if (editor_) editor_->DestroyWindow();
    editor_.reset();
    window_->ReleaseTreeData();
  }
  CUIPBChildPhonePanel& Open() {
    editor_ = std::make_unique<CUIPBMyNew>(window_.get());
    editor_->SetContext(nullptr, false);
    EXPECT_TRUE(editor_->Create(kTemplateEditor, window_.get()));
    editor_->ShowWindow(SW_SHOWNORMAL);
    return editor_->Panels().m_phone;
  }
  void Choose(int radio) { vt::ClickButton(editor_->m_radios[radio].GetSafeHwnd()); }
  // Adds a row through the add button and its menu.
  bool AddThroughMenu(CUIPBChildPhonePanel& panel, UINT command) {
    vt::Answer menu;
    menu.kind = vt::ModalKind::Menu;
    menu.result = static_cast<int>(command);
    vt::AnswerNext(menu);
    const size_t before = panel.Rows().size();
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(kIdPanelAdd, BN_CLICKED), 0);
    // The chosen command comes back through the panel's queue.
    return vt::WaitUntil([&] { return panel.Rows().size() == before + 1; }, 3000);
  }
  // Answers the next notice box, keeping its text.
  void ExpectNotice(std::u16string* told) {
    vt::Answer notice;
    notice.threadId = GetCurrentThreadId();
    notice.drive = [told](HWND box) {
      for (const auto& c : vt::ReadControls(box)) *told += c.text + u"\n";
      PostMessageW(box, WM_CLOSE, 0, 0);
    };
    vt::AnswerNext(notice);
  }
  static std::string Caption(const CPbRowPanel::Row& row) {
    CString s;
    row.kindButton->GetWindowText(s);
    return Utf8(s);
  }
  static int Top(CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    w.GetParent()->ScreenToClient(&r);
    return r.top;
  }
  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<CContactsPaneDlg> window_;
  std::unique_ptr<CUIPBMyNew> editor_;
};

// The row mechanism as the telephone panel has it: ids, places, the panel's
// height and the container's restack.
TEST_F(PhonePanelTest, RowsGetIdsPlacesAndGrowThePanel) {
  CUIPBChildPhonePanel& panel = Open();
  ASSERT_TRUE(AddThroughMenu(panel, kCmdMobile));
  ASSERT_TRUE(AddThroughMenu(panel, kCmdWork));
  const auto& rows = panel.Rows();
  EXPECT_EQ(rows[0]->kindButton->GetDlgCtrlID(), kFirstId);
  EXPECT_EQ(rows[0]->edit->GetDlgCtrlID(), kFirstId + 1);
  EXPECT_EQ(rows[0]->closeId, kFirstId + 2);
  EXPECT_EQ(rows[1]->kindButton->GetDlgCtrlID(), kFirstId + 3);
  EXPECT_EQ(Caption(*rows[0]), "Mobile");
  EXPECT_EQ(Caption(*rows[1]), "Work");
  EXPECT_EQ(Top(*rows[1]->edit), 68);
  // Two rows keep the panel's first height; the third makes it 131 and the
  // container gives its place that height.
  EXPECT_EQ(panel.CurrentHeight(), 100);
  ASSERT_TRUE(AddThroughMenu(panel, kCmdWorkFax));
  EXPECT_EQ(Top(*rows[2]->kindButton), 101);
  EXPECT_EQ(panel.CurrentHeight(), 131);
  const RECT place = editor_->Panels().PlaceOf(0);
  EXPECT_EQ(place.bottom - place.top, 131);
  EXPECT_EQ(editor_->Panels().PlaceOf(1).top, place.bottom + 25);

  // Removing the middle row moves the last one up; its ids stay.
  const int lastId = rows[2]->closeId;
  ASSERT_TRUE(vt::ClickButton(rows[1]->closeButton->GetSafeHwnd()));
  ASSERT_EQ(panel.Rows().size(), 2u);
  EXPECT_EQ(panel.Rows()[1]->closeId, lastId);
  EXPECT_EQ(Top(*panel.Rows()[1]->edit), 68);
  EXPECT_EQ(panel.NextId(), kFirstId + 9);
  EXPECT_FALSE(panel.RemoveRow(12345));
}

TEST_F(PhonePanelTest, TheLimitAndTheKindsFollowTheLocation) {
  CUIPBChildPhonePanel& panel = Open();
  // The PC: fifty rows ever added, removed ones counted.
  for (int i = 0; i < 50; ++i) panel.AddKindRow(kCmdHome, u"");
  panel.RemoveRow(panel.Rows()[0]->closeId);
  std::u16string told;
  ExpectNotice(&told);
  panel.SendMessage(WM_COMMAND, MAKEWPARAM(kIdPanelAdd, BN_CLICKED), 0);
  EXPECT_NE(U8(told).find("No more numbers can be added here."), std::string::npos) << U8(told);
  EXPECT_EQ(panel.Rows().size(), 49u);

  // A SIM without its capability: one mobile row, and only the mobile kind.
  Choose(editor::kRadioSim);
  EXPECT_EQ(panel.Rows().size(), 0u);  // a new contact on a SIM starts from its mobile
  ASSERT_TRUE(AddThroughMenu(panel, kCmdMobile));
  told.clear();
  ExpectNotice(&told);
  panel.SendMessage(WM_COMMAND, MAKEWPARAM(kIdPanelAdd, BN_CLICKED), 0);
  EXPECT_FALSE(told.empty());
  panel.RemoveRow(panel.Rows()[0]->closeId);
  ASSERT_TRUE(AddThroughMenu(panel, kCmdMobile));
  EXPECT_EQ(panel.Rows()[0]->kindButton->GetDlgCtrlID(), kFirstId + 3);  // fresh ids
  // The numbers' edits take 40 characters on the SIM.
  vt::TypeText(panel.Rows()[0]->edit->GetSafeHwnd(), std::u16string(45, u'1'));
  CString value;
  panel.Rows()[0]->edit->GetWindowText(value);
  EXPECT_EQ(value.GetLength(), 40);

  // A capable SIM: four rows of the four SIM kinds.
  editor_->m_bSimCapable = true;
  EXPECT_EQ(PhoneMenu(kSim, true), (std::vector<UINT>{kCmdMobile, kCmdHome, kCmdWork, kCmdWorkFax}));
  for (UINT k : {kCmdHome, kCmdWork, kCmdWorkFax}) ASSERT_TRUE(AddThroughMenu(panel, k));
  told.clear();
  ExpectNotice(&told);
  panel.SendMessage(WM_COMMAND, MAKEWPARAM(kIdPanelAdd, BN_CLICKED), 0);
  EXPECT_FALSE(told.empty());
  EXPECT_EQ(panel.Rows().size(), 4u);
}

TEST_F(PhonePanelTest, NumbersKeepOnlyNumberCharacters) {
  CUIPBChildPhonePanel& panel = Open();
  panel.AddKindRow(kCmdMobile, u"");
  CEdit& edit = *panel.Rows()[0]->edit;
  ASSERT_TRUE(vt::TypeText(edit.GetSafeHwnd(), u"12a34"));
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(Utf8(text), "1234");
  int start = -1, end = -1;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 4);
  // Pasted: every run of other characters goes.
  edit.SetWindowText(u"12ab34cd");
  panel.SendMessage(WM_COMMAND, MAKEWPARAM(edit.GetDlgCtrlID(), EN_CHANGE), reinterpret_cast<LPARAM>(edit.GetSafeHwnd()));
  edit.GetWindowText(text);
  EXPECT_EQ(Utf8(text), "1234");
}

// Rows to field nodes through the real card formats, and back to rows.
TEST_F(PhonePanelTest, RowsBecomeFieldNodesAndComeBack) {
  CUIPBChildPhonePanel& panel = Open();
  panel.AddKindRow(kCmdMobile, u"+4930123456");
  panel.AddKindRow(kCmdWork, u"0711 55");  // typed so by code: saved as it stands
  panel.AddKindRow(kCmdOther, u"0733");
  panel.AddKindRow(kCmdHome, u"");
  // A language change while the editor is open: the rows keep their kinds.
  program_.SetText(u"PB_LAB_NEW_WORKPHONE_STR", u"Mobile");
  OwnedEntry entry(kPhone);
  ASSERT_TRUE(panel.WriteFields(entry.get()));
  std::vector<std::string> names;
  StoredContact back;
  back.location = kPhone;
  for (const TC_PBK_FIELD* f = entry.get()->pFieldList; f; f = f->pNext) {
    names.push_back(f->pszName);
    const uint32_t id = cards::CardLibrary::Get().FieldId(f->pszName);
    back.fields.push_back({id, f->pszName, cards::CardLibrary::Get().Text(id, f)});
  }
  // In row order, so a contact opened again shows its rows as they were
  // typed; "other" goes back with the voice kind's type bits, which the
  // card formats name TEL;OTHER.
  EXPECT_EQ(names, (std::vector<std::string>{"TEL;CELL", "TEL;WORK", "TEL;OTHER"}));
  EXPECT_EQ(editor_->m_strSimMobile, "+4930123456");
  EXPECT_EQ(editor_->m_strSimWork, "0711 55");
  EXPECT_EQ(PhoneRowsOf(back, false),
            (std::vector<RowValue>{{kCmdMobile, u"+4930123456"}, {kCmdWork, u"0711 55"}, {kCmdOther, u"0733"}}));

  // Loaded into a fresh panel: the same kinds with their captions.
  panel.ClearRows();
  panel.LoadRows(back);
  ASSERT_EQ(panel.Rows().size(), 3u);
  EXPECT_EQ(Caption(*panel.Rows()[2]), "Other");
}

// A SIM number that does not fit stops the save with a notice; the nodes
// built so far go with the entry (the sanitizer sees any left behind).
TEST_F(PhonePanelTest, ASimCheckThatFailsLeavesNothingBehind) {
  CUIPBChildPhonePanel& panel = Open();
  panel.AddKindRow(kCmdMobile, u"0711");
  panel.AddKindRow(kCmdWork, CString(std::u16string(41, u'2')));
  struct Case {
    int location;
    const char* notice;
  };
  for (const Case c : {Case{kSim2, "at most 40 characters"}, Case{kSim, "at most 40 characters"}}) {
    OwnedEntry entry(c.location);
    std::u16string told;
    ExpectNotice(&told);
    EXPECT_FALSE(panel.WriteFields(entry.get()));
    EXPECT_NE(U8(told).find(c.notice), std::string::npos) << U8(told);
    EXPECT_NE(entry.get()->pFieldList, nullptr);  // the mobile's node, freed with the entry
  }
  // A SIM mobile holding other characters (put there by code).
  panel.ClearRows();
  panel.AddRow(u"Mobile", u"07x1", kCmdMobile);
  OwnedEntry entry(kSim);
  std::u16string told;
  ExpectNotice(&told);
  EXPECT_FALSE(panel.WriteFields(entry.get()));
  EXPECT_NE(U8(told).find("A phone number"), std::string::npos) << U8(told);
}

TEST_F(PhonePanelTest, ASimKeepsTheLastMobileOrThePrefilledNumber) {
  CUIPBChildPhonePanel& panel = Open();
  panel.AddKindRow(kCmdMobile, u"0711");
  panel.AddKindRow(kCmdWork, u"0722");
  panel.AddKindRow(kCmdMobile, u"0733");
  Choose(editor::kRadioSim);
  EXPECT_EQ(panel.Values(), (std::vector<RowValue>{{kCmdMobile, u"0733"}}));
  Choose(editor::kRadioPc);
  EXPECT_EQ(panel.Values().size(), 1u);
  editor_->DestroyWindow();

  // An editor for a call-log number keeps that number on the SIM.
  CUIPBMyNew* forNumber = CUIPBMyNew::OpenForNumber(window_.get(), u"+4930999");
  ASSERT_NE(forNumber, nullptr);
  CUIPBChildPhonePanel& p = forNumber->Panels().m_phone;
  p.AddKindRow(kCmdMobile, u"0711");
  vt::ClickButton(forNumber->m_radios[editor::kRadioSim].GetSafeHwnd());
  EXPECT_EQ(p.Values(), (std::vector<RowValue>{{kCmdMobile, u"+4930999"}}));
  forNumber->DestroyWindow();
}

TEST_F(PhonePanelTest, APictureWithThreeNumbers) {
  CUIPBChildPhonePanel& panel = Open();
  vt::TypeText(editor_->m_edName.GetSafeHwnd(), u"Ken");
  vt::TypeText(editor_->m_edLastName.GetSafeHwnd(), u"Ito");
  StoredContact ken = FakeDevice::Contact(
      kPhone, {{FIELD_ID_TEL_CELL, u"+819012345678"}, {FIELD_ID_TEL_WORK, u"+81355501234"},
               {FIELD_ID_TEL_FAX_WORK, u"+81355509999"}});
  panel.LoadRows(ken);
  ASSERT_EQ(panel.Rows().size(), 3u);
  EXPECT_EQ(Caption(*panel.Rows()[2]), "Work fax");
  EXPECT_GT(editor_->Panels().PlaceOf(1).top, 131);
  const std::string png = (velmar::test::BuildTestDir() / "contact-editor-numbers.png").string();
  EXPECT_TRUE(velmar::RenderWindowToPng(editor_->GetSafeHwnd(), png));
}
