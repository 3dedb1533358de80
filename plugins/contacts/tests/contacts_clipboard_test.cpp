// The window's clipboard (copy, cut, paste, drag onto the tree) and what it
// gives the contacts exchange (the export menu, the CSV command's file
// choice, CSV cells, the notes program's folder, the kind of a backup),
// against the test's device layer, files and registry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/menu.h"
#include "platform/core/registry.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/ContactImport.h"
#include "plugins/contacts/exchange/ContactsCsv.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"

using namespace contacts;
using namespace contacts::test;
namespace vt = velmar::testing;

namespace {

// A contact as the device layer gives it: fields with their nodes.
StoredContact WithNodes(int location, const char* n, uint32_t id, int mode = 0) {
  // The entry is scratch space. Emit() allocates its field list, so FreeFields() must give it
  // back, and only after StoredFromEntry() has read it. Callers keep the returned contact long
  // after that list is gone.
  TC_PBK_ENTRY e{};
  e.eLocation = static_cast<_MEC_LOCATION>(location);
  e.uContactId = id;
  e.nModeId = mode;
  e.pFieldList = cards::CardLibrary::Get().Emit(PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, n);
  StoredContact c = StoredFromEntry(e);
  cards::CardLibrary::Get().FreeFields(e.pFieldList);
  return c;
}

// A window that notes the path an export would write to and reports success, so the CSV command
// can be run without a file being made. What it tells the user is collected by its base.
class ClipboardWindow : public NoticeRecorder {
 public:
  // Grows over a whole test, as nothing here empties it. Each test starts with an empty list
  // because SetUp() makes a new window.
  std::vector<std::string> exported;
  bool ExportToCsvFile(const CString& path) override {
    exported.push_back(Utf8(path));
    return true;
  }
};

// Joins the name fields of a list into one string to compare, each name followed by a blank:
// contacts A and B give "A;Ann;;; B;Bob;;; ". Sorting makes the result independent of cache order.
// Duplicates stay, so a contact copied twice would show twice, and an empty list gives an empty
// string.
std::string Names(const std::vector<ContactRef>& list) {
  std::vector<std::string> names;
  for (const ContactRef& c : list)
    for (const ContactField& f : c->fields)
      if (f.id == FIELD_ID_N) names.push_back(velmar::Utf16ToUtf8(f.text));
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += n + " ";
  return out;
}

}  // namespace

// Holds one hidden test window over a fake device. A test fills the device with Stores(), picks
// rows with Show(), sends Copy or Cut, names the destination with Target() and sends Paste. It
// then compares the window's notices, the device's call log and the caches.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made before the window and before the first contact is built through CardLibrary.
    // create_symlink() throws if the name is already there, so each test needs a fresh program
    // folder.
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
    dlg_ = std::make_unique<ClipboardWindow>();
    ASSERT_TRUE(dlg_->CreateHidden());
    dlg_->ShowWindow(SW_SHOW);
    // A phone counts as connected unless a test takes the link down itself.
    dlg_->m_nLinkState = kLinkUp;
    device_.countStored = true;
  }
  void TearDown() override {
    // Answers a test queued but did not use must not reach the dialogs of the next test.
    vt::ClearAnswers();
    dlg_->ReleaseTreeData();
  }
  // Puts three contacts each on the PC and the phone and none on the SIM, then brings the window's
  // caches into line. Phone contact 13 has mode 5, which makes it the reserved one that a cut or a
  // drag passes over. The numbers 2 and 1 are the PC and phone locations, as they also appear in
  // the device log.
  void Stores() {
    device_.contacts[MEC_LOCATION_PC] = {WithNodes(2, "A;Ann;;;", 1), WithNodes(2, "B;Bob;;;", 2),
                                         WithNodes(2, "C;Cid;;;", 3)};
    device_.contacts[MEC_LOCATION_PHONE] = {WithNodes(1, "P;Pia;;;", 11), WithNodes(1, "Q;Quinn;;;", 12),
                                            WithNodes(1, "R;Res;;;", 13, 5)};
    device_.contacts[MEC_LOCATION_SIM] = {};
    // The window works from its caches, so a change to device_.contacts has no effect on it until
    // that location is reloaded.
    for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM}) dlg_->ReloadStoreCache(location);
    dlg_->m_bPcLoaded = 1;
    dlg_->m_bPhoneLoaded = 1;
  }
  // Shows a store as a click on its node does, and selects rows by name.
  void Show(int store, std::vector<std::string> names) {
    // A failed ASSERT in this helper leaves only the helper. The calling test goes on, so later
    // failures in the same case may just follow from this one.
    ASSERT_TRUE(vt::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(store)));
    ASSERT_EQ(dlg_->m_nCurrentLocation, LocationOfStore(store));
    CSortListCtrl& list = dlg_->List();
    for (int row = 0; row < list.GetItemCount(); ++row) {
      // Rows are matched by the text shown, not by the stored name: "A;Ann;;;" is listed as "Ann
      // A". A name that is not in the list selects nothing and raises no error here.
      const bool on = std::find(names.begin(), names.end(), Utf8(list.GetItemText(row, 0))) != names.end();
      // Rows not asked for are cleared explicitly, so nothing stays selected from an earlier call
      // and an empty `names` means no selection at all. The mask leaves the other state bits
      // alone.
      list.SetItemState(row, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  }
  // SendMessageW() returns after the handler has finished. The tests rely on this when they check
  // the log and the caches right after a paste, even though the device calls run on another
  // thread.
  void Command(UINT id) { SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, id, 0); }
  // The target node chosen, as a drop or a click makes it the paste target.
  void Target(int store) {
    HTREEITEM node = dlg_->StoreNode(store);
    ASSERT_NE(node, nullptr);
    // CanDropOnNode() is called for its effect as well as its answer: a node it accepts becomes
    // the paste target.
    if (!dlg_->CanDropOnNode(node)) {
      // A node a drop refuses is still the target of the paste button.
      dlg_->m_nCurrentLocation = LocationOfStore(store);
    }
  }

  // Members are destroyed in reverse order, so the window goes first, while the fake device and
  // the program folder still exist.
  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<ClipboardWindow> dlg_;
};

