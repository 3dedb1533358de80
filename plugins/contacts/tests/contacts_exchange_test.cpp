// The contacts exchange's frame: the export and import menus and their
// greying, the routing of the exchange commands, the storing of imported
// contacts with the progress box and the result message (against the test's
// device layer and against the simulated phone), the same-name question and
// the load-progress window.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/protocol/RecordWire.h"
#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/menu.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/window/testing.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/NewContactAskDlg.h"
#include "plugins/contacts/exchange/PbProcessDlg.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace contacts;
using namespace contacts::test;
namespace vt = velmar::testing;

namespace {

// The window with its notice boxes and exchange handlers recorded.
class ExchangeWindow : public NoticeRecorder {
 public:
  std::vector<std::string> handled;
  bool recordHandlers = true;

#define VELMAR_RECORD(name) \
  void name() override { recordHandlers ? handled.push_back(#name) : CContactsPaneDlg::name(); }
  VELMAR_RECORD(OnExportCsv)
  VELMAR_RECORD(OnExportOutlook)
  VELMAR_RECORD(OnBackupPcData)
  VELMAR_RECORD(OnBackupPhoneData)
  VELMAR_RECORD(OnBackupVcards)
  VELMAR_RECORD(OnExportNotes)
  VELMAR_RECORD(OnImportCsv)
  VELMAR_RECORD(OnImportOutlook)
  VELMAR_RECORD(OnRestorePcData)
  VELMAR_RECORD(OnRestorePhoneData)
  VELMAR_RECORD(OnRestoreVcards)
  VELMAR_RECORD(OnImportNotes)
  VELMAR_RECORD(OnImportAddressBook)
#undef VELMAR_RECORD
};

// "1" for each enabled item of the menu's pop-up, "0" for a greyed one, in
// the menu's order, with the items' ids and texts.
struct MenuSeen {
  std::vector<UINT> ids;
  std::vector<std::string> texts;
  std::string enabled;
};
MenuSeen Look(HMENU menu) {
  MenuSeen seen;
  HMENU popup = GetSubMenu(menu, 0);
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    const UINT id = GetMenuItemID(popup, i);
    WCHAR text[128] = {};
    GetMenuStringW(popup, id, text, 128, MF_BYCOMMAND);
    seen.ids.push_back(id);
    seen.texts.push_back(velmar::Utf16ToUtf8(text));
    seen.enabled += (GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) ? '0' : '1';
  }
  return seen;
}

StoredContact Named(int location, const char* n, uint32_t id) {
  TC_PBK_ENTRY e{};
  e.eLocation = static_cast<_MEC_LOCATION>(location);
  e.uContactId = id;
  e.pFieldList = cards::CardLibrary::Get().Emit(PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, n);
  StoredContact c = StoredFromEntry(e);
  cards::CardLibrary::Get().FreeFields(e.pFieldList);
  return c;
}

std::vector<std::string> NamesIn(const std::vector<ContactRef>& cache) {
  std::vector<std::string> names;
  for (const ContactRef& c : cache)
    for (const ContactField& f : c->fields)
      if (f.id == FIELD_ID_N) names.push_back(velmar::Utf16ToUtf8(f.text));
  return names;
}

// An import source of `count` contacts named "Row;<i>" with a mobile number;
// it checks that each contact starts from a cleared entry.
NextImported Rows(int count, int* cleared = nullptr) {
  auto i = std::make_shared<int>(0);
  return [i, count, cleared](TC_PBK_ENTRY& entry) {
    if (*i == count) return false;
    if (cleared && !entry.pFieldList && entry.uContactId == 0) ++*cleared;
    ++*i;
    const std::string n = "Row;" + std::to_string(*i);
    EXPECT_TRUE(AppendField(entry, PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, n.c_str()));
    EXPECT_TRUE(AppendField(entry, PBK_KIND_TEL, 2, ("+49170" + std::to_string(*i)).c_str()));
    return true;
  };
}

}  // namespace

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
    dlg_ = std::make_unique<ExchangeWindow>();
    ASSERT_TRUE(dlg_->CreateHidden());
    dlg_->ShowWindow(SW_SHOW);
    device_.countStored = true;
    device_.contacts[MEC_LOCATION_PC] = {Named(2, "A;Ann;;;", 1), Named(2, "B;Bob;;;", 2), Named(2, "C;Cid;;;", 3)};
    device_.contacts[MEC_LOCATION_PHONE] = {Named(1, "P;Pia;;;", 11)};
    for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE}) dlg_->ReloadStoreCache(location);
    dlg_->m_bPcLoaded = 1;
    dlg_->m_bPhoneLoaded = 1;
  }
  void TearDown() override {
    vt::ClearAnswers();
    dlg_->ReleaseTreeData();
  }
  void SelectRows(int count) {
    ASSERT_TRUE(vt::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(kStorePc)));
    CSortListCtrl& list = dlg_->List();
    for (int row = 0; row < list.GetItemCount(); ++row)
      list.SetItemState(row, row < count ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
  void Command(UINT id) { SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, id, 0); }
  // A command no handler takes: it only makes the menus anew.
  static constexpr UINT kAnyCommand = 40000;

  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<ExchangeWindow> dlg_;
};

