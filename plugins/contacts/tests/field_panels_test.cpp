// The contact editor's e-mail, instant-messaging, postal and
// more-information panels: their rules as values, the panels in an editor
// over the real card formats, and a contact with all of them saved on the
// simulated phone and opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/protocol/RecordWire.h"
#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/core/module.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/window/testing.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/FieldPanels.h"
#include "plugins/contacts/PanelFields.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace contacts;
using namespace contacts::rows;
using namespace contacts::test;
namespace vt = velmar::testing;

namespace {

// Plain int copies of the location constants, so the case tables can hold a location in an int
// member and the calls that build contacts and entries stay short.
constexpr int kPc = MEC_LOCATION_PC, kPhone = MEC_LOCATION_PHONE, kSim = MEC_LOCATION_SIM, kSim2 = MEC_LOCATION_SIM2;

std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

// The fields of an entry in list order: property name and display text.
std::vector<std::pair<std::string, std::string>> FieldsOf(const TC_PBK_ENTRY& entry) {
  // The text comes from the card library, looked up by the id that belongs to the property name,
  // so it is the display form and not the node's raw data. Tests that need the raw value go
  // through pValue->pData themselves. An entry without fields gives an empty vector.
  std::vector<std::pair<std::string, std::string>> out;
  for (const TC_PBK_FIELD* f = entry.pFieldList; f; f = f->pNext) {
    out.emplace_back(f->pszName, U8(cards::CardLibrary::Get().Text(cards::CardLibrary::Get().FieldId(f->pszName), f)));
  }
  return out;
}

}  // namespace

// ------------------------------------------------------------ the rules

