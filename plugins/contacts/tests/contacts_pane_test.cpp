// The contacts window: the plug-in object as the host drives it, the tree
// of stores and groups, its clicks and drops, the command table, the key
// relay, and a picture of it with the default skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/window/dialog_template.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ProgressPace.h"

using namespace contacts;
using namespace contacts::test;
namespace fs = std::filesystem;

// ----------------------------------------------------------- the progress box

// Each count redraws the box: the window hands them paced (the first, at
// most one per interval, always the total, which closes the box), so a
// large import leaves the window's thread free for the box's own messages
// (the user's Cancel).
TEST(ContactsProgress, TheBoxsCountsArePacedAndEndOnTheTotal) {
  ProgramWithSkin program;
  // The notice boxes' stand-in, which journals the calls, in place of the real ones.
  fs::copy_file(velmar::test::BuildTestDir() / "toolkit-peers" / "NoticeBoxes.so", program.path() / "NoticeBoxes.so",
                fs::copy_options::overwrite_existing);
  CContactsPaneDlg dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  HMODULE notices = CCommonManager::NoticeBoxesModule();
  ASSERT_NE(notices, nullptr);
  constexpr int kTotal = 5000;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const auto began = std::chrono::steady_clock::now();
    dlg.Notice(u"Copying", 8, 3, kTotal);
    for (int done = 1; done <= kTotal; ++done) dlg.ProgressStep(done);
    const auto took = std::chrono::steady_clock::now() - began;
    auto calls = reinterpret_cast<const char* (*)()>(GetProcAddress(notices, "StandInCalls"));
    ASSERT_NE(calls, nullptr);
    std::vector<int> counts;
    std::istringstream journal(calls());
    const std::string step = "UpdateWindowCaption|";
    for (std::string line; std::getline(journal, line);)
      if (line.rfind(step, 0) == 0) counts.push_back(std::stoi(line.substr(step.size())));
    // Each box starts its own pace; the journal holds both runs.
    if (run == 1) counts.erase(counts.begin(), std::find(counts.begin() + 1, counts.end(), 1));
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.front(), 1);
    EXPECT_EQ(counts.back(), kTotal);
    EXPECT_LE(static_cast<long>(counts.size()), took / toolkit::ProgressPace::kInterval + 2) << "a send per contact";
  }
  dlg.ReleaseTreeData();
}

// ----------------------------------------------------------- the plug-in

TEST(ContactsPlugin, AHostDrivesItThroughTheInterface) {
  ProgramWithSkin program;
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\ContactsPane.dll");
  ASSERT_NE(library, nullptr) << LastLoadError();
  auto getModule = reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_NE(getModule, nullptr);
  PluginModule* plugin = getModule();
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->m_pszName, "ContactsPane Plugin");

  // Before Create: the caller's handle stays, and there is no load state.
  HWND untouched = reinterpret_cast<HWND>(0x1234);
  plugin->GetWindowHandle(&untouched, nullptr);
  EXPECT_EQ(untouched, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(plugin->GetLoadState(), 0);
  plugin->Show();
  plugin->Hide();
  plugin->Close();

  HWND host = CreateWindowExW(0, u"#32770", u"Host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  plugin->Create(host, 1125);
  plugin->Hide();
  HWND window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_EQ(TextOf(window), "Contacts");  // the call log finds it by this title
  // No load runs: the host's wait for this window ends at once.
  EXPECT_EQ(plugin->GetLoadState(), 1);
  // Nothing is selected: the list's commands are grey.
  for (int id : {kIdEdit, kIdDelete, kIdCopy, kIdCut, kIdPaste}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, id))) << id;

  // The close button hides the window and hands the host its turn.
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kIdClose, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindowVisible(window));
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, host, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_PREVWINDOW));

  plugin->Show();
  EXPECT_TRUE(IsWindowVisible(window));
  // Close frees the tree's records (the sanitizers see each freed once);
  // the window stays until the object goes.
  plugin->Close();
  plugin->Close();
  EXPECT_TRUE(IsWindow(window));
  delete plugin;
  EXPECT_FALSE(IsWindow(window));
  DestroyWindow(host);
}