// Each case pastes once and checks four things: what the user was told, what the device was asked,
// what both caches hold and what is left in the copy list. In every summary, done and not done add
// up to the total, also when the paste stops early.
TEST_F(ClipboardTest, PasteWritesCountsAndStopsWhereTheTargetDoes) {
  struct Case {
    const char* name;
    int from;
    // Display names to select. The reserved "Res R" may be among them, but a cut does not count
    // it: three rows selected give "progress 7/2".
    std::vector<std::string> rows;
    UINT how;  // kIdCopy or kIdCut
    int to;
    // Changes the device or the window for one case, such as a small capacity or a failing call.
    // Null leaves the defaults.
    std::function<void(FakeDevice&, ClipboardWindow&)> set;
    // Notices and progress steps in the order they came. When the target or the device ends the
    // paste early, the box jumps to its end: with the second of three adds failing, step 1 is
    // followed by step 3. A cancel makes no such jump.
    std::vector<std::string> told;
    // Device calls as "new location" and "delete location:id". A cut deletes each original right
    // after its own copy, so a stop midway leaves at most the current contact in both stores. A
    // full store is noticed before the add and logs nothing, while an add that fails is logged.
    std::vector<std::string> log;
    std::string pc, phone;
    // A copy keeps its list so it can be pasted again. A cut that ran to its end empties it, even
    // if one original could not be deleted, but a cut broken off by a lost connection keeps all
    // its entries.
    size_t copyListAfter;
  } cases[] = {
      {"copy PC to phone", kStorePc, {"Ann A", "Bob B", "Cid C"}, kIdCopy, kStorePhone, nullptr,
       {"progress 4/3", "step 1", "step 2", "step 3", "tell Done: 3. Not done: 0. In total: 3."},
       {"new 1", "new 1", "new 1"}, "A;Ann;;; B;Bob;;; C;Cid;;; ",
       "A;Ann;;; B;Bob;;; C;Cid;;; P;Pia;;; Q;Quinn;;; R;Res;;; ", 3},
      {"cut phone to PC (the reserved one stays behind)", kStorePhone, {"Pia P", "Quinn Q", "Res R"}, kIdCut, kStorePc,
       nullptr, {"progress 7/2", "step 1", "step 2", "tell Done: 2. Not done: 0. In total: 2."},
       {"new 2", "delete 1:11", "new 2", "delete 1:12"}, "A;Ann;;; B;Bob;;; C;Cid;;; P;Pia;;; Q;Quinn;;; ",
       "R;Res;;; ", 0},
      {"target full before the second", kStorePc, {"Ann A", "Bob B"}, kIdCopy, kStorePhone,
       [](FakeDevice& d, ClipboardWindow&) { d.capacities[MEC_LOCATION_PHONE] = 4; },
       {"progress 4/2", "step 1", "step 2", "tell Done: 1. Not done: 1. In total: 2.", "tell This store is full."},
       {"new 1"}, "A;Ann;;; B;Bob;;; C;Cid;;; ", "A;Ann;;; P;Pia;;; Q;Quinn;;; R;Res;;; ", 2},
      {"the add of the second fails", kStorePc, {"Ann A", "Bob B", "Cid C"}, kIdCopy, kStorePhone,
       [](FakeDevice& d, ClipboardWindow&) { d.failNewAt = 2; },
       {"progress 4/3", "step 1", "step 3", "tell Done: 1. Not done: 2. In total: 3."}, {"new 1", "new 1"},
       "A;Ann;;; B;Bob;;; C;Cid;;; ", "A;Ann;;; P;Pia;;; Q;Quinn;;; R;Res;;; ", 3},
      {"cut: no answer to the source's delete counts the copy", kStorePhone, {"Pia P", "Quinn Q"}, kIdCut, kStorePc,
       [](FakeDevice& d, ClipboardWindow&) { d.deleteResults = {{11, MEC_ERROR_COMM_FAILURE}}; },
       {"progress 7/2", "step 1", "step 2", "tell Done: 1. Not done: 1. In total: 2."}, {"new 2", "delete 1:11"},
       "A;Ann;;; B;Bob;;; C;Cid;;; P;Pia;;; ", "P;Pia;;; Q;Quinn;;; R;Res;;; ", 2},
      {"cut: another delete failure keeps the source and goes on", kStorePhone, {"Pia P", "Quinn Q"}, kIdCut, kStorePc,
       [](FakeDevice& d, ClipboardWindow&) { d.deleteResults = {{11, MEC_ERROR_FAILURE}}; },
       {"progress 7/2", "step 1", "step 2", "tell Done: 2. Not done: 0. In total: 2."},
       {"new 2", "delete 1:11", "new 2", "delete 1:12"}, "A;Ann;;; B;Bob;;; C;Cid;;; P;Pia;;; Q;Quinn;;; ",
       "P;Pia;;; R;Res;;; ", 0},
      {"cancelled after the second", kStorePc, {"Ann A", "Bob B", "Cid C"}, kIdCopy, kStorePhone,
       [](FakeDevice&, ClipboardWindow& w) { w.cancelAfter = 2; },
       {"progress 4/3", "step 1", "step 2", "tell Done: 2. Not done: 1. In total: 3."}, {"new 1", "new 1"},
       "A;Ann;;; B;Bob;;; C;Cid;;; ", "A;Ann;;; B;Bob;;; P;Pia;;; Q;Quinn;;; R;Res;;; ", 3},
      {"a SIM without room", kStorePc, {"Ann A", "Bob B"}, kIdCopy, kStoreSim, nullptr,
       {"progress 24/2", "step 2", "tell Done: 0. Not done: 2. In total: 2."}, {}, "A;Ann;;; B;Bob;;; C;Cid;;; ",
       "P;Pia;;; Q;Quinn;;; R;Res;;; ", 2},
      {"one contact: no progress box", kStorePc, {"Cid C"}, kIdCopy, kStoreSim,
       [](FakeDevice& d, ClipboardWindow&) { d.capacities[MEC_LOCATION_SIM] = 10; },
       {"tell Done: 1. Not done: 0. In total: 1."}, {"new 0"}, "A;Ann;;; B;Bob;;; C;Cid;;; ",
       "P;Pia;;; Q;Quinn;;; R;Res;;; ", 1},
  };
  // All cases share one window and one device, so whatever a case sets or leaves behind has to be
  // reset here first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comes before Stores() and c.set. The cases count on it to drop the previous log, capacities
    // and planned failures; a phone capacity of 4 carried over would stop the next case before its
    // second add.
    device_.ResetStores();
    device_.countStored = true;
    Stores();
    dlg_->told.clear();
    // Back to zero together with cancelAfter, so that "cancelled after the second" counts from the
    // start of its own paste.
    dlg_->steps = 0;
    dlg_->cancelAfter = 0;
    // Runs after the resets, which would otherwise undo it, and before the commands it is meant to
    // affect.
    if (c.set) c.set(device_, *dlg_);
    Show(c.from, c.rows);
    Command(c.how);
    Target(c.to);
    Command(kIdPaste);
    EXPECT_EQ(dlg_->told, c.told);
    EXPECT_EQ(device_.log, c.log);
    EXPECT_EQ(Names(*dlg_->CacheOf(MEC_LOCATION_PC)), c.pc);
    EXPECT_EQ(Names(*dlg_->CacheOf(MEC_LOCATION_PHONE)), c.phone);
    EXPECT_EQ(dlg_->CopyList().size(), c.copyListAfter);
  }
}

