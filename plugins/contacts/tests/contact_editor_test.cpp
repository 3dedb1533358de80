// The contact editor: its location radios, name switching and filter, two
// editors at once, and its panel container's stacking and scrolling.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/core/sync.h"
#include "platform/window/testing.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/EditorModel.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"

using namespace contacts;
using namespace contacts::editor;
using namespace contacts::test;
namespace vt = velmar::testing;

// ------------------------------------------------------------ the rules

TEST(EditorRules, LocationRadios) {
  struct Case {
    bool edit;
    int contact;
    bool linkUp, twoSims;
    int window;
    const char* enabled;  // PC, phone, SIM, SIM2: 1 enabled, 0 greyed, - hidden
    int chosen;
    bool secondCard = true;
  };
  const Case cases[] = {
      {false, 2, false, false, 2, "100-", 2},  // no phone: the PC only
      {false, 2, false, true, 0, "1000", 2},   // no phone: the SIM is not chosen
      {false, 2, true, false, 0, "111-", 0},   // the window shows the SIM
      {false, 2, true, true, 4, "1111", 4},
      {false, 2, true, false, 4, "111-", 2},   // no second SIM: the PC
      {false, 2, true, false, 1, "111-", 1},
      // Two slots, the second empty: no save to a store no view shows.
      {false, 2, true, true, 4, "1110", 2, false},
      {false, 2, true, true, 0, "1110", 0, false},
      {true, 1, true, false, 2, "010-", 1},    // an edit keeps its location
      {true, 4, true, true, 2, "0001", 4},
      {true, 0, false, false, 0, "001-", 0},
  };
  for (const Case& c : cases) {
    const RadioChoice r = ChooseRadios(c.edit, c.contact, c.linkUp, c.twoSims, c.window, c.secondCard);
    std::string enabled;
    for (const RadioState& s : r.radios) enabled += !s.shown ? '-' : s.enabled ? '1' : '0';
    EXPECT_EQ(enabled, c.enabled) << c.edit << c.contact << c.linkUp << c.twoSims << c.window;
    EXPECT_EQ(r.location, c.chosen);
    EXPECT_TRUE(r.radios[RadioOfLocation(c.chosen)].checked);
  }
}

TEST(EditorRules, NamesAndSemicolons) {
  EXPECT_EQ(SwitchNames({u"John", u"Smith"}, true).first, u"John Smith");
  EXPECT_EQ(SwitchNames({u"John", u""}, true).first, u"John");
  EXPECT_EQ(SwitchNames({u"John Smith", u""}, false).first, u"John Smith");
  EXPECT_EQ(SwitchNames({u"John Smith", u""}, false).last, u"");
  EXPECT_FALSE(WithoutSemicolons(u"Smith").has_value());
  EXPECT_EQ(*WithoutSemicolons(u";Sm;ith;"), u"Smith");
}

TEST(EditorRules, RestackGeometry) {
  const std::array<int, kPanelCount> h = {100, 100, 100, 100, 100};
  // The telephone panel grown to 131: it starts at the top, the others
  // follow 25 pixels apart with their own heights.
  auto s = Restack(h, 0, 131, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)[0], (Span{0, 131}));
  EXPECT_EQ((*s)[1], (Span{156, 256}));
  EXPECT_EQ((*s)[4], (Span{531, 631}));
  // Scrolled by 2 units.
  s = Restack(h, 0, 131, 2);
  EXPECT_EQ((*s)[0], (Span{-24, 107}));
  // The e-mail panel: the telephone panel keeps its place.
  s = Restack({131, 100, 100, 100, 100}, 1, 164, 0);
  EXPECT_EQ((*s)[0], (Span{}));
  EXPECT_EQ((*s)[1], (Span{156, 320}));
  EXPECT_EQ((*s)[2], (Span{345, 445}));
  EXPECT_FALSE(Restack(h, 0, 60, 0));
  EXPECT_TRUE(Restack(h, 0, 61, 0));
}