// The contacts window and the calendar window carry the same historic
// template number; each plug-in's window keeps its own controls.
TEST(ContactsPlugin, KeepsItsTemplateBesideAnotherWindowOfTheSameHistoricNumber) {
  ProgramWithSkin program;
  velmar::DialogTemplate other;
  other.id = 1000;
  other.title = u"Calendar";
  other.rect = {0, 0, 300, 200};
  other.style = WS_POPUP;
  other.items.push_back({u"Static", u"day", 1003, {0, 0, 50, 20}, WS_CHILD | WS_VISIBLE});
  velmar::RegisterDialogTemplate(other);

  CContactsPaneDlg contacts;
  ASSERT_TRUE(contacts.CreateHidden());
  WCHAR cls[64] = {};
  GetClassNameW(GetDlgItem(contacts.GetSafeHwnd(), kIdTree), cls, 64);
  EXPECT_EQ(std::u16string(cls), std::u16string(WC_TREEVIEWW));

  CDialog calendar(1000, nullptr);
  ASSERT_TRUE(calendar.Create(1000, nullptr));
  EXPECT_EQ(TextOf(calendar.GetSafeHwnd()), "Calendar");
  EXPECT_EQ(TextOf(GetDlgItem(calendar.GetSafeHwnd(), 1003)), "day");
  calendar.DestroyWindow();
  contacts.ReleaseTreeData();
}

// ------------------------------------------------------------------ tree

class ContactsTreeTest : public ::testing::Test {
 protected:
  void Make() {
    dlg_ = std::make_unique<CContactsPaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
  }
  void TearDown() override {
    if (dlg_) dlg_->ReleaseTreeData();
  }
  HWND Window() { return dlg_->GetSafeHwnd(); }
  std::string Detail() { return TextOf(GetDlgItem(Window(), kIdDetail)); }
  // A press and release at a point of the tree.
  void PressAt(CPoint p) {
    HWND tree = dlg_->Tree().GetSafeHwnd();
    SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  CPoint OnLabel(HTREEITEM node) {
    CRect r;
    dlg_->Tree().GetItemRect(node, &r, TRUE);
    return r.CenterPoint();
  }
  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<CContactsPaneDlg> dlg_;
};

TEST_F(ContactsTreeTest, StoreNodesFollowTheSimSetting) {
  // The PC's count is its cache's, the others' the device layer's.
  device_.counts = {{MEC_LOCATION_PC, 99}, {MEC_LOCATION_PHONE, 12}, {MEC_LOCATION_SIM, 2}, {MEC_LOCATION_SIM2, 1}};
  device_.contacts[MEC_LOCATION_PC].resize(3);
  Make();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  EXPECT_EQ(RootLabels(dlg_->Tree()), (std::vector<std::string>{"PC(3)", "Phone(12)", "SIM card(2)"}));
  // The texts the window took from the language file.
  EXPECT_EQ(Utf8(dlg_->m_lbTitle.m_strText), "Contacts");
  std::vector<std::string> captions;
  for (const CColorStatic& c : dlg_->m_captions) captions.push_back(Utf8(c.m_strText));
  EXPECT_EQ(captions, (std::vector<std::string>{"New", "Edit", "Delete", "Copy", "Cut", "Paste", "Export", "Import",
                                                "Refresh"}));
  EXPECT_EQ(dlg_->StoreNode(kStoreSim2), nullptr);
  EXPECT_EQ(dlg_->SelectedRecord(), dlg_->RecordOf(dlg_->StoreNode(kStorePc)));
  const _MEC_GROUP* sim = dlg_->RecordOf(dlg_->StoreNode(kStoreSim));
  ASSERT_NE(sim, nullptr);
  EXPECT_EQ(sim->uGroupId, kNodeSim);
  EXPECT_EQ(sim->eLocation, MEC_LOCATION_SIM);
  EXPECT_EQ(sim->uSize, sizeof(_MEC_GROUP));
  dlg_->ReleaseTreeData();

  program_.TwoSims();
  program_.SetText(u"UI_PUBLIC_SIM1_DIG", u"SIM 1(%d)");
  program_.SetText(u"UI_PUBLIC_SIM2_DIG", u"SIM 2(%d)");
  Make();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  EXPECT_EQ(RootLabels(dlg_->Tree()), (std::vector<std::string>{"PC(3)", "Phone(12)", "SIM 1(2)", "SIM 2(1)"}));
  const _MEC_GROUP* sim2 = dlg_->RecordOf(dlg_->StoreNode(kStoreSim2));
  ASSERT_NE(sim2, nullptr);
  EXPECT_EQ(sim2->uGroupId, kNodeSim2);
  EXPECT_EQ(sim2->eLocation, MEC_LOCATION_SIM2);
}

// The second SIM's node stands for a card, not for a slot. The settings the
// window is built from are those the last link wrote; each link writes what
// the phone has now.
TEST_F(ContactsTreeTest, TheSecondSimNodeFollowsTheCardAtEachLink) {
  auto secondCard = [&](int slots, int card) {
    program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD ", slots);
    program_.SetInt(u"USIM_SECTION", u"USIM2_STATUS", card);
  };
  // As the last link left them: two slots, the second empty.
  secondCard(1, 0);
  Make();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  EXPECT_EQ(dlg_->StoreNode(kStoreSim2), nullptr);
  // A phone with a card in each slot.
  secondCard(1, 1);
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_NE(dlg_->StoreNode(kStoreSim2), nullptr);
  EXPECT_EQ(dlg_->RecordOf(dlg_->StoreNode(kStoreSim2))->eLocation, MEC_LOCATION_SIM2);
  SendMessageW(Window(), kMsgDeviceState, kLinkDown, 0);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(kStoreSim2)));
  ASSERT_EQ(dlg_->SelectedRecord(), dlg_->RecordOf(dlg_->StoreNode(kStoreSim2)));
  // The next phone's second slot is empty: the node goes, and the PC node,
  // not a freed record, stands selected, so nothing is pasted there.
  secondCard(1, 0);
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  EXPECT_EQ(dlg_->StoreNode(kStoreSim2), nullptr);
  EXPECT_EQ(dlg_->SelectedRecord(), dlg_->RecordOf(dlg_->StoreNode(kStorePc)));
  EXPECT_EQ(RootLabels(dlg_->Tree()).size(), 3u);
}