// A contact pasted into a SIM takes one name, joined as the editor joins it
// for a SIM; one the card cannot hold whole (its name longer than the
// card's 14 characters) is named in the summary, and a cut leaves it where
// it was, while a short one moves as before.
TEST_F(ClipboardTest, ASimTakesOneNameAndACutLeavesWhatItCannotHoldWhole) {
  // Like WithNodes(), but with a mobile number too, so the test can see that the number survives
  // the move to the SIM. It uses EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  auto withMobile = [](const char* n, const char* mobile, uint32_t id) {
    TC_PBK_ENTRY e{};
    e.eLocation = MEC_LOCATION_PC;
    e.uContactId = id;
    EXPECT_TRUE(AppendField(e, PBK_KIND_N, 0x20, n));
    EXPECT_TRUE(AppendField(e, PBK_KIND_TEL, 0x22, mobile));
    StoredContact c = StoredFromEntry(e);
    cards::CardLibrary::Get().FreeFields(e.pFieldList);
    return c;
  };
  // A card that holds a name of 14 characters and a number of 20, and no other kind of field.
  // "Jürgen Müller-Lüdenscheidt" has 26 characters and is too long, while "Cid C" with its 5 fits.
  FieldLimits card;
  card.lengths[MEC_FIELD_KIND_NAME] = 14;
  card.lengths[MEC_FIELD_KIND_NUMBER] = 20;
  for (int kind = 0; kind < MEC_FIELD_KIND_COUNT; ++kind)
    card.keepsNone[kind] = kind != MEC_FIELD_KIND_NAME && kind != MEC_FIELD_KIND_NUMBER;
  // The two notices differ because a cut must also say that the originals stayed. Either one
  // follows the summary after a line break, within the same message.
  const std::string copied = "The SIM card could not hold these contacts whole and keeps only what fits of them: ";
  const std::string cut = "The SIM card could not hold these contacts whole and keeps only what fits of them; their "
                          "originals were not cut and stay where they were: ";
  const std::string long_ = "Müller-Lüdenscheidt;Jürgen;;;";
  // A contact that does not fit still counts as done, since a copy was written. What shows that
  // the original was kept is the missing "delete" in the log. The SIM cache is expected to hold
  // the whole joined name in the second name part, not its first 14 characters.
  const struct Case {
    const char* what;
    UINT how;
    // The order given here does not matter, as the paste follows the list. In the last case Cid is
    // written and deleted first, although Jürgen is named first.
    std::vector<std::string> rows;
    std::vector<std::string> told, log;
    std::string pc, sim;
  } cases[] = {
      {"copy of a long name", kIdCopy, {"Jürgen Müller-Lüdenscheidt"},
       {"tell Done: 1. Not done: 0. In total: 1.\n" + copied + "Jürgen Müller-Lüdenscheidt"}, {"new 0"},
       "C;Cid;;; " + long_ + " ", ";Jürgen Müller-Lüdenscheidt;;; "},
      {"cut of a long name: the original stays", kIdCut, {"Jürgen Müller-Lüdenscheidt"},
       {"tell Done: 1. Not done: 0. In total: 1.\n" + cut + "Jürgen Müller-Lüdenscheidt"}, {"new 0"},
       "C;Cid;;; " + long_ + " ", ";Jürgen Müller-Lüdenscheidt;;; "},
      {"cut of a short name: moved", kIdCut, {"Cid C"}, {"tell Done: 1. Not done: 0. In total: 1."},
       {"new 0", "delete 2:3"}, long_ + " ", ";Cid C;;; "},
      {"cut of both (in the list's order)", kIdCut, {"Jürgen Müller-Lüdenscheidt", "Cid C"},
       {"progress 25/2", "step 1", "step 2",
        "tell Done: 2. Not done: 0. In total: 2.\n" + cut + "Jürgen Müller-Lüdenscheidt"},
       {"new 0", "delete 2:3", "new 0"}, long_ + " ", ";Cid C;;; ;Jürgen Müller-Lüdenscheidt;;; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device_.ResetStores();
    device_.countStored = true;
    // Room has to be granted after the reset, because the SIM has none by default, as the case "a
    // SIM without room" shows.
    device_.capacities[MEC_LOCATION_SIM] = 250;
    device_.fieldLimits[MEC_LOCATION_SIM] = card;
    // The ids are 1 and 3, so "delete 2:3" in the log is Cid's original on the PC.
    device_.contacts[MEC_LOCATION_PC] = {withMobile(long_.c_str(), "+4930123456", 1),
                                         withMobile("C;Cid;;;", "0171", 3)};
    device_.contacts[MEC_LOCATION_SIM] = {};
    for (int location : {MEC_LOCATION_PC, MEC_LOCATION_SIM}) dlg_->ReloadStoreCache(location);
    dlg_->m_bPcLoaded = 1;
    dlg_->told.clear();
    dlg_->steps = 0;
    Show(kStorePc, c.rows);
    Command(c.how);
    Target(kStoreSim);
    Command(kIdPaste);
    EXPECT_EQ(dlg_->told, c.told);
    EXPECT_EQ(device_.log, c.log);
    EXPECT_EQ(Names(*dlg_->CacheOf(MEC_LOCATION_PC)), c.pc);
    EXPECT_EQ(Names(*dlg_->CacheOf(MEC_LOCATION_SIM)), c.sim);
    // The SIM's copies keep their numbers, and only one name each.
    for (const StoredContact& onSim : device_.contacts[MEC_LOCATION_SIM]) {
      std::vector<std::string> fields;
      for (const ContactField& f : onSim.fields) fields.push_back(f.name);
      // Compares order as well as content: the name first, then the number, and no second name
      // field.
      EXPECT_EQ(fields, (std::vector<std::string>{"N", "TEL;CELL"}));
    }
  }
}