// Each menu is made anew before every command, so a click on its button
// pops it up greyed for the state of that moment.
TEST_F(ExchangeTest, TheMenusGreyByTheSelectionTheStoreAndTheLink) {
  const MenuSeen exportMenu = Look(dlg_->ExportMenu());
  EXPECT_EQ(exportMenu.ids, (std::vector<UINT>{32771, 32772, 32781, 32782, 32783}));
  EXPECT_EQ(exportMenu.texts[0], "Export to a CSV file");
  const MenuSeen importMenu = Look(dlg_->ImportMenu());
  EXPECT_EQ(importMenu.ids, (std::vector<UINT>{32775, 32776, 32784, 32785, 32786}));
  EXPECT_EQ(importMenu.texts, (std::vector<std::string>{"Import from a CSV file", "Import from the desktop address book",
                                                        "Restore the PC's contacts", "Restore the phone's contacts",
                                                        "Restore from vCard files"}));

  // Export: CSV and Outlook need a selection, the phone's backup the link.
  struct ExportCase {
    int selected, state;
    const char* enabled;
  } exports[] = {
      {0, 0, "00101"}, {0, 1, "00111"}, {0, 2, "00101"}, {1, 0, "11101"}, {1, 1, "11111"},
      {1, 2, "11101"}, {3, 0, "11101"}, {3, 1, "11111"}, {3, 2, "11101"},
  };
  for (const ExportCase& c : exports) {
    SelectRows(c.selected);
    dlg_->m_nLinkState = c.state;
    Command(kAnyCommand);
    EXPECT_EQ(Look(dlg_->ExportMenu()).enabled, c.enabled) << c.selected << " selected, state " << c.state;
  }

  // Import: no file or address book into a SIM card; the phone's restore
  // needs the link.
  struct ImportCase {
    int location, state;
    const char* enabled;
  } imports[] = {
      {2, 0, "11101"}, {2, 1, "11111"}, {2, 2, "11101"}, {1, 0, "11101"}, {1, 1, "11111"}, {1, 2, "11101"},
      {0, 0, "00101"}, {0, 1, "00111"}, {0, 2, "00101"}, {4, 0, "00101"}, {4, 1, "00111"}, {4, 2, "00101"},
  };
  for (const ImportCase& c : imports) {
    dlg_->m_nCurrentLocation = c.location;
    dlg_->m_nLinkState = c.state;
    Command(kAnyCommand);
    EXPECT_EQ(Look(dlg_->ImportMenu()).enabled, c.enabled) << "location " << c.location << ", state " << c.state;
  }
}