TEST(EditorRules, ScrollSteps) {
  EXPECT_EQ(StepsFor(402).line, 20);
  EXPECT_EQ(StepsFor(402).page, 40);
  EXPECT_EQ(StepsFor(50).line, 5);
  EXPECT_EQ(StepsFor(50).page, 5);
  struct Case {
    int code, thumb, position, height, last, move;
  };
  const Case cases[] = {
      {SB_LINEUP, 0, 0, 402, 100, 0},        // at the top: nothing
      {SB_LINEUP, 0, 7, 402, 100, -7},
      {SB_LINEDOWN, 0, 0, 402, 100, 20},
      {SB_PAGEDOWN, 0, 0, 402, 100, 40},
      {SB_PAGEDOWN, 0, 90, 402, 100, 10},    // no further than the content
      {SB_LINEDOWN, 0, 100, 402, 100, 0},
      {SB_LINEDOWN, 0, 0, 50, 100, 5},
      {SB_PAGEUP, 0, 30, 402, 100, -30},
      {SB_THUMBTRACK, 60, 20, 402, 100, 40},
      {SB_THUMBPOSITION, 500, 20, 402, 100, 80},
      {SB_ENDSCROLL, 0, 20, 402, 100, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollMove(c.code, c.thumb, c.position, c.height, c.last), c.move) << c.code << " at " << c.position;
  }
  EXPECT_EQ(LastScrollPosition(402, 402), 0);
  EXPECT_EQ(LastScrollPosition(403, 402), 1);
  EXPECT_EQ(LastScrollPosition(402 + 24, 402), 2);
}

// ------------------------------------------------------------ the window

class ContactEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<CContactsPaneDlg>();
    ASSERT_TRUE(window_->CreateHidden());
  }
  void TearDown() override {
    vt::ClearAnswers();
    window_->ReleaseTreeData();
  }
  // A new editor, made and shown as the contacts window's modeless one.
  std::unique_ptr<CUIPBMyNew> Open(ContactRef contact = nullptr, bool edit = false) {
    auto e = std::make_unique<CUIPBMyNew>(window_.get());
    e->SetContext(std::move(contact), edit);
    EXPECT_TRUE(e->Create(kTemplateEditor, window_.get()));
    e->ShowWindow(SW_SHOWNORMAL);
    return e;
  }
  static std::string Text(CWnd& w) {
    CString s;
    w.GetWindowText(s);
    return Utf8(s);
  }
  static std::string Radios(CUIPBMyNew& e) {
    std::string out;
    for (auto& r : e.m_radios) {
      out += !r.IsWindowVisible() ? '-' : !r.IsWindowEnabled() ? '0' : r.GetCheck() == BST_CHECKED ? 'X' : '1';
    }
    return out;
  }
  static void Click(CUIPBMyNew& e, int id) {
    e.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(e.GetDlgItem(id)->GetSafeHwnd()));
  }
  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<CContactsPaneDlg> window_;
};