// An export or a new SMS collects into its own list: a cut waiting in the
// clipboard is pasted as it was cut, and the exported contacts stay where
// they are. A paste (Ctrl+V comes to the same) after an export alone
// pastes nothing.
TEST_F(ClipboardTest, AnExportOrANewSmsBetweenCutAndPasteLeavesTheClipboard) {
  Stores();
  auto exportCsv = [&] {
    vt::Answer pick;
    pick.kind = vt::ModalKind::FilePicker;
    pick.text = velmar::Utf8ToUtf16((program_.path() / "b.csv").string());
    pick.result = IDOK;
    // The answer has to be queued before the command is sent, as the file dialog opens and closes
    // inside that call.
    vt::AnswerNext(pick);
    Command(kCmdExportCsv);
  };
  // Only an export: a paste writes nothing.
  Show(kStorePc, {"Bob B"});
  exportCsv();
  EXPECT_EQ(Names(dlg_->ExportList()), "B;Bob;;; ");
  EXPECT_TRUE(dlg_->CopyList().empty());
  Target(kStorePhone);
  Command(kIdPaste);
  // With nothing in the copy list, a paste ends before it reaches the device and shows no summary
  // either.
  EXPECT_TRUE(device_.log.empty());
  EXPECT_TRUE(dlg_->told.empty());

  // This function is set for the class, not for one window, so it would outlive the test. It is
  // set back to null at the end.
  CContactsPaneDlg::SetNewSmsFunction([](int, CString) {});
  PluginModule* messages = reinterpret_cast<PluginModule*>(dlg_.get());
  dlg_->m_ppMessagePlugin = &messages;
  Show(kStorePc, {"Ann A"});
  Command(kIdCut);
  Show(kStorePc, {"Bob B"});
  exportCsv();
  Show(kStorePc, {"Cid C"});
  Command(kCmdNewSms);
  // The SMS command replaced the export list instead of adding to it: Bob from the export before
  // is gone. Ann, who was cut before both, is still in the copy list.
  EXPECT_EQ(Names(dlg_->ExportList()), "C;Cid;;; ");
  EXPECT_EQ(Names(dlg_->CopyList()), "A;Ann;;; ");
  Target(kStorePhone);
  Command(kIdPaste);
  // The log shows that the waiting clipboard was still a cut: Ann is added to the phone and then
  // deleted from the PC, where her id is 1.
  EXPECT_EQ(device_.log, (std::vector<std::string>{"new 1", "delete 2:1"}));
  EXPECT_EQ(Names(*dlg_->CacheOf(MEC_LOCATION_PC)), "B;Bob;;; C;Cid;;; ");
  EXPECT_EQ(Names(*dlg_->CacheOf(MEC_LOCATION_PHONE)), "A;Ann;;; P;Pia;;; Q;Quinn;;; R;Res;;; ");
  // Cleared before `messages`, the local variable it points to, goes out of scope.
  dlg_->m_ppMessagePlugin = nullptr;
  CContactsPaneDlg::SetNewSmsFunction(nullptr);
}