TEST_F(ContactsTreeTest, GroupNodesAreNamedAndDrawnByTheirId) {
  device_.groups[MEC_LOCATION_PC] = {FakeDevice::Group(MEC_LOCATION_PC, 3, "ignored"),
                                     FakeDevice::Group(MEC_LOCATION_PC, 65283, "ignored too"),
                                     FakeDevice::Group(MEC_LOCATION_PC, 77, "Climbing"),
                                     FakeDevice::Group(MEC_LOCATION_PC, 65281, "")};
  Make();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  CPbTreeCtrl& tree = dlg_->Tree();
  std::vector<std::string> labels;
  std::vector<std::pair<int, int>> images;
  for (HTREEITEM i = tree.GetChildItem(dlg_->StoreNode(kStorePc)); i; i = tree.GetNextSiblingItem(i)) {
    labels.push_back(Utf8(tree.GetItemText(i)));
    int image = -1, selected = -1;
    tree.GetItemImage(i, image, selected);
    images.emplace_back(image, selected);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Colleagues", "Colleagues", "Climbing", "Friends"}));
  const std::pair<int, int> mates{dlg_->TreeImageIndex(kImageMates), dlg_->TreeImageIndex(kImageMatesSel)};
  const std::pair<int, int> unclassified{dlg_->TreeImageIndex(kImageUnclassified),
                                         dlg_->TreeImageIndex(kImageUnclassifiedSel)};
  EXPECT_EQ(images[0], mates);
  EXPECT_EQ(images[1], mates);
  EXPECT_EQ(images[2], unclassified);  // a group of the user's own
  EXPECT_NE(images[3], mates);
  // A second show adds no second set.
  SendMessageW(Window(), kMsgActivate, 1, 0);
  int children = 0;
  for (HTREEITEM i = tree.GetChildItem(dlg_->StoreNode(kStorePc)); i; i = tree.GetNextSiblingItem(i)) ++children;
  EXPECT_EQ(children, 4);

  // After a language change the standard groups take the new texts and the
  // user's own group keeps its name.
  program_.SetText(u"STR_PB_TreeNode_MATES_GROUP", u"Workmates");
  program_.SetText(u"UI_PUBLIC_COMPUTER_STR", u"Computer");
  SendMessageW(Window(), kMsgLanguageChanged, 0, 0);
  labels.clear();
  for (HTREEITEM i = tree.GetChildItem(dlg_->StoreNode(kStorePc)); i; i = tree.GetNextSiblingItem(i))
    labels.push_back(Utf8(tree.GetItemText(i)));
  EXPECT_EQ(labels, (std::vector<std::string>{"Workmates", "Workmates", "Climbing", "Friends"}));
  EXPECT_EQ(RootLabels(tree)[0], "Computer(0)");
  // Group records go with the tree's.
  const size_t records = dlg_->NodeRecordCount();
  EXPECT_EQ(records, 7u);
  dlg_->ReleaseTreeData();
  EXPECT_EQ(dlg_->NodeRecordCount(), 0u);
}

TEST_F(ContactsTreeTest, ClicksCountOnTheNodeAndSummariseIt) {
  device_.groups[MEC_LOCATION_PC] = {FakeDevice::Group(MEC_LOCATION_PC, 77, "Climbing")};
  Make();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  EXPECT_EQ(Detail(), "PC\r\nContacts: 0");
  CPbTreeCtrl& tree = dlg_->Tree();
  HTREEITEM group = tree.GetChildItem(dlg_->StoreNode(kStorePc));
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), group));
  EXPECT_EQ(Detail(), "Climbing\r\nContacts: 0");
  EXPECT_EQ(dlg_->SelectedRecord(), dlg_->RecordOf(group));

  // Beside a node's text nothing but the buttons changes.
  CRect label;
  tree.GetItemRect(dlg_->StoreNode(kStoreSim), &label, TRUE);
  PressAt(CPoint(label.right + 60, label.CenterPoint().y));
  EXPECT_EQ(Detail(), "Climbing\r\nContacts: 0");
  EXPECT_EQ(dlg_->SelectedRecord(), dlg_->RecordOf(group));

  // The phone node without a phone: its summary, but the current store and
  // the New button stay.
  dlg_->m_btNew.EnableWindow(FALSE);
  PressAt(OnLabel(dlg_->StoreNode(kStorePhone)));
  EXPECT_EQ(Detail(), "Phone\r\nContacts: 0");
  EXPECT_EQ(dlg_->m_nCurrentLocation, MEC_LOCATION_PC);
  EXPECT_FALSE(dlg_->m_btNew.IsWindowEnabled());
  // With the phone linked the phone becomes the current store.
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  PressAt(OnLabel(dlg_->StoreNode(kStorePhone)));
  EXPECT_EQ(dlg_->m_nCurrentLocation, MEC_LOCATION_PHONE);
  EXPECT_TRUE(dlg_->m_btNew.IsWindowEnabled());
}