TEST_F(ExchangeTest, EachCommandReachesItsHandler) {
  const struct {
    UINT id;
    const char* handler;
  } cases[] = {
      {32771, "OnExportCsv"},       {32772, "OnExportOutlook"},    {32774, "OnExportNotes"},
      {32775, "OnImportCsv"},       {32776, "OnImportOutlook"},    {32778, "OnImportAddressBook"},
      {32780, "OnImportNotes"},     {32781, "OnBackupPcData"},     {32782, "OnBackupPhoneData"},
      {32783, "OnBackupVcards"},    {32784, "OnRestorePcData"},    {32785, "OnRestorePhoneData"},
      {32786, "OnRestoreVcards"},
  };
  for (const auto& c : cases) {
    dlg_->handled.clear();
    Command(c.id);
    EXPECT_EQ(dlg_->handled, std::vector<std::string>{c.handler}) << c.id;
  }
  // 32773 and 32777/32779 (the menus' placeholders) reach nothing.
  dlg_->handled.clear();
  for (UINT id : {32773u, 32777u, 32779u}) Command(id);
  EXPECT_TRUE(dlg_->handled.empty());
  EXPECT_TRUE(dlg_->told.empty());
  // A click on the Import button makes its menu for the store shown at that
  // moment, then pops it up: CSV import cannot be chosen for a SIM card.
  for (int location : {MEC_LOCATION_SIM, MEC_LOCATION_PC}) {
    dlg_->handled.clear();
    dlg_->m_nCurrentLocation = location;
    vt::Answer choose;
    choose.kind = vt::ModalKind::Menu;
    choose.result = kCmdImportCsv;
    vt::AnswerNext(choose);
    ASSERT_TRUE(vt::ClickButton(dlg_->m_btImport.GetSafeHwnd()));
    vt::PumpFor(50);
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    EXPECT_EQ(dlg_->handled, location == MEC_LOCATION_PC ? std::vector<std::string>{"OnImportCsv"}
                                                         : std::vector<std::string>{})
        << location;
  }
}

// The row-by-row import against the test's device layer: what the box and
// the message show, what the caches take, and where it stops.
TEST_F(ExchangeTest, TheRowImportStoresCountsAndStopsAsTheStoreAnswers) {
  const auto E = [](int n) { return static_cast<_MEC_ERROR>(n); };
  struct Case {
    const char* name;
    int location, rows, total;
    std::vector<_MEC_ERROR> answers;
    int cancelAfter;
    std::vector<std::string> told;
    int stored, refused;
    std::vector<std::string> cacheGains;
  } cases[] = {
      {"refused, then the link lost at the fourth", 1, 5, 5, {E(0), E(6), E(0), E(7), E(0)}, 0,
       {"progress 4/5", "step 1", "step 2", "step 3", "step 5", "tell Imported: 2. Refused: 1. In total: 5."},
       2, 1, {"Row;1;;;", "Row;3;;;"}},
      {"the link lost at the first", 1, 5, 5, {E(7)}, 0,
       {"progress 4/5", "close", "tell Imported: 0. Refused: 0. In total: 5."}, 0, 0, {}},
      {"cancelled after two", 2, 4, 4, {}, 2,
       {"progress 3/4", "step 1", "step 2", "close", "tell Imported: 2. Refused: 0. In total: 4."}, 2, 0,
       {"Row;1;;;", "Row;2;;;"}},
      {"all into the PC", 2, 2, 2, {}, 0,
       {"progress 3/2", "step 1", "step 2", "close", "tell Imported: 2. Refused: 0. In total: 2."}, 2, 0,
       {"Row;1;;;", "Row;2;;;"}},
      {"the input ends before its count", 2, 1, 3, {}, 0,
       {"progress 3/3", "step 1", "close", "tell Imported: 1. Refused: 0. In total: 3."}, 1, 0, {"Row;1;;;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_.ResetStores();
    device_.contacts[MEC_LOCATION_PC] = {Named(2, "A;Ann;;;", 1)};
    device_.contacts[MEC_LOCATION_PHONE] = {Named(1, "P;Pia;;;", 11)};
    for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE}) dlg_->ReloadStoreCache(location);
    device_.newResults = c.answers;
    dlg_->told.clear();
    dlg_->steps = 0;
    dlg_->cancelAfter = c.cancelAfter;
    int cleared = 0;
    const ImportCounts counts =
        dlg_->Rows().Run(u"PB_MSG_PasteData_STR", c.location, c.total, Rows(c.rows, &cleared), true);
    EXPECT_EQ(dlg_->told, c.told);
    EXPECT_EQ(counts.stored, c.stored);
    EXPECT_EQ(counts.refused, c.refused);
    EXPECT_EQ(counts.linkLost, std::find(c.answers.begin(), c.answers.end(), E(7)) != c.answers.end());
    EXPECT_EQ(counts.cancelled, c.cancelAfter != 0);
    EXPECT_EQ(cleared, counts.handled() + (counts.linkLost ? 1 : 0));
    std::vector<std::string> names = NamesIn(*dlg_->CacheOf(c.location));
    names.erase(names.begin());  // the one stored before
    EXPECT_EQ(names, c.cacheGains);
    // The copies in the cache own their fields: the number is there, after
    // the name, in the order the import made them.
    for (const ContactRef& added : *dlg_->CacheOf(c.location)) {
      if (added->contactId == 1 || added->contactId == 11) continue;
      ASSERT_EQ(added->fields.size(), 2u);
      EXPECT_EQ(added->fields[1].name, "TEL;CELL");
    }
  }
  // A contact of a SIM is stored, but with the PC and phone caches only it
  // joins no cache.
  device_.ResetStores();
  dlg_->ReloadStoreCache(MEC_LOCATION_SIM);
  dlg_->cancelAfter = 0;
  const ImportCounts sim = dlg_->Rows().Run(u"PB_MSG_PasteData_STR", MEC_LOCATION_SIM, 1, Rows(1), true);
  EXPECT_EQ(sim.stored, 1);
  EXPECT_EQ(device_.contacts[MEC_LOCATION_SIM].size(), 1u);
  EXPECT_TRUE(dlg_->CacheOf(MEC_LOCATION_SIM)->empty());
  TC_PBK_ENTRY entry{};
  EXPECT_EQ(StoreImported(dlg_->Stores(), entry, MEC_LOCATION_SIM, false), StoreOutcome::Stored);
  EXPECT_EQ(dlg_->CacheOf(MEC_LOCATION_SIM)->size(), 1u);
}