TEST_F(ClipboardTest, APhoneTargetWithoutAPhoneWritesNothing) {
  Stores();
  Show(kStorePc, {"Ann A"});
  Command(kIdCopy);
  Target(kStorePhone);
  // The link goes down after the target was chosen, so it is the paste itself that has to notice,
  // not the check on the node.
  dlg_->m_nLinkState = kLinkDown;
  Command(kIdPaste);
  // This is the one notice expected: no progress box and no summary. The text is looked up by its
  // key, so the check does not depend on the wording.
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell " + Utf8(dlg_->GetString(u"CAL_PASTE_PHONE_DISCONNECT"))});
  EXPECT_TRUE(device_.log.empty());
}

// A drag copies the selection; the PC node takes the drop, the second SIM
// and a phone without link refuse it.
TEST_F(ClipboardTest, DraggedRowsDropOnThePcNode) {
  Stores();
  Show(kStorePhone, {"Pia P", "Res R"});
  // The drag is started by sending the list's notification by hand. SendMessageW() has run the
  // handler by the time the next line checks the result.
  NMHDR header{dlg_->List().GetSafeHwnd(), static_cast<UINT_PTR>(kIdList), LVN_BEGINDRAG};
  SendMessageW(dlg_->GetSafeHwnd(), WM_NOTIFY, kIdList, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(dlg_->m_bDragging, 1);
  ASSERT_EQ(dlg_->CopyList().size(), 1u);  // the reserved contact is left out
  // Gives up the mouse capture by hand, since no button is released here. The drop is then made by
  // calling DropOnNode() directly.
  ReleaseCapture();
  dlg_->m_nLinkState = kLinkDown;
  EXPECT_FALSE(dlg_->CanDropOnNode(dlg_->StoreNode(kStorePhone)));
  // A refused node also disables the paste button, so the check above has to run first.
  EXPECT_FALSE(dlg_->m_btPaste.IsWindowEnabled());
  dlg_->m_nLinkState = kLinkUp;
  ASSERT_TRUE(dlg_->CanDropOnNode(dlg_->StoreNode(kStorePc)));
  dlg_->DropOnNode(dlg_->StoreNode(kStorePc));
  // A drag is a copy: one add to the PC and no delete on the phone.
  EXPECT_EQ(device_.log, std::vector<std::string>{"new 2"});
  EXPECT_EQ(Names(*dlg_->CacheOf(MEC_LOCATION_PC)), "A;Ann;;; B;Bob;;; C;Cid;;; P;Pia;;; ");
  // The phone's list read again: the PC's copy stays whole.
  device_.contacts[MEC_LOCATION_PHONE].clear();
  // Replaces the phone cache the pasted contact came from. The PC cache must not depend on those
  // entries.
  dlg_->ReloadStoreCache(MEC_LOCATION_PHONE);
  EXPECT_EQ(Names(*dlg_->CacheOf(MEC_LOCATION_PC)), "A;Ann;;; B;Bob;;; C;Cid;;; P;Pia;;; ");
}

// A cut's paste and a delete ask the phone on the batch's thread, never the
// window's; the caches follow on the window's thread once the batch is over.
TEST_F(ClipboardTest, APasteAndADeleteCallThePhoneOffTheWindowsThread) {
  Stores();
  // Leaves only the calls made by this test, so that the exact counts below hold.
  device_.newThreads.clear();
  device_.deleteThreads.clear();
  Show(kStorePhone, {"Pia P", "Quinn Q"});
  Command(kIdCut);
  Target(kStorePc);
  Command(kIdPaste);
  EXPECT_EQ(Names(*dlg_->CacheOf(MEC_LOCATION_PC)), "A;Ann;;; B;Bob;;; C;Cid;;; P;Pia;;; Q;Quinn;;; ");
  EXPECT_EQ(Names(*dlg_->CacheOf(MEC_LOCATION_PHONE)), "R;Res;;; ");
  Show(kStorePc, {"Ann A", "Bob B"});
  Command(kIdDelete);
  EXPECT_EQ(Names(*dlg_->CacheOf(MEC_LOCATION_PC)), "C;Cid;;; P;Pia;;; Q;Quinn;;; ");
  // Two adds come from the paste. The four deletes are the two originals of the cut and the two
  // contacts removed by the delete command. The counts are asserted first because the loops below
  // would pass on empty lists.
  ASSERT_EQ(device_.newThreads.size(), 2u);
  ASSERT_EQ(device_.deleteThreads.size(), 4u);
  for (const std::thread::id& thread : device_.newThreads) EXPECT_NE(thread, std::this_thread::get_id());
  for (const std::thread::id& thread : device_.deleteThreads) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(ClipboardTest, TheExportMenuGreysByTheSelectionAndTheLink) {
  Stores();
  struct Case {
    bool selected;
    int link;
    // One digit for each command in the order of the loop below, 1 for enabled. "00101" means that
    // only the PC and vCard backups are available. A selection enables the first two, and the link
    // enables the phone backup.
    const char* enabled;  // 32771, 32772, 32781, 32782, 32783
  } cases[] = {{false, kLinkDown, "00101"}, {false, kLinkUp, "00111"}, {true, kLinkDown, "11101"},
               {true, kLinkUp, "11111"}};
  for (const Case& c : cases) {
    Show(kStorePc, c.selected ? std::vector<std::string>{"Ann A"} : std::vector<std::string>{});
    dlg_->m_nLinkState = c.link;
    // The menu is built again for each case, after both the selection and the link state are set.
    dlg_->BuildExportMenu();
    HMENU popup = GetSubMenu(dlg_->ExportMenu(), 0);
    std::string enabled;
    for (UINT id : {kCmdExportCsv, kCmdExportOutlook, kCmdBackupPc, kCmdBackupPhone, kCmdBackupVcard})
      enabled += (GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) ? '0' : '1';
    EXPECT_EQ(enabled, c.enabled) << c.selected << c.link;
  }
}

TEST_F(ClipboardTest, TheCsvCommandTakesANewFileOfEitherCase) {
  Stores();
  // The order matters: the two accepted names come first, so a count still at 2 after "x.txt"
  // means that the name was turned away.
  for (const char* name : {"x.CSV", "new.csv", "x.txt"}) {
    Show(kStorePc, {"Ann A"});
    const std::string path = (program_.path() / name).string();
    vt::Answer pick;
    pick.kind = vt::ModalKind::FilePicker;
    pick.text = velmar::Utf8ToUtf16(path);
    pick.result = IDOK;
    vt::AnswerNext(pick);
    Command(kCmdExportCsv);
    if (std::string(name) == "x.txt") EXPECT_EQ(dlg_->exported.size(), 2u);
    else EXPECT_EQ(dlg_->exported.back(), path);
  }
  // Nothing selected: no file is asked for.
  Show(kStorePc, {});
  Command(kCmdExportCsv);
  // All three queued answers were used, the one for "x.txt" included: the dialog did open for it,
  // and its name was refused afterwards.
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  EXPECT_EQ(dlg_->exported.size(), 2u);

  // Each cell is followed by a TAB and a blank, the last one too, so a row ends in a separator.
  std::u16string row;
  csv::WriteCsvCell(row, u"a");
  csv::WriteCsvCell(row, u"b");
  EXPECT_EQ(row, u"a\t b\t ");
}

TEST_F(ClipboardTest, TheKindOfABackupAndFilesThatNameNone) {
  struct Case {
    const char* name;
    const char* xml;  // null: no file
    // Results of asking for a phone backup (1) and a PC backup (2): 0 if the file is of that kind,
    // 1 if it is of the other kind, -1 if no kind can be told. In "the last recognised wins", 2
    // overrides the earlier 1, and the unknown 9 changes nothing.
    int asPhone, asPc;
  } cases[] = {
      {"phone", "<ROOT><ITEM><eLocation>1</eLocation></ITEM><ITEM><eLocation>0</eLocation></ITEM>"
                "<ITEM><eLocation>3</eLocation></ITEM></ROOT>", 0, 1},
      {"pc", "<ROOT><ITEM><eLocation>2</eLocation></ITEM></ROOT>", 1, 0},
      {"the last recognised wins", "<ROOT><ITEM><eLocation>1</eLocation></ITEM><ITEM><eLocation>2</eLocation></ITEM>"
                                   "<ITEM><eLocation>9</eLocation></ITEM></ROOT>", 1, 0},
      {"no ITEM", "<ROOT><OTHER/></ROOT>", -1, -1},
      {"only unknown values", "<ROOT><ITEM><eLocation>7</eLocation></ITEM><ITEM><eLocation>x</eLocation></ITEM></ROOT>",
       -1, -1},
      {"unreadable", "<ROOT><ITEM>", -1, -1},
      {"missing", nullptr, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = program_.path() / "backup.xml";
    // Every case uses the same file name, so the "missing" case would otherwise find the file of
    // the case before it.
    std::filesystem::remove(file);
    if (c.xml) {
      // The stream is a temporary and closes at the end of this statement, so the file is complete
      // when xmllint reads it.
      std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << c.xml << "\n";
      // Checks the test's own data with a separate parser: every sample but "unreadable" has to be
      // well-formed. Without xmllint installed, the well-formed cases fail here.
      const bool wellFormed = std::system(("xmllint --noout '" + file.string() + "' 2>/dev/null").c_str()) == 0;
      EXPECT_EQ(wellFormed, std::string(c.name) != "unreadable");
    }
    dlg_->told.clear();
    const CString path(velmar::Utf8ToUtf16(file.string()).c_str());
    EXPECT_EQ(dlg_->Xml().CheckBackupFileKind(path, 1), c.asPhone);
    EXPECT_EQ(dlg_->Xml().CheckBackupFileKind(path, 2), c.asPc);
    // A notice is shown for each call that cannot tell the kind, so two calls give two. A file of
    // the other kind is reported through the result alone.
    EXPECT_EQ(dlg_->told.size(), c.asPhone < 0 ? 2u : 0u);
  }
}

TEST_F(ClipboardTest, TheNotesProgramIsFoundOnlyInAPlainFolder) {
  // Writes the default value of a key. RegCreateKeyExW() opens a key that already exists, which
  // lets each case overwrite the server path.
  auto setDefault = [](const std::u16string& key, const std::u16string& value) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the closing null: "{AB-CD}" has 7 characters, so (7 + 1) *
    // 2 = 16.
    RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(h);
  };
  // Nothing registered, as on any install here.
  EXPECT_FALSE(dlg_->Notes().FindNotesPath());
  // The search goes from the program's name to its class id, from there to the LocalServer32 path,
  // and takes the folder of that path.
  setDefault(u"SOFTWARE\\Classes\\Notes.Link\\CLSID", u"{AB-CD}");
  const std::u16string server = u"SOFTWARE\\Classes\\CLSID\\{AB-CD}\\LocalServer32";
  struct Case {
    const char* folder;
    const char* program;
    // `create` decides whether the program file exists; the folder is made in every case. "Gone"
    // therefore fails for want of the file, while "a:b" has the file and is refused for its name.
    // Blanks, quotes, & and % are accepted, and %PATH% is not expanded.
    bool create, found;
  } cases[] = {
      {"Notes", "notes.exe", true, true},
      {"Lotus Notes", "nlnotes-client.exe", true, true},
      {"A&B %PATH% \"x\"", "notes.exe", true, true},
      {"a:b", "notes.exe", true, false},
      {"Gone", "notes.exe", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::filesystem::path folder = program_.path() / c.folder;
    std::filesystem::create_directories(folder);
    if (c.create) std::ofstream(folder / c.program) << "x";
    setDefault(server, velmar::Utf8ToUtf16((folder / c.program).string()));
    // Drops the folder remembered from the case before, so that the registry is read again.
    dlg_->Notes().ForgetFolder();
    EXPECT_EQ(dlg_->Notes().FindNotesPath(), c.found);
    // The folder must come back exactly as registered, and must be empty after a failed search.
    EXPECT_EQ(Utf8(dlg_->Notes().Folder()), c.found ? folder.string() : "");
  }
}