TEST_F(ContactsTreeTest, ALostLinkRenewsThePhoneNodeAndSelectsThePc) {
  Make();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  HTREEITEM phone = dlg_->StoreNode(kStorePhone);
  PressAt(OnLabel(phone));
  ASSERT_EQ(dlg_->SelectedRecord(), dlg_->RecordOf(phone));
  const size_t records = dlg_->NodeRecordCount();

  SendMessageW(Window(), kMsgDeviceState, kLinkDown, 0);
  HTREEITEM renewed = dlg_->StoreNode(kStorePhone);
  ASSERT_NE(renewed, nullptr);
  EXPECT_EQ(dlg_->NodeRecordCount(), records);  // one freed, one made
  EXPECT_EQ(dlg_->SelectedRecord(), dlg_->RecordOf(dlg_->StoreNode(kStorePc)));
  EXPECT_EQ(RootLabels(dlg_->Tree()), (std::vector<std::string>{"PC(0)", "Phone(0)", "SIM card(0)"}));
  EXPECT_EQ(dlg_->Tree().GetNextSiblingItem(dlg_->StoreNode(kStorePc)), renewed);
  EXPECT_EQ(dlg_->GetLoadState(), 1);
  EXPECT_FALSE(dlg_->m_btRefresh.IsWindowEnabled());
}