TEST_F(ContactEditorTest, TheRadiosFollowTheLinkTheSimsAndTheMode) {
  // No phone: a new contact goes to the PC only; one SIM: no second radio.
  auto e = Open();
  EXPECT_EQ(Text(*e), "New Contact");
  // The skin's title bar names what the editor does.
  EXPECT_EQ(Utf8(e->m_lbTitle.m_strText), "New contact");
  EXPECT_TRUE(e->m_lbTitle.IsWindowVisible());
  EXPECT_EQ(Radios(*e), "X00-");
  EXPECT_EQ(Text(e->m_radios[kRadioSim]), "SIM card");
  EXPECT_EQ(e->m_nCurrentLocation, MEC_LOCATION_PC);
  e->DestroyWindow();

  // Opened while the window shows the SIM of a linked phone with two SIMs.
  program_.TwoSims();
  window_->m_nLinkState = kLinkUp;
  window_->m_nCurrentLocation = MEC_LOCATION_SIM;
  e = Open();
  EXPECT_EQ(Radios(*e), "11X1");
  EXPECT_EQ(Text(e->m_radios[kRadioSim]), "SIM card 1");
  EXPECT_EQ(Utf8(e->m_lbName.m_strText), "Name");
  EXPECT_FALSE(e->m_edLastName.IsWindowVisible());
  EXPECT_EQ(e->m_nCurrentLocation, MEC_LOCATION_SIM);
  e->DestroyWindow();

  // The same phone with its second slot empty: the second SIM is not offered.
  program_.SetInt(u"USIM_SECTION", u"USIM2_STATUS", 0);
  window_->m_nCurrentLocation = MEC_LOCATION_SIM2;
  e = Open();
  EXPECT_EQ(Radios(*e), "X110");
  EXPECT_EQ(e->m_nCurrentLocation, MEC_LOCATION_PC);
  EXPECT_FALSE(vt::ClickButton(e->m_radios[kRadioSim2].GetSafeHwnd()));
  EXPECT_EQ(e->m_nCurrentLocation, MEC_LOCATION_PC);
  e->DestroyWindow();
  program_.TwoSims();

  // Editing a phone contact: its own radio only, clicks elsewhere change
  // nothing; a contact of mode 5 cannot be saved.
  auto phone = std::make_shared<StoredContact>();
  phone->location = MEC_LOCATION_PHONE;
  phone->mode = 5;
  e = Open(phone, true);
  EXPECT_EQ(Radios(*e), "0X00");
  EXPECT_EQ(Utf8(e->m_lbTitle.m_strText), "Edit contact");
  EXPECT_FALSE(e->m_btSave.IsWindowEnabled());
  EXPECT_FALSE(vt::ClickButton(e->m_radios[kRadioPc].GetSafeHwnd()));
  EXPECT_EQ(e->m_nCurrentLocation, MEC_LOCATION_PHONE);
  EXPECT_EQ(Utf8(e->m_lbName.m_strText), "First name");
  e->DestroyWindow();
}

// What an editor knows of its window it asks its host; an editor opened
// for a number may stay open after the window that opened it.
TEST_F(ContactEditorTest, TheEditorAsksItsHostAndOutlivesIt) {
  struct Host final : EditorHost {
    CWnd* EditorParent() override { return nullptr; }
    bool EditorLinkUp() const override { return true; }
    int EditorShownLocation() const override { return MEC_LOCATION_PHONE; }
    bool EditorGivenNameFirst() const override { return true; }
    bool EditorSimTakesEmail(int location) const override { return location == MEC_LOCATION_SIM; }
    bool EditorStoreFull(int) override { return false; }
    std::vector<ContactRef> EditorStoreContacts(int) override { return {}; }
    void EditorStoreChanged(int) override {}
    HWND EditorSavedEntryWindow() override { return nullptr; }
    void EditorOpened(CUIPBMyNew* e) override { open.push_back(e); }
    void EditorClosed(CUIPBMyNew* e) override { std::erase(open, e); }
    std::vector<CUIPBMyNew*> open;
  } host;
  {
    CUIPBMyNew e(&host);
    EXPECT_EQ(host.open, std::vector<CUIPBMyNew*>{&e});
    ASSERT_TRUE(e.Create(kTemplateEditor, nullptr));
    e.ShowWindow(SW_SHOWNORMAL);
    // The contacts window shows the PC and has no link; the host says
    // otherwise, and the editor goes by the host.
    EXPECT_EQ(Radios(e), "1X1-");
    EXPECT_EQ(e.m_nCurrentLocation, MEC_LOCATION_PHONE);
    EXPECT_TRUE(e.m_bSimCapable);
    EXPECT_FALSE(e.m_bSim2Capable);
    e.DestroyWindow();
  }
  EXPECT_TRUE(host.open.empty());

  auto other = std::make_unique<CContactsPaneDlg>();
  ASSERT_TRUE(other->CreateHidden());
  other->m_nLinkState = kLinkUp;
  CUIPBMyNew* numberEditor = CUIPBMyNew::OpenForNumber(other.get(), u"+4930123456");
  ASSERT_NE(numberEditor, nullptr);
  other->ReleaseTreeData();
  other.reset();
  // Without its window: the link is taken as down, the PC as shown.
  numberEditor->ShowWindow(SW_HIDE);
  numberEditor->ShowWindow(SW_SHOW);
  EXPECT_EQ(Radios(*numberEditor), "X00-");
  numberEditor->DestroyWindow();
}