TEST(PanelRules, EmailAddresses) {
  struct Case {
    const char16_t* address;
    bool valid;
  };
  const Case cases[] = {
      // Accepted.
      {u"a@bc.de", true},
      {u"john+tag@example.com", true},
      {u"first_last@example.com", true},
      {u"a-b@example.com", true},
      {u"j.r.doe@example.com", true},
      {u"x@mail.server.example.com", true},
      {u"John.Doe@Example.COM", true},
      {u"a@-example.com", true},
      // Refused by the check from before and still refused.
      {u"annaexample.com", false},
      {u"@example.com", false},
      {u"anna@", false},
      {u".anna@example.com", false},
      {u"anna.@example.com", false},
      {u"an..na@example.com", false},
      {u"anna@examplecom", false},
      {u"anna@example..com", false},
      {u"anna@.example.com", false},
      {u"anna@example.c", false},
      {u"anna@example.c0m", false},
      {u"anna@ex_ample.com", false},
      {u"anna@ex@ample.com", false},
      {u"anna@example.com.", false},
      {u"ann\u00e9@example.com", false},
      {u"", false},
      // Refused before, valid addresses all the same: long last labels and
      // one-character labels.
      {u"anna@example.info", true},
      {u"anna@example.mobi", true},
      {u"a@x.org", true},
      {u"a@mail.x.org", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidEmailAddress(c.address), c.valid) << U8(c.address);
  // The panel's own static check must agree with the free function, shown here with an address
  // whose last label has four letters.
  EXPECT_TRUE(CUIPBChildEmailPanel::IsValidEmailAddress(u"anna@example.info"));
}

// MayAddRowOf gets no count of added rows. It gets the next free control id, from which the number
// of rows ever added follows, because each row takes three ids. The table states that count
// directly and the loop turns it into an id.
TEST(PanelRules, Limits) {
  // rowsAdded counts rows created since the panel was last cleared, rowsPresent those still
  // standing. The two differ once a row has been removed, and which one decides depends on the
  // location.
  struct Case {
    Panel panel;
    int location;
    bool capable;
    int rowsAdded, rowsPresent;
    bool may;
  };
  // Each panel numbers its row controls from its own first id, so the same row count means a
  // different id in each panel.
  auto first = [](Panel p) {
    return p == Panel::kEmail ? kEmailFirstId : p == Panel::kIm ? kImFirstId : p == Panel::kAddress ? kAddressFirstId
                                                                                                    : kMoreInfoFirstId;
  };
  // Limits off the SIM are 20 e-mail, 10 messaging, 10 postal and 7 more-information rows, counted
  // by rows added. On a SIM the e-mail panel counts rows present instead: five added with none
  // left may add, five added with one left may not.
  const Case cases[] = {
      {Panel::kEmail, kPc, false, 19, 19, true},
      {Panel::kEmail, kPhone, false, 20, 20, false},
      {Panel::kEmail, kPc, false, 20, 3, false},  // removed rows count until the panel is cleared
      {Panel::kEmail, kSim, true, 0, 0, true},
      {Panel::kEmail, kSim2, true, 5, 1, false},
      {Panel::kEmail, kSim, true, 5, 0, true},
      {Panel::kEmail, kSim, false, 0, 0, false},  // a card without e-mail takes none
      {Panel::kIm, kPc, false, 9, 9, true},
      {Panel::kIm, kPhone, false, 10, 2, false},
      {Panel::kIm, kSim, true, 0, 0, false},
      {Panel::kAddress, kPc, false, 9, 9, true},
      {Panel::kAddress, kPc, false, 10, 10, false},
      {Panel::kMoreInfo, kPc, false, 6, 6, true},
      {Panel::kMoreInfo, kPhone, false, 7, 5, false},
  };
  for (const Case& c : cases) {
    // For the e-mail case with 20 added and 3 present the id passed is kEmailFirstId + 60, and
    // that alone refuses the row although 17 have gone.
    EXPECT_EQ(MayAddRowOf(c.panel, c.location, c.capable, first(c.panel) + 3 * c.rowsAdded, c.rowsPresent), c.may)
        << static_cast<int>(c.panel) << " " << c.location << " " << c.rowsAdded << " " << c.rowsPresent;
  }
  // On either SIM the menu offers the mobile e-mail only, which matches the one kind that loading
  // a SIM contact turns into a row. The phone offers four kinds.
  EXPECT_EQ(MenuOf(Panel::kEmail, kSim2), std::vector<UINT>{kCmdMobileEmail});
  EXPECT_EQ(MenuOf(Panel::kEmail, kPhone).size(), 4u);
}

TEST(PanelRules, FiltersAndTexts) {
  // FilterAddress returns an optional: the corrected text if something had to go, no value if the
  // text may stay. The dereference here relies on the accented letter forcing a change.
  EXPECT_EQ(*FilterAddress(u"ann\u00e9@x.de"), u"ann@x.de");
  EXPECT_EQ(*FilterAddress(u"a b!c"), u"ab!c");  // the first run; the edit's next change takes "!"
  EXPECT_EQ(*FilterAddress(u"a b c"), u"abc");   // every occurrence of the run
  // No value tells the caller that the edit's text needs no rewriting. Dot, plus, hyphen and "@"
  // belong to the characters that stay.
  EXPECT_FALSE(FilterAddress(u"first.last+x@ex-ample.de").has_value());

  // Month and day are padded to two digits, so 7 March gives "0307" and the value has eight digits
  // for a four-digit year.
  EXPECT_EQ(BirthdayValue({1985, 3, 7}), "19850307");
  EXPECT_EQ(BirthdayValue({2001, 12, 24}), "20011224");
  // The style text is compared as a whole and without regard to case. A trailing space or a
  // two-digit year is enough to miss it and fall back to the year-first format, as the next line
  // shows.
  for (const char16_t* dayFirst : {u"DDMMYYYY", u"ddmmyyyy", u"DdMmYyYy"}) EXPECT_EQ(BirthdayFormat(dayFirst), u"dd-MM-yyyy");
  for (const char16_t* other : {u"YYYYMMDD", u"", u"DDMMYY", u"DDMMYYYY "}) EXPECT_EQ(BirthdayFormat(other), u"yyyy-MM-dd");

  // Postal parts: "/" typed, ";" stored.
  const auto saved = SaveAddressRows({{kCmdWorkAddress, u"a/b/c"}, {kCmdHomeAddress, u""}});
  // The home row is empty and is dropped, so only the work address is left to check at index 0.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].value, "a;b;c");
  EXPECT_STREQ(saved[0].property, "ADR;WORK");
  EXPECT_EQ(saved[0].cardKind, PBK_KIND_ADR);
  EXPECT_EQ(FieldRowsOf(FakeDevice::Contact(kPhone, {{FIELD_ID_ADR_WORK, u"a;b;c"}})).address,
            (std::vector<RowValue>{{kCmdWorkAddress, u"a/b/c"}}));
  // Empty messaging rows are not saved; Yahoo goes without the UTF-8 mark.
  const auto im = SaveImRows({{kCmdMsn, u""}, {kCmdYahoo, u"y1"}, {kCmdQq, u"12345"}});
  // The empty MSN row is gone, so index 0 is the Yahoo row and index 1 the QQ row.
  ASSERT_EQ(im.size(), 2u);
  EXPECT_EQ(im[0].typeBits, 0x10000000u);
  EXPECT_EQ(im[1].typeBits, 0x4020u);
}

// Name and unit are two rows in the editor but one ORG value on the card. Saving joins them as
// name ";" unit, and loading has to split them at the same place, or an edit of some other field
// would lose the unit.
TEST(PanelRules, AnOrganisationKeepsItsUnit) {
  struct Case {
    const char* what;
    std::vector<RowValue> rows;
    std::vector<std::string> orgs;
  };
  // Units are matched to organisations by their place among rows of their own kind, not by being
  // neighbours: the note between "Example" and "Sales" does not part them, and A, B, a, b become
  // "A;a" and "B;b". A unit without a name keeps the leading ";" so that it is not read back as a
  // name. A ";" inside a name is stored behind two backslash characters, which sets it apart from
  // the separator.
  const Case cases[] = {
      {"with its unit", {{kCmdOrganisation, u"Example"}, {kCmdNote, u"n"}, {kKindOrgUnit, u"Sales"}}, {"Example;Sales"}},
      {"alone", {{kCmdOrganisation, u"Example"}}, {"Example"}},
      {"a unit alone", {{kKindOrgUnit, u"Sales"}}, {";Sales"}},
      {"two of each", {{kCmdOrganisation, u"A"}, {kCmdOrganisation, u"B"}, {kKindOrgUnit, u"a"}, {kKindOrgUnit, u"b"}},
       {"A;a", "B;b"}},
      {"a ; inside a part", {{kCmdOrganisation, u"A;B"}, {kKindOrgUnit, u"C"}}, {"A\\\\;B;C"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> orgs;
    // Other rows, such as the note in the first case, give fields too, so only ORG ones are
    // gathered. The property is wrapped in a std::string to compare its text and not its pointer.
    for (const FieldOut& f : SaveMoreInfoRows(c.rows))
      if (std::string(f.property) == "ORG") orgs.push_back(f.value);
    EXPECT_EQ(orgs, c.orgs) << c.what;
  }
  // Back: the card formats give name ";" unit.
  EXPECT_EQ(FieldRowsOf(FakeDevice::Contact(kPhone, {{FIELD_ID_ORG, u"A\\\\;B;C"}})).moreInfo,
            (std::vector<RowValue>{{kCmdOrganisation, u"A;B"}, {kKindOrgUnit, u"C"}}));
  // A separator with nothing behind it makes no unit row, so an organisation that never had a unit
  // does not gain an empty one on opening.
  EXPECT_EQ(FieldRowsOf(FakeDevice::Contact(kPhone, {{FIELD_ID_ORG, u"Example;"}})).moreInfo,
            (std::vector<RowValue>{{kCmdOrganisation, u"Example"}}));
}

// The sample mixes fields that have a row with ones that have none. The empty internet e-mail and
// the work URL must leave no trace, while a plain ADR without a type becomes a home address beside
// the real one.
TEST(PanelRules, StoredFieldsToRows) {
  const StoredContact pc = FakeDevice::Contact(
      kPc, {{FIELD_ID_EMAIL_WORK, u"w@ex.de"}, {FIELD_ID_EMAIL_CELL, u"m@ex.de"}, {FIELD_ID_IM_MSN, u"msn1"},
            {FIELD_ID_IM_JABBER, u"j@ex.de"}, {FIELD_ID_ADR, u"D;;Berlin"}, {FIELD_ID_ADR_HOME, u"x"},
            {FIELD_ID_NOTE, u"note"}, {FIELD_ID_NICKNAME, u"nick"}, {FIELD_ID_URL, u"http://ex.de"},
            {FIELD_ID_URL_WORK, u"http://work"}, {FIELD_ID_BDAY, u"1985/03/07"}, {FIELD_ID_EMAIL_INTERNET, u""}});
  const LoadedRows rows = FieldRowsOf(pc);
  EXPECT_EQ(rows.email, (std::vector<RowValue>{{kCmdWorkEmail, u"w@ex.de"}, {kCmdMobileEmail, u"m@ex.de"}}));
  EXPECT_EQ(rows.im, (std::vector<RowValue>{{kCmdMsn, u"msn1"}, {kCmdJabber, u"j@ex.de"}}));
  // Loading turns ";" back into "/", the reverse of saving, and keeps empty parts: "D;;Berlin"
  // becomes "D//Berlin". Dropping the empty part would move Berlin one place forward.
  EXPECT_EQ(rows.address, (std::vector<RowValue>{{kCmdHomeAddress, u"D//Berlin"}, {kCmdHomeAddress, u"x"}}));
  EXPECT_EQ(rows.moreInfo,
            (std::vector<RowValue>{{kCmdNote, u"note"}, {kCmdNickname, u"nick"}, {kCmdWebAddress, u"http://ex.de"}}));
  // The birthday is read here from the form with slashes, while saving writes eight digits without
  // them. It is kept beside the rows and not as one of them.
  EXPECT_EQ(rows.birthday, (editor::Date{1985, 3, 7}));
  // A SIM contact shows its mobile e-mail only.
  const StoredContact sim =
      FakeDevice::Contact(kSim, {{FIELD_ID_EMAIL_HOME, u"h@ex.de"}, {FIELD_ID_EMAIL_CELL, u"m@ex.de"}});
  EXPECT_EQ(FieldRowsOf(sim).email, (std::vector<RowValue>{{kCmdMobileEmail, u"m@ex.de"}}));
  // Month 13 and day 40 are no date, so the birthday has no value, as it would for a contact
  // without one.
  EXPECT_FALSE(FieldRowsOf(FakeDevice::Contact(kPc, {{FIELD_ID_BDAY, u"1985/13/40"}})).birthday.has_value());
}

// ------------------------------------------------------------ the panels

class FieldPanelsTest : public ::testing::Test {
 protected:
  // The skin program and the fake device are members and exist before this runs. Only the hidden
  // pane window, which the editor takes as its parent, has to be built here.
  void SetUp() override {
    // The library this process already runs: a second copy would be a second set of its tables.
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
    window_ = std::make_unique<CContactsPaneDlg>();
    ASSERT_TRUE(window_->CreateHidden());
    // Sets the link state by hand, since no real connection is made, before tests choose the phone
    // or a SIM as location.
    window_->m_nLinkState = kLinkUp;
  }
  // Queued answers go first, so that none is left over for a dialog of the next test. The editor
  // is destroyed before its parent window releases its tree data. The handle is checked because a
  // test may have destroyed the editor's window itself.
  void TearDown() override {
    vt::ClearAnswers();
    if (editor_ && editor_->GetSafeHwnd()) editor_->DestroyWindow();
    editor_.reset();
    window_->ReleaseTreeData();
  }
  // Replaces the editor held by the fixture, so a reference from an earlier call is dead after the
  // next one. Without a contact the editor starts a new one; with a contact it is told that it
  // edits an existing one.
  CUIPBMyNew& Open(ContactRef contact = nullptr) {
    editor_ = std::make_unique<CUIPBMyNew>(window_.get());
    editor_->SetContext(contact, contact != nullptr);
    EXPECT_TRUE(editor_->Create(kTemplateEditor, window_.get()));
    // Fixes "today" at 14 December 2026 before the window is shown. The birthday tests compare the
    // picker with this day, and the real clock would make them fail on other days.
    editor_->Panels().m_moreInfo.SetClock([] {
      SYSTEMTIME st{};
      st.wYear = 2026, st.wMonth = 12, st.wDay = 14;
      return st;
    });
    editor_->ShowWindow(SW_SHOWNORMAL);
    return *editor_;
  }
  // Clicks the radio button instead of setting a member, so the editor's own handling of a
  // location change runs, with its clearing and disabling of panels.
  void Choose(int radio) { vt::ClickButton(editor_->m_radios[radio].GetSafeHwnd()); }
  // Clicks the panel's add button: the kinds menu answers `command`, or a
  // notice comes (its text kept in `told`).
  bool Add(CPbKindPanel& panel, int addId, UINT command, std::u16string* told = nullptr) {
    // The answer has to be queued before the click: the menu or notice is modal and would
    // otherwise hold up the SendMessage below with nobody to close it.
    if (told) {
      Notice(told);
    } else {
      vt::Answer menu;
      menu.kind = vt::ModalKind::Menu;
      menu.result = static_cast<int>(command);
      vt::AnswerNext(menu);
    }
    // Taken before the click, as success with a menu means exactly one row more than this.
    const size_t before = panel.Rows().size();
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(addId, BN_CLICKED), 0);
    // True here means only that a notice with some text came. It says nothing of the rows, so
    // callers that care about the row count check it themselves. The text must be empty
    // beforehand, or an old notice would pass for a new one.
    if (told) return !told->empty();
    return vt::WaitUntil([&] { return panel.Rows().size() == before + 1; }, 3000);
  }
  // Queues one answer for one box. The text of its controls is appended to `told`, so a caller
  // that reuses the string clears it first, and the string has to live until the box has come. The
  // close is posted and not sent, so the box goes only after its controls have been read.
  void Notice(std::u16string* told) {
    vt::Answer notice;
    notice.threadId = GetCurrentThreadId();
    notice.drive = [told](HWND box) {
      for (const auto& c : vt::ReadControls(box)) *told += c.text + u"\n";
      PostMessageW(box, WM_CLOSE, 0, 0);
    };
    vt::AnswerNext(notice);
  }
  // Reads the edit control itself, so it shows what the user would see after filtering.
  static std::u16string Value(const CPbRowPanel::Row& row) {
    CString s;
    row.edit->GetWindowText(s);
    return s.str();
  }
  // Asks the picker directly and ignores the check box, which lets tests see the date behind an
  // unchecked birthday.
  static editor::Date PickerDate(CUIPBChildMoreinfoPanel& p) {
    SYSTEMTIME st{};
    p.m_dtpBirthday.GetTime(&st);
    return {st.wYear, st.wMonth, st.wDay};
  }
  // Members are destroyed from the last to the first: editor, window, device, program. The editor
  // holds a pointer to the window, so this order matters.
  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<CContactsPaneDlg> window_;
  std::unique_ptr<CUIPBMyNew> editor_;
};

// The second of three e-mail rows is invalid: the first row's node is in
// the entry, the third is not looked at, and the save stops with the
// editor open.
TEST_F(FieldPanelsTest, AnInvalidAddressStopsTheSave) {
  CUIPBMyNew& e = Open();
  CUIPBChildEmailPanel& panel = e.Panels().m_email;
  panel.AddKindRow(kCmdHomeEmail, u"anna@example.info");
  panel.AddKindRow(kCmdWorkEmail, u"anna@example");
  panel.AddKindRow(kCmdMobileEmail, u"a@x.org");
  {
    // A separate entry for calling the panel alone. The editor's own save below must not depend on
    // what this call left behind.
    OwnedEntry entry(kPc);
    std::u16string told;
    Notice(&told);
    // The rows are written in order. The first one's node is added, the second fails the check
    // because "example" has no dot after it, and the method returns false at once without taking
    // the first node out again.
    EXPECT_FALSE(panel.WriteFields(entry.get()));
    EXPECT_NE(U8(told).find("An e-mail address is not valid."), std::string::npos) << U8(told);
    EXPECT_NE(U8(told).find("Warning"), std::string::npos) << U8(told);
    EXPECT_EQ(FieldsOf(*entry.get()), (std::vector<std::pair<std::string, std::string>>{{"EMAIL;HOME", "anna@example.info"}}));
    EXPECT_EQ(e.m_strSimEmail, "");  // the mobile e-mail after it was not taken
  }
  // The editor's save: nothing stored, the editor open with the rows.
  e.m_edName.SetWindowText(u"Anna");
  std::u16string told;
  // Each queued answer serves one box, so the second warning needs its own.
  Notice(&told);
  EXPECT_EQ(e.Save(), CUIPBMyNew::SaveOutcome::Stopped);
  EXPECT_FALSE(told.empty());
  // The check comes before the store is touched: the fake device has logged nothing.
  EXPECT_TRUE(device_.log.empty());
  EXPECT_TRUE(IsWindowVisible(e.GetSafeHwnd()));
  EXPECT_EQ(panel.Rows().size(), 3u);
}

// Drives through the real buttons what the Limits test checks as a rule, above all that removing a
// row does not give its place back until the panel is cleared.
TEST_F(FieldPanelsTest, TheAddButtonsKeepToTheLimits) {
  CUIPBMyNew& e = Open();
  {
    CUIPBChildEmailPanel& mail = e.Panels().m_email;
    for (int i = 0; i < 19; ++i) mail.AddKindRow(kCmdHomeEmail, u"");
    // Leaves 18 rows present but 19 added. The next Add is the twentieth and still allowed; the
    // one after it is refused with only 19 rows standing, which is why 19 is expected below.
    mail.RemoveRow(mail.Rows()[0]->closeId);
    ASSERT_TRUE(Add(mail, kIdEmailAdd, kCmdWorkEmail));  // the twentieth
    std::u16string told;
    ASSERT_TRUE(Add(mail, kIdEmailAdd, 0, &told));
    EXPECT_NE(U8(told).find("No more"), std::string::npos) << U8(told);
    EXPECT_EQ(mail.Rows().size(), 19u);

    CUIPBChildIMPanel& im = e.Panels().m_im;
    for (int i = 0; i < 9; ++i) im.AddKindRow(kCmdQq, u"");
    ASSERT_TRUE(Add(im, kIdImAdd, kCmdSkype));
    told.clear();
    ASSERT_TRUE(Add(im, kIdImAdd, 0, &told));
    EXPECT_EQ(im.Rows().size(), 10u);

    // A postal row chosen from the menu comes after its notice.
    CUIPBChildPostaddrPanel& post = e.Panels().m_address;
    told.clear();
    Notice(&told);
    ASSERT_TRUE(Add(post, kIdAddressAdd, kCmdWorkAddress));
    EXPECT_NE(U8(told).find("separated by \"/\""), std::string::npos) << U8(told);

    CUIPBChildMoreinfoPanel& more = e.Panels().m_moreInfo;
    for (int i = 0; i < 7; ++i) more.AddKindRow(kCmdNote, u"");
    // Seven were added and six remain. The button still refuses, as the seven count and not the
    // six.
    more.RemoveRow(more.Rows()[3]->closeId);
    told.clear();
    ASSERT_TRUE(Add(more, kIdMoreInfoAdd, 0, &told));
    EXPECT_EQ(more.Rows().size(), 6u);
    // Rows stand below the birthday; the second one grows the panel.
    more.ClearRows();
    more.AddKindRow(kCmdNote, u"");
    // One row fits into the height of 100. The second adds 28, which gives the 128 below.
    EXPECT_EQ(more.CurrentHeight(), 100);
    more.AddKindRow(kCmdNickname, u"");
    CRect r;
    more.Rows()[1]->edit->GetWindowRect(&r);
    // GetWindowRect gives screen coordinates; the expected top is measured from the panel's own
    // corner.
    more.ScreenToClient(&r);
    EXPECT_EQ(r.top, 98);
    EXPECT_EQ(more.CurrentHeight(), 128);
  }

  // A new contact on a SIM: the e-mail starts afresh, one row on a card
  // that keeps an address, none on one that does not; the other panels
  // take none.
  editor_->m_bSimCapable = true;
  // The editor sees the capable flag when the location changes, so the flag is set before this
  // click.
  Choose(editor::kRadioSim);
  CUIPBChildEmailPanel& mail = e.Panels().m_email;
  EXPECT_EQ(mail.Rows().size(), 0u);
  EXPECT_TRUE(mail.m_btAdd.IsWindowEnabled());
  EXPECT_EQ(e.Panels().m_im.Rows().size(), 0u);
  EXPECT_FALSE(e.Panels().m_im.m_btAdd.IsWindowEnabled());
  EXPECT_FALSE(e.Panels().m_address.m_btAdd.IsWindowEnabled());
  ASSERT_TRUE(Add(mail, kIdEmailAdd, kCmdMobileEmail));
  std::u16string told;
  ASSERT_TRUE(Add(mail, kIdEmailAdd, 0, &told));
  // On a SIM the rows present count, so after this removal the panel takes a new row. On the PC or
  // phone the same removal would free nothing.
  mail.RemoveRow(mail.Rows()[0]->closeId);
  ASSERT_TRUE(Add(mail, kIdEmailAdd, kCmdMobileEmail));
  editor_->m_bSimCapable = false;
  // The SIM is already the chosen location, so the test goes to the PC and back for the changed
  // flag to take effect.
  Choose(editor::kRadioPc);
  Choose(editor::kRadioSim);
  EXPECT_FALSE(mail.m_btAdd.IsWindowEnabled());
  EXPECT_EQ(mail.Rows().size(), 0u);
}

TEST_F(FieldPanelsTest, AddressesKeepOnlyAddressCharacters) {
  CUIPBMyNew& e = Open();
  CUIPBChildEmailPanel& mail = e.Panels().m_email;
  mail.AddKindRow(kCmdHomeEmail, u"");
  // Typed one character after another, so the filter meets the accented letter and the space in
  // separate changes and takes each out as it comes.
  ASSERT_TRUE(vt::TypeText(mail.Rows()[0]->edit->GetSafeHwnd(), u"ann\u00e9 a@x.de"));
  EXPECT_EQ(Value(*mail.Rows()[0]), u"anna@x.de");
  // Pasted into a messaging row: only the letters stay.
  CUIPBChildIMPanel& im = e.Panels().m_im;
  im.AddKindRow(kCmdMsn, u"");
  CEdit& edit = *im.Rows()[0]->edit;
  edit.SetWindowText(u"ab c!d");
  // Delivers the change notice in the form the panel expects, with the control's id and EN_CHANGE
  // in wParam and the edit's handle in lParam. One filter pass takes one run only: "ab c!d"
  // becomes "abc!d", and it takes another change to reach "abcd".
  im.SendMessage(WM_COMMAND, MAKEWPARAM(edit.GetDlgCtrlID(), EN_CHANGE), reinterpret_cast<LPARAM>(edit.GetSafeHwnd()));
  EXPECT_EQ(Value(*im.Rows()[0]), u"abcd");
  // Postal and more-information values stay as typed.
  e.Panels().m_address.CPbKindPanel::AddKindRow(kCmdHomeAddress, u"");
  ASSERT_TRUE(vt::TypeText(e.Panels().m_address.Rows()[0]->edit->GetSafeHwnd(), u"Straße 1/Köln"));
  EXPECT_EQ(Value(*e.Panels().m_address.Rows()[0]), u"Straße 1/Köln");
}

// A postal value in "/" parts goes as ";" parts; a long Chinese one goes
// whole, and what the store keeps of it is cut at a character boundary.
TEST_F(FieldPanelsTest, PostalValuesGoWhole) {
  CUIPBMyNew& e = Open();
  CUIPBChildPostaddrPanel& post = e.Panels().m_address;
  // LoadRows adds to the rows already there, so the second call below leaves this row at index 0
  // and the entry ends up with two fields.
  post.LoadRows({{kCmdWorkAddress, u"DE/BY/M\u00fcnchen/Hauptstr. 1//80331/"}});
  const std::u16string chinese(1000, u'\u4e2d');  // 3,000 bytes in UTF-8
  post.LoadRows({{kCmdHomeAddress, chinese}});
  EXPECT_EQ(Value(*post.Rows()[0]), u"DE/BY/M\u00fcnchen/Hauptstr. 1//80331/");
  OwnedEntry entry(kPhone);
  post.WriteFields(entry.get());
  const auto fields = FieldsOf(*entry.get());
  ASSERT_EQ(fields.size(), 2u);
  // In the rows' order.
  EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"ADR;WORK", "DE;BY;M\xc3\xbc" "nchen;Hauptstr. 1;;80331;"}));
  // The node holds the whole value; the store's text is cut to whole characters.
  ASSERT_NE(entry.get()->pFieldList->pNext, nullptr);
  // A postal node's data is itself a field whose own value holds the text, hence the two steps
  // through pData. The typed value has no "/", so it is taken as the street.
  const TC_PBK_FIELD* street = static_cast<const TC_PBK_FIELD*>(entry.get()->pFieldList->pNext->pValue->pData);
  ASSERT_NE(street, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(street->pValue->pData)), U8(chinese));
  const std::string shown = fields[1].second;
  // The display form has seven parts and so six ";". More than 6 bytes means some street text is
  // there; fewer than 3,006 means that it was cut.
  EXPECT_GT(shown.size(), 6u);
  EXPECT_LT(shown.size(), U8(chinese).size() + 6);
  // Cutting through the three bytes of a character would leave broken UTF-8, which the conversion
  // turns into U+FFFD.
  EXPECT_EQ(velmar::Utf8ToUtf16(shown).find(u'\ufffd'), std::u16string::npos);
  EXPECT_EQ(shown.find(U8(std::u16string(1, u'\u4e2d'))), 3u);  // ";;;" then whole characters
}