// The same-name question: each answer's flags, and IDCANCEL for all.
TEST_F(ExchangeTest, TheSameNameQuestionAnswersByItsFlags) {
  CUINewContactAskDlg fresh(dlg_.get());
  EXPECT_EQ(std::vector<int>({fresh.m_bAskCancel, fresh.m_bAskNew, fresh.m_bAskReplace}), std::vector<int>({1, 1, 0}));
  const struct {
    const char* answer;
    int button;  // 0: Esc
    std::vector<int> flags;  // cancel, new, replace
  } cases[] = {
      {"replace", 1080, {0, 0, 1}},
      {"new", 1105, {0, 1, 0}},
      {"cancel", IDCANCEL, {1, 1, 0}},
      {"Esc", 0, {1, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    CUINewContactAskDlg ask(dlg_.get());
    // The flags of an earlier answer do not leak into this one.
    ask.m_bAskCancel = 9, ask.m_bAskNew = 9, ask.m_bAskReplace = 9;
    std::vector<std::string> seen;
    vt::AnswerNext({vt::ModalKind::Dialog, 0, {}, 0, {}, [&](HWND box) {
                      for (const auto& control : vt::ReadControls(box)) seen.push_back(velmar::Utf16ToUtf8(control.text));
                      // Its body drags it: it has no title bar.
                      RECT place{};
                      GetWindowRect(box, &place);
                      EXPECT_EQ(SendMessageW(box, WM_NCHITTEST, 0, MAKELPARAM(place.left + 5, place.top + 5)), HTCAPTION);
                      if (c.button) vt::ClickButton(box, c.button);
                      else vt::PressKey(box, VK_ESCAPE);
                    }});
    EXPECT_EQ(ask.DoModal(), IDCANCEL);
    EXPECT_EQ(std::vector<int>({ask.m_bAskCancel, ask.m_bAskNew, ask.m_bAskReplace}), c.flags);
    EXPECT_EQ(Utf8(ask.m_lbQuestion.m_strText), "A contact of this name exists already. Replace it or add a new one?");
    EXPECT_EQ(ask.m_lbQuestion.m_nFormat, static_cast<UINT>(DT_LEFT));
    for (const char* label : {"Replace", "New", "Cancel"})
      EXPECT_NE(std::find(seen.begin(), seen.end(), label), seen.end()) << label;
  }
  // Message 1109 applies the texts again (here: the changed language file).
  program_.SetText(u"UI_PUBLIC_REPLACE", u"Overwrite");
  CUINewContactAskDlg ask(dlg_.get());
  std::string before, after;
  vt::AnswerNext({vt::ModalKind::Dialog, 0, {}, 0, {}, [&](HWND box) {
                    before = TextOf(GetDlgItem(box, 1080));
                    SendMessageW(box, kMsgEditorLanguage, 0, 0);
                    after = TextOf(GetDlgItem(box, 1080));
                    vt::ClickButton(box, IDCANCEL);
                  }});
  ask.DoModal();
  EXPECT_EQ(after, "Overwrite");
}

// The load-progress window: titled for the load to find it, showing what
// the load sends, deaf to Esc, ended by WM_CLOSE.
TEST_F(ExchangeTest, TheLoadProgressWindowShowsTheLoadsTextsAndIgnoresEsc) {
  CUIPbProcessDlg progress(dlg_.get());
  std::string title, label, count;
  bool shownAfterEsc = false;
  progress.m_onShown = [&] { title = TextOf(progress.GetSafeHwnd()); };
  vt::AnswerNext({vt::ModalKind::Dialog, 0, {}, 0, {}, [&](HWND box) {
                    vt::PressKey(box, VK_ESCAPE);
                    shownAfterEsc = IsWindowVisible(box) != FALSE;
                    EXPECT_EQ(SendMessageW(box, kMsgProcessText, reinterpret_cast<WPARAM>(u"Phone"),
                                           reinterpret_cast<LPARAM>(u"(3/10)")),
                              1);
                    label = Utf8(progress.m_label.m_strText);
                    count = Utf8(progress.m_count.m_strText);
                    PostMessageW(box, WM_CLOSE, 0, 0);
                  }});
  progress.DoModal();
  EXPECT_EQ(title, "Velmar - please wait");
  EXPECT_TRUE(shownAfterEsc);
  EXPECT_EQ(label, "Phone");
  EXPECT_EQ(count, "(3/10)");
}

// The storing contract over the facade: the simulated phone refuses the
// second contact and the link drops at the fourth.
TEST(ExchangeWithThePhone, AnImportStopsWhereTheLinkDropsAndCountsTheRefusedApart) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForThePhone(link);
  {
    ExchangeWindow dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    ASSERT_NO_FATAL_FAILURE(OpenThePhoneStore(dlg, link));
    const size_t before = dlg.CacheOf(MEC_LOCATION_PHONE)->size();
    const size_t cardsBefore = link.Phone().Records().Records(recwire::kContacts, recwire::kMemoryPhone).size();

    // The phone answers the second write with a status (the record is not
    // taken) and refuses the fourth outright, which the device layer
    // reports as the lost link (7).
    std::atomic<int> writes{0};
    link.Phone().SetHandler(recwire::kCmdWrite, [&](const phoneproto::Frame& f) -> std::optional<phonesim::Reply> {
      const int n = ++writes;
      if (n == 2) {
        recwire::WriteReply refused;
        refused.status = recwire::kStatusBadRequest;
        return phonesim::Reply{1, recwire::EncodePayload(refused)};
      }
      if (n == 4) return phonesim::Reply{0, {}};
      auto payload = link.Phone().Records().Handle(recwire::kCmdWrite, f.payload);
      return phonesim::Reply{1, payload ? *payload : std::vector<uint8_t>{}};
    });
    const ImportCounts counts = dlg.Rows().Run(u"PB_MSG_PasteData_STR", MEC_LOCATION_PHONE, 5, Rows(5), true);
    EXPECT_EQ(counts.stored, 2);
    EXPECT_EQ(counts.refused, 1);
    EXPECT_TRUE(counts.linkLost);
    EXPECT_EQ(writes.load(), 4);
    EXPECT_EQ(dlg.told, (std::vector<std::string>{"progress 4/5", "step 1", "step 2", "step 3", "step 5",
                                                  "tell Imported: 2. Refused: 1. In total: 5."}));
    // The phone holds the two it took; the cache lists them, and the list
    // shows the phone's store again.
    std::vector<std::string> cards;
    for (const auto& r : link.Phone().Records().Records(recwire::kContacts, recwire::kMemoryPhone))
      if (r.data.find("Row;") != std::string::npos) cards.push_back(r.data);
    EXPECT_EQ(cards.size(), 2u);
    EXPECT_EQ(link.Phone().Records().Records(recwire::kContacts, recwire::kMemoryPhone).size(), cardsBefore + 2);
    std::vector<std::string> names = NamesIn(*dlg.CacheOf(MEC_LOCATION_PHONE));
    EXPECT_EQ(names.size(), before + 2);
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()), (std::vector<std::string>{"Row;1;;;", "Row;3;;;"}));
    EXPECT_EQ(dlg.List().GetItemCount(), static_cast<int>(before + 2));
    MEC_Disconnect();
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}