TEST_F(ContactsTreeTest, TheTreeTakesDropsWhereTheStoreCanTakeThem) {
  program_.TwoSims();
  Make();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  CPbTreeCtrl& tree = dlg_->Tree();
  HWND treeWindow = tree.GetSafeHwnd();
  dlg_->m_nCopyCount = 2;
  dlg_->m_copyMode = CopyMode::Copy;

  struct Case {
    int store;
    int link;
    bool accepted;
  };
  const Case cases[] = {
      {kStorePc, 0, true},      {kStorePhone, 0, false},  {kStorePhone, kLinkUp, true},
      {kStoreSim, kLinkDown, false}, {kStoreSim, kLinkUp, true}, {kStoreSim2, kLinkUp, false},
  };
  for (const Case& c : cases) {
    SendMessageW(Window(), kMsgDeviceState, c.link, 0);
    HTREEITEM node = dlg_->StoreNode(c.store);
    EXPECT_EQ(dlg_->CanDropOnNode(node), c.accepted) << c.store << " link " << c.link;
    // The pointer shows the answer during a drag.
    dlg_->m_bDragging = 1;
    const CPoint p = OnLabel(node);
    SetCursor(nullptr);
    SendMessageW(treeWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(GetCursor(), c.accepted ? tree.DropCursor() : tree.NoDropCursor()) << c.store;
  }
  EXPECT_EQ(tree.DropCursor(), LoadCursor(nullptr, IDC_HAND));
  EXPECT_EQ(tree.NoDropCursor(), LoadCursor(nullptr, IDC_NO));
  EXPECT_FALSE(dlg_->CanDropOnNode(nullptr));

  // Over no node the pointer refuses, and a release there ends the drag.
  dlg_->m_bDragging = 1;
  CRect client;
  tree.GetClientRect(&client);
  const CPoint empty(5, client.bottom - 5);
  SendMessageW(treeWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(empty.x, empty.y));
  EXPECT_EQ(GetCursor(), tree.NoDropCursor());
  SendMessageW(treeWindow, WM_LBUTTONUP, 0, MAKELPARAM(empty.x, empty.y));
  EXPECT_EQ(dlg_->m_bDragging, 0);
  // A release without a drag leaves it ended.
  SendMessageW(treeWindow, WM_LBUTTONUP, 0, MAKELPARAM(empty.x, empty.y));
  EXPECT_EQ(dlg_->m_bDragging, 0);
}

// ------------------------------------------------------ commands and keys

namespace {

// Records which handlers the window's messages reached, in order.
class RecordingWindow : public CContactsPaneDlg {
 public:
  std::vector<std::string> calls;
  void BuildExportMenu() override {
    calls.push_back("export menu");
    CContactsPaneDlg::BuildExportMenu();
  }
  void BuildImportMenu() override {
    calls.push_back("import menu");
    CContactsPaneDlg::BuildImportMenu();
  }

 protected:
  void OnRefresh() override { calls.push_back("refresh"); }
  void OnCopy() override { calls.push_back("copy"); }
  void Paste() override { calls.push_back("paste"); }
  void DeleteSelected() override { calls.push_back("delete"); }
  void OnListClick() override { calls.push_back("list click"); }
};

}  // namespace

TEST(ContactsWindow, EveryCommandRebuildsTheMenusBeforeItsHandler) {
  ProgramWithSkin program;
  FakeDevice device;
  RecordingWindow dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  dlg.calls.clear();
  SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kIdRefresh, BN_CLICKED), 0);
  SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdCopy, 0), 0);
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"export menu", "import menu", "refresh", "export menu", "import menu",
                                                 "copy"}));
  dlg.ReleaseTreeData();
}

TEST(ContactsWindow, RelayedKeysReachTheirCommands) {
  ProgramWithSkin program;
  FakeDevice device;
  RecordingWindow dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  HWND w = dlg.GetSafeHwnd();
  dlg.calls.clear();
  EXPECT_EQ(SendMessageW(w, kMsgPluginKey, WM_KEYDOWN, VK_DELETE), 1);
  SendMessageW(w, kMsgPluginKey, WM_KEYDOWN, VK_DOWN);
  SendMessageW(w, kMsgPluginKey, WM_KEYUP, VK_DELETE);      // not a key press
  SendMessageW(w, kMsgPluginKey, WM_SYSKEYDOWN, VK_DELETE);
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"delete", "list click"}));
  dlg.ReleaseTreeData();
}

TEST(ContactsWindow, APictureWithTheDefaultSkin) {
  ProgramWithSkin program;
  FakeDevice device;
  device.counts = {{MEC_LOCATION_PC, 4}, {MEC_LOCATION_PHONE, 3}, {MEC_LOCATION_SIM, 2}};
  device.groups[MEC_LOCATION_PC] = {FakeDevice::Group(MEC_LOCATION_PC, 1, ""), FakeDevice::Group(MEC_LOCATION_PC, 2, ""),
                                    FakeDevice::Group(MEC_LOCATION_PC, 3, ""), FakeDevice::Group(MEC_LOCATION_PC, 4, ""),
                                    FakeDevice::Group(MEC_LOCATION_PC, 5, ""),
                                    FakeDevice::Group(MEC_LOCATION_PC, 90, "Climbing club")};
  CContactsPaneDlg dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  SendMessageW(dlg.GetSafeHwnd(), kMsgActivate, 1, 0);
  ASSERT_TRUE(IsWindowVisible(dlg.GetSafeHwnd()));
  const std::string png = (velmar::test::BuildTestDir() / "contacts-window.png").string();
  EXPECT_TRUE(velmar::RenderWindowToPng(dlg.GetSafeHwnd(), png));
  EXPECT_TRUE(fs::exists(png));
  dlg.ReleaseTreeData();
}