TEST_F(ContactEditorTest, NamesJoinOnTheSimAndSemicolonsNeverStay) {
  window_->m_nLinkState = kLinkUp;
  auto e = Open();
  ASSERT_TRUE(vt::TypeText(e->m_edName.GetSafeHwnd(), u"Jo;hn"));
  EXPECT_EQ(Text(e->m_edName), "John");
  int start = -1, end = -1;
  e->m_edName.GetSel(start, end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 4);
  // Pasted with two semicolons: the re-entered change leaves the text as is.
  e->m_edLastName.SetWindowText(u"Sm;ith;");
  EXPECT_EQ(Text(e->m_edLastName), "Smith");

  ASSERT_TRUE(vt::ClickButton(e->m_radios[kRadioSim].GetSafeHwnd()));
  EXPECT_EQ(Text(e->m_edName), "John Smith");
  EXPECT_FALSE(e->m_edLastName.IsWindowVisible());
  EXPECT_EQ(Utf8(e->m_lbName.m_strText), "Name");
  ASSERT_TRUE(vt::ClickButton(e->m_radios[kRadioPc].GetSafeHwnd()));
  EXPECT_EQ(Text(e->m_edName), "John Smith");
  EXPECT_EQ(Text(e->m_edLastName), "");
  EXPECT_TRUE(e->m_edLastName.IsWindowVisible());
  EXPECT_EQ(Utf8(e->m_lbName.m_strText), "First name");

  // A language change relabels the open editor.
  program_.SetText(u"PB_LAB_NEW_FIRSTNAME_STR", u"Given name");
  EXPECT_EQ(e->SendMessage(kMsgEditorLanguage, 0, 0), 1);
  EXPECT_EQ(Utf8(e->m_lbName.m_strText), "Given name");
  e->DestroyWindow();
}

// A modal editor and one opened for a call-log number keep their own state.
TEST_F(ContactEditorTest, TwoEditorsAtOnceKeepApart) {
  window_->m_nLinkState = kLinkUp;
  CUIPBMyNew* numberEditor = CUIPBMyNew::OpenForNumber(window_.get(), u"+4930123456");
  ASSERT_NE(numberEditor, nullptr);
  HWND numberWindow = numberEditor->GetSafeHwnd();
  ASSERT_TRUE(vt::ClickButton(numberEditor->m_radios[kRadioSim].GetSafeHwnd()));

  CUIPBMyNew modal(window_.get());
  modal.SetContext(nullptr, false);
  vt::Answer answer;
  answer.threadId = GetCurrentThreadId();
  answer.match = u"New Contact";
  answer.drive = [&](HWND dlg) {
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(kIdRadioPhone, BN_CLICKED), 0);
    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(kIdEditorClose, BN_CLICKED), 0);
  };
  vt::AnswerNext(answer);
  modal.DoModal();
  EXPECT_EQ(vt::PendingAnswers(), 0u);

  EXPECT_EQ(modal.m_nCurrentLocation, MEC_LOCATION_PHONE);
  EXPECT_EQ(numberEditor->m_nCurrentLocation, MEC_LOCATION_SIM);
  for (int k = 0; k < kPanelCount; ++k) {
    EXPECT_EQ(modal.Panels().Panel(k).Editor(), &modal);
    EXPECT_EQ(numberEditor->Panels().Panel(k).Editor(), numberEditor);
  }
  EXPECT_EQ(Utf8(numberEditor->m_strPrefilledNumber), "+4930123456");
  EXPECT_TRUE(IsWindowVisible(numberWindow));
  // Closing it frees it (the sanitizer sees a leak otherwise).
  SendMessageW(numberWindow, WM_COMMAND, MAKEWPARAM(kIdEditorClose, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(numberWindow));
}