// Follows the box, the picker and the written field through the location changes: a checked date
// stays between PC and phone, an unchecked one falls back to today, and a SIM takes neither.
TEST_F(FieldPanelsTest, TheBirthdayBox) {
  // Day first for "ddmmyyyy" in any case: the picker's first field is the day.
  program_.SetText(u"UI_DATE_STYLE", u"ddmmyyyy");
  CUIPBMyNew& e = Open();
  CUIPBChildMoreinfoPanel& more = e.Panels().m_moreInfo;
  EXPECT_FALSE(more.BirthdayChecked());
  EXPECT_FALSE(more.m_dtpBirthday.IsWindowEnabled());
  EXPECT_EQ(PickerDate(more), (editor::Date{2026, 12, 14}));  // today, from the test's clock
  vt::ClickButton(more.m_chkBirthday.GetSafeHwnd());
  EXPECT_TRUE(more.m_dtpBirthday.IsWindowEnabled());
  // Home goes to the picker's first field and Up raises that field by one. The 14th becoming the
  // 15th therefore proves that the day stands first. The year-first test below sends the same keys
  // and gets 2027.
  more.m_dtpBirthday.SendMessage(WM_KEYDOWN, VK_HOME, 0);
  more.m_dtpBirthday.SendMessage(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(more.Birthday(), (editor::Date{2026, 12, 15}));

  // Checked with 7 March 1985: written as eight digits with the birthday kind.
  SYSTEMTIME st{};
  st.wYear = 1985, st.wMonth = 3, st.wDay = 7;
  ASSERT_TRUE(vt::SetDateAsUser(more.m_dtpBirthday.GetSafeHwnd(), st));
  EXPECT_EQ(more.Birthday(), (editor::Date{1985, 3, 7}));
  {
    OwnedEntry entry(kPc);
    EXPECT_TRUE(more.WriteFields(entry.get()));
    ASSERT_NE(entry.get()->pFieldList, nullptr);
    EXPECT_STREQ(entry.get()->pFieldList->pszName, "BDAY");
    // A plain field has its text directly in pData, unlike a postal one. Month and day carry their
    // leading zeros.
    EXPECT_STREQ(static_cast<const char*>(entry.get()->pFieldList->pValue->pData), "19850307");
  }
  // Another location keeps a checked date.
  Choose(editor::kRadioPhone);
  EXPECT_EQ(PickerDate(more), (editor::Date{1985, 3, 7}));
  // Unchecked, a change of location puts today back.
  vt::ClickButton(more.m_chkBirthday.GetSafeHwnd());
  // Unchecking only disables the picker; the location change that follows is what resets the date.
  EXPECT_FALSE(more.m_dtpBirthday.IsWindowEnabled());
  Choose(editor::kRadioPc);
  EXPECT_EQ(PickerDate(more), (editor::Date{2026, 12, 14}));
  vt::ClickButton(more.m_chkBirthday.GetSafeHwnd());
  // Checking the box again does not bring 1985 back: the reset replaced the date and did not
  // merely hide it.
  EXPECT_EQ(PickerDate(more), (editor::Date{2026, 12, 14}));

  // On a SIM: unchecked and disabled, no rows, no birthday written.
  more.AddKindRow(kCmdNickname, u"Nick");
  window_->m_nLinkState = kLinkUp;
  Choose(editor::kRadioSim);
  EXPECT_FALSE(more.BirthdayChecked());
  EXPECT_FALSE(more.m_chkBirthday.IsWindowEnabled());
  EXPECT_FALSE(more.m_dtpBirthday.IsWindowEnabled());
  EXPECT_FALSE(more.m_btAdd.IsWindowEnabled());
  EXPECT_EQ(more.Rows().size(), 0u);
  {
    OwnedEntry entry(kSim);
    // Having nothing to write counts as success, so a contact on the SIM can be saved with this
    // panel empty.
    EXPECT_TRUE(more.WriteFields(entry.get()));
    EXPECT_EQ(entry.get()->pFieldList, nullptr);
  }
  // Back on the PC: the box and the add button again, the box unchecked.
  Choose(editor::kRadioPc);
  EXPECT_TRUE(more.m_chkBirthday.IsWindowEnabled());
  EXPECT_TRUE(more.m_btAdd.IsWindowEnabled());
  EXPECT_FALSE(more.BirthdayChecked());
  EXPECT_FALSE(more.m_dtpBirthday.IsWindowEnabled());
}

TEST_F(FieldPanelsTest, AnyOtherDateStyleShowsTheYearFirst) {
  program_.SetText(u"UI_DATE_STYLE", u"");
  CUIPBChildMoreinfoPanel& more = Open().Panels().m_moreInfo;
  vt::ClickButton(more.m_chkBirthday.GetSafeHwnd());
  more.m_dtpBirthday.SendMessage(WM_KEYDOWN, VK_HOME, 0);
  more.m_dtpBirthday.SendMessage(WM_KEYDOWN, VK_UP, 0);
  // Only the year has moved, so the first field is the year for an empty style text.
  EXPECT_EQ(more.Birthday(), (editor::Date{2027, 12, 14}));
}

// Every panel's rows saved, written to a vCard file and read back by the
// card formats, and opened in the editor again: the same rows.
TEST_F(FieldPanelsTest, RowsGoThroughTheCardFormatsAndComeBack) {
  CUIPBMyNew& e = Open();
  e.m_edName.SetWindowText(u"Anna");
  e.m_edLastName.SetWindowText(u"Berg");
  const std::vector<RowValue> mails = {{kCmdHomeEmail, u"anna@example.info"}, {kCmdWorkEmail, u"a@x.org"},
                                       {kCmdInternetEmail, u"anna.berg@net.de"}, {kCmdMobileEmail, u"m@ex.de"}};
  std::vector<RowValue> ims;
  // Builds one row for each command id from kCmdSkype to kCmdYahoo and so relies on these ids
  // being consecutive. The last digit of the id goes into the value, which shows up rows that got
  // mixed.
  for (UINT k = kCmdSkype; k <= kCmdYahoo; ++k) ims.push_back({k, u"id" + std::u16string(1, char16_t(u'0' + k % 10))});
  // Written with all six separators, empty parts included, because loading gives the seven parts
  // back in full. A shorter value would return with extra "/" and not compare equal.
  const std::vector<RowValue> posts = {{kCmdHomeAddress, u"DE//Berlin/Unter den Linden 1//10117/"},
                                       {kCmdWorkAddress, u"CN/\u5317\u4eac/\u5317\u4eac/Road 1///"}};
  const std::vector<RowValue> more = {{kCmdOrganisation, u"Example AG"}, {kKindOrgUnit, u"Export"},
                                      {kCmdNote, u"two\r\nlines"}, {kCmdNickname, u"Anni"},
                                      {kCmdWebAddress, u"http://example.info/anna"}};
  e.Panels().m_email.LoadRows(mails);
  e.Panels().m_im.LoadRows(ims);
  e.Panels().m_address.LoadRows(posts);
  e.Panels().m_moreInfo.LoadRows(more);
  e.Panels().m_moreInfo.SetBirthday({1985, 3, 7});
  ASSERT_EQ(e.Save(), CUIPBMyNew::SaveOutcome::Saved);
  ASSERT_EQ(device_.contacts[kPc].size(), 1u);
  vt::PumpFor(50);  // the window takes the posted entry
  // Stored in the order shown, so opened again it shows them so.
  const LoadedRows stored = FieldRowsOf(device_.contacts[kPc][0]);
  EXPECT_EQ(stored.email, mails);
  EXPECT_EQ(stored.im, ims);
  EXPECT_EQ(stored.address, posts);
  EXPECT_EQ(stored.moreInfo, more);

  // Through a vCard file and back.
  HMODULE cards = LoadLibraryW(u"CardFormats.dll");
  ASSERT_NE(cards, nullptr);
  // The functions are fetched by ordinal, which MAKEINTRESOURCEA packs into the name argument.
  // GetProcAddress knows nothing of their signature, so the cast has to match it exactly.
  auto encode = reinterpret_cast<PFN_EncodeContactToVcardFile>(
      GetProcAddress(cards, MAKEINTRESOURCEA(CARDFORMATS_ORDINAL_ENCODE_CONTACT)));
  auto decode = reinterpret_cast<PFN_DecodeContactFromVcardFile>(
      GetProcAddress(cards, MAKEINTRESOURCEA(CARDFORMATS_ORDINAL_DECODE_CONTACT)));
  ASSERT_TRUE(encode && decode);
  OwnedEntry written(kPc);
  written.get()->pFieldList = CopyNodes(device_.contacts[kPc][0], nullptr);
  const std::string file = program_.File("anna.vcf");
  ASSERT_EQ(encode(written.get(), file.c_str()), 0);
  OwnedEntry read(kPc);
  ASSERT_EQ(decode(file.c_str(), read.get()), 0);
  // The location decides which fields become rows, as a SIM contact shows its mobile e-mail only,
  // so it is set before the entry is turned into a stored contact.
  read.get()->eLocation = MEC_LOCATION_PC;
  auto back = std::make_shared<const StoredContact>(StoredFromEntry(*read.get()));
  const LoadedRows rows = FieldRowsOf(*back);
  // The card may give the fields in another order, so both sides are sorted by kind. Within each
  // list no kind appears twice, so the result is unambiguous although std::sort is not stable. The
  // list is taken by value and the expected one keeps its order.
  auto sorted = [](std::vector<RowValue> v) {
    std::sort(v.begin(), v.end(), [](const RowValue& a, const RowValue& b) { return a.kind < b.kind; });
    return v;
  };
  EXPECT_EQ(sorted(rows.email), sorted(mails));
  EXPECT_EQ(sorted(rows.im), sorted(ims));
  EXPECT_EQ(sorted(rows.address), sorted(posts));
  EXPECT_EQ(sorted(rows.moreInfo), sorted(more));
  EXPECT_EQ(rows.birthday, (editor::Date{1985, 3, 7}));
  FreeLibrary(cards);

  // Opened in the editor: every row with its caption, the birthday checked.
  e.DestroyWindow();
  // This replaces the fixture's editor, so `e` must not be used from here on.
  CUIPBMyNew& again = Open(back);
  auto values = [](CPbRowPanel& p) { return p.Values(); };
  EXPECT_EQ(sorted(values(again.Panels().m_email)), sorted(mails));
  EXPECT_EQ(sorted(values(again.Panels().m_moreInfo)), sorted(more));
  EXPECT_EQ(again.Panels().m_address.Rows().size(), 2u);
  EXPECT_TRUE(again.Panels().m_moreInfo.BirthdayChecked());
  EXPECT_EQ(PickerDate(again.Panels().m_moreInfo), (editor::Date{1985, 3, 7}));
  // The unit's row keeps its caption wherever the card put it.
  CString unit;
  // Finds the unit by its value, because its position after the round trip is not fixed. If no row
  // matched, the caption would stay empty and the check below would fail.
  for (const auto& row : again.Panels().m_moreInfo.Rows())
    if (Value(*row) == u"Export") row->kindButton->GetWindowText(unit);
  EXPECT_EQ(Utf8(unit), "Department");
}

// ------------------------------------------------------ with the phone

namespace {

// Returns the raw text of the first contact card in the phone's own memory that contains `part`,
// or an empty string if there is none. The test uses the empty answer too, to show that a card is
// gone.
std::string PhoneCard(phonesim::PhoneSim& phone, const std::string& part) {
  for (const auto& r : phone.Records().Records(recwire::kContacts, recwire::kMemoryPhone))
    if (r.data.find(part) != std::string::npos) return r.data;
  return {};
}

}  // namespace

// The same path as above, but with the simulated phone as the store: the card is checked on the
// phone's side, then in the contact list, then in a reopened editor, and last after an edit.
TEST(FieldPanelsWithThePhone, AContactWithEveryPanelIsSavedListedAndOpenedAgain) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForThePhone(link);
  {
    CContactsPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    // An ASSERT inside a helper only leaves the helper. This wrapper makes the test stop as well.
    ASSERT_NO_FATAL_FAILURE(OpenThePhoneStore(dlg, link));
    // Compares the whole name field, family name first and with its empty parts, as in
    // "Ito;Ken;;;". The pane's cache is read at each call, so a contact fetched after the refresh
    // is the new one. Gives null if nobody matches.
    auto find = [&](const std::u16string& n) -> ContactRef {
      for (const ContactRef& c : *dlg.CacheOf(MEC_LOCATION_PHONE))
        for (const ContactField& f : c->fields)
          if (f.id == FIELD_ID_N && f.text == n) return c;
      return nullptr;
    };
    auto open = [&](ContactRef contact) {
      auto e = std::make_unique<CUIPBMyNew>(&dlg);
      e->SetContext(contact, contact != nullptr);
      EXPECT_TRUE(e->Create(kTemplateEditor, &dlg));
      e->ShowWindow(SW_SHOWNORMAL);
      // Only a new contact needs a location chosen; an existing one brings its own.
      if (!contact) vt::ClickButton(e->m_radios[editor::kRadioPhone].GetSafeHwnd());
      return e;
    };
    // The fixture's fuller contact: its organisation with its unit.
    {
      ContactRef ken = find(u"Ito;Ken;;;");
      ASSERT_TRUE(ken);
      auto e = open(ken);
      EXPECT_EQ(e->Panels().m_moreInfo.Values(),
                (std::vector<RowValue>{{kCmdOrganisation, u"Example Trading"}, {kKindOrgUnit, u"Export"}}));
      EXPECT_EQ(e->Panels().m_email.Values().size(), 2u);
      EXPECT_EQ(e->Panels().m_address.Values(),
                (std::vector<RowValue>{{kCmdHomeAddress, u"Japan//Tokyo/1-2-3 Dogenzaka//150-0043/"}}));
    }
    {
      auto e = open(nullptr);
      e->m_edName.SetWindowText(u"Anna");
      e->m_edLastName.SetWindowText(u"Berg");
      e->Panels().m_phone.PrefillMobile(u"+4917011");
      e->Panels().m_phone.AddKindRow(kCmdHome, u"0305551");
      e->Panels().m_phone.AddKindRow(kCmdPager, u"0305552");
      e->Panels().m_email.LoadRows({{kCmdHomeEmail, u"anna@example.info"}, {kCmdWorkEmail, u"a.berg@work.example"}});
      e->Panels().m_im.LoadRows({{kCmdMsn, u"anna.msn"}});
      e->Panels().m_address.LoadRows({{kCmdHomeAddress, u"DE//Berlin/Linden 1//10117/"}});
      e->Panels().m_moreInfo.LoadRows({{kCmdOrganisation, u"Example AG"}, {kKindOrgUnit, u"Export"}});
      e->Panels().m_moreInfo.SetBirthday({1985, 3, 7});
      EXPECT_EQ(e->Save(), CUIPBMyNew::SaveOutcome::Saved);
      vt::PumpFor(100);
    }
    const std::string card = PhoneCard(link.Phone(), "Berg;Anna");
    // The card orders the address differently from the editor. "DE//Berlin/Linden 1//10117/" puts
    // the country first, while the card has street, town, postal code and then country: ";;Linden
    // 1;Berlin;;10117;DE".
    for (const char* part : {"EMAIL;HOME", "anna@example.info", "IM;MSN", "anna.msn", "ADR;HOME", ";;Linden 1;Berlin;;10117;DE",
                             "ORG", "Example AG;Export", "BDAY", "1985"})
      EXPECT_NE(card.find(part), std::string::npos) << part << "\n" << card;

    // Listed after a refresh from the phone, with its columns.
    SendMessageW(w, WM_COMMAND, kIdRefresh, 0);
    ASSERT_TRUE(vt::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.StoreNode(kStorePhone)));
    int row = -1;
    std::string listed;
    ASSERT_TRUE(vt::WaitUntil(
        [&] {
          // Started afresh on each poll, so a failure message shows the list as last seen and not
          // the names of several passes.
          listed.clear();
          for (int i = 0; i < dlg.List().GetItemCount(); ++i) {
            listed += Utf8(dlg.List().GetItemText(i, 0)) + "|";
            if (Utf8(dlg.List().GetItemText(i, 0)) == "Anna Berg") row = i;
          }
          return row >= 0;
        },
        10000))
        << listed;
    ASSERT_GE(row, 0) << listed;
    std::vector<std::string> columns;
    // Column 0 is the name already matched above, so the eight columns after it are gathered.
    for (int col = 1; col < 9; ++col) columns.push_back(Utf8(dlg.List().GetItemText(row, col)));
    // A column shows the last field of its kind: the second e-mail row.
    EXPECT_EQ(columns, (std::vector<std::string>{"+4917011", "", "0305551", "a.berg@work.example", "anna.msn", "",
                                                 "DE//Berlin/Linden 1//10117/", "1985/03/07"}));

    // Opened again: every row, in the order typed; an edit of the name
    // keeps unit and birthday.
    ContactRef anna = find(u"Berg;Anna;;;");
    ASSERT_TRUE(anna);
    {
      auto e = open(anna);
      EXPECT_EQ(e->Panels().m_phone.Values(),
                (std::vector<RowValue>{{kCmdMobile, u"+4917011"}, {kCmdHome, u"0305551"}, {kCmdPager, u"0305552"}}));
      EXPECT_EQ(e->Panels().m_email.Values(),
                (std::vector<RowValue>{{kCmdHomeEmail, u"anna@example.info"}, {kCmdWorkEmail, u"a.berg@work.example"}}));
      EXPECT_EQ(e->Panels().m_im.Values(), (std::vector<RowValue>{{kCmdMsn, u"anna.msn"}}));
      EXPECT_EQ(e->Panels().m_address.Values(), (std::vector<RowValue>{{kCmdHomeAddress, u"DE//Berlin/Linden 1//10117/"}}));
      EXPECT_EQ(e->Panels().m_moreInfo.Values(),
                (std::vector<RowValue>{{kCmdOrganisation, u"Example AG"}, {kKindOrgUnit, u"Export"}}));
      EXPECT_TRUE(e->Panels().m_moreInfo.BirthdayChecked());
      e->m_edName.SetWindowText(u"Annette");
      EXPECT_EQ(e->Save(), CUIPBMyNew::SaveOutcome::Saved);
      // Lets the window handle what the save posted before the phone's records are read.
      vt::PumpFor(100);
    }
    const std::string edited = PhoneCard(link.Phone(), "Berg;Annette");
    // Only the name was changed, so unit and birthday must have come through the editor's rows and
    // back into the new card.
    EXPECT_NE(edited.find("Example AG;Export"), std::string::npos) << edited;
    EXPECT_NE(edited.find("1985"), std::string::npos) << edited;
    // The card under the old name is gone: the edit replaced it and did not add a second one.
    EXPECT_EQ(PhoneCard(link.Phone(), "Berg;Anna;"), "");

    // The phone is disconnected first, then the window is told that the link is down, and only
    // then does it release its tree data. MEC_Shutdown waits until the window has been destroyed
    // at the end of this block.
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}