TEST_F(ContactEditorTest, TheContainerStacksAndScrollsItsPanels) {
  auto e = Open();
  CUIPBallPanel& all = e->Panels();
  CRect client;
  all.GetClientRect(&client);
  EXPECT_EQ(client.Height(), 402);
  auto tops = [&] {
    std::vector<int> t;
    for (int k = 0; k < kPanelCount; ++k) t.push_back(all.PlaceOf(k).top);
    return t;
  };
  // Showing the editor cleared the telephone panel, which restacked the
  // panels 25 pixels apart. Five panels of 100 do not fit 402 pixels: the
  // bar's range covers the rest.
  const std::vector<int> first = tops();
  EXPECT_EQ(first, (std::vector<int>{0, 125, 250, 375, 500}));
  EXPECT_EQ(all.ScrollLast(), LastScrollPosition(600 + 11, 402));

  // The telephone panel stays at 60 or less: nothing moves.
  all.m_phone.Resize(60);
  EXPECT_EQ(tops(), first);
  // Grown to 131: restacked 25 pixels apart, the range follows.
  all.m_phone.Resize(131);
  EXPECT_EQ(tops(), (std::vector<int>{0, 156, 281, 406, 531}));
  EXPECT_EQ(all.PlaceOf(0).bottom, 131);
  EXPECT_EQ(all.ScrollLast(), LastScrollPosition(631 + 11, 402));
  // The editor put the container back at its place.
  CRect r;
  all.GetClientRect(&r);
  EXPECT_EQ(r.Height(), 402);

  // Scrolled a line down: the content moves 12 pixels a unit, up to the
  // last position; a line up at the top does nothing.
  all.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
  EXPECT_EQ(all.ScrollPosition(), 0);
  all.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(all.ScrollPosition(), std::min(20, all.ScrollLast()));
  const int pos = all.ScrollPosition();
  EXPECT_EQ(tops()[4], 531 - 12 * pos);
  all.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(all.ScrollPosition(), all.ScrollLast());
  // The third panel comes into view.
  EXPECT_LT(tops()[2] + 100, 402);
  // A restack while scrolled keeps the content where the scroll put it.
  all.m_phone.Resize(164);
  EXPECT_EQ(all.PlaceOf(0).top, -12 * all.ScrollPosition());

  // Showing again resets the position but does not move the content.
  const std::vector<int> scrolled = tops();
  all.OnShowWindow(TRUE, 0);
  EXPECT_EQ(all.ScrollPosition(), 0);
  EXPECT_EQ(tops(), scrolled);
  e->DestroyWindow();
}

TEST_F(ContactEditorTest, APictureWithTheDefaultSkin) {
  program_.TwoSims();
  window_->m_nLinkState = kLinkUp;
  auto e = Open();
  vt::TypeText(e->m_edName.GetSafeHwnd(), u"John");
  vt::TypeText(e->m_edLastName.GetSafeHwnd(), u"Smith");
  e->Panels().m_phone.Resize(131);
  const std::string png = (velmar::test::BuildTestDir() / "contact-editor.png").string();
  EXPECT_TRUE(velmar::RenderWindowToPng(e->GetSafeHwnd(), png));
  e->Panels().m_address.LoadRows({{rows::kCmdHomeAddress, u"DE//Berlin/Unter den Linden 1//10117/"}, {rows::kCmdWorkAddress, u"Flat 2\r\nMain St 1//Leeds///"}});
  e->Panels().SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_TRUE(velmar::RenderWindowToPng(e->GetSafeHwnd(), (velmar::test::BuildTestDir() / "contact-editor-address.png").string()));
  e->DestroyWindow();
}
