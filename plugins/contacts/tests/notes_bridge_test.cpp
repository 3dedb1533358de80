// The notes-bridge exchange against the stand-in bridge program (it logs
// each "notesw.ini" it is handed and leaves a canned "notesr.ini"), the
// notes program registered in the program folder's registry, and the test's
// device layer; and the command that reads the desktop address book's
// entries against a vdir address book.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/VdirAddressBook.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"

using namespace contacts;
using namespace contacts::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

namespace {

void SetMachineDefault(const std::u16string& key, const std::u16string& value) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  RegCloseKey(h);
}

// One run of the bridge as its log tells it.
struct LoggedRun {
  std::string side;
  std::vector<std::string> argv;
  std::string path;
  std::vector<std::string> file;  // the lines of the "notesw.ini" it was given
};

std::vector<LoggedRun> Runs(const fs::path& log) {
  std::vector<LoggedRun> runs;
  std::ifstream in(log, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("== ", 0) == 0) {
      runs.push_back({line.substr(3), {}, {}, {}});
    } else if (runs.empty() || line.empty()) {
      continue;
    } else if (line.rfind("argv[", 0) == 0) {
      runs.back().argv.push_back(line.substr(line.find('=') + 1));
    } else if (line.rfind("PATH=", 0) == 0) {
      runs.back().path = line.substr(5);
    } else {
      runs.back().file.push_back(line);
    }
  }
  return runs;
}

// "id=text" of each field (the id in hex), sorted.
std::vector<std::string> Fields(const StoredContact& c) {
  std::vector<std::string> out;
  for (const ContactField& f : c.fields) {
    char id[16];
    std::snprintf(id, sizeof id, "%X", f.id);
    out.push_back(std::string(id) + "=" + velmar::Utf16ToUtf8(f.text));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string F(uint32_t id, const std::string& text) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", id);
  return std::string(hex) + "=" + text;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The 17 keys of section "1" and the count, as the bridge reads them.
std::vector<std::string> Written(const std::vector<std::pair<const char*, std::string>>& set) {
  static const char* kKeys[] = {"firstName", "lastName", "birthday",      "mobilePhone", "workPhone", "homePhone",
                                "workFax",   "workPager", "homeFax",      "workMobile",  "publicEmail",
                                "personalEmail", "street", "city", "province", "country", "zip"};
  std::vector<std::string> lines = {"[1]"};
  for (const char* key : kKeys) {
    std::string value;
    for (const auto& [k, v] : set)
      if (std::string(k) == key) value = v;
    lines.push_back(std::string(key) + "=" + value);
  }
  lines.push_back("[NameCount]");
  lines.push_back("Count=1");
  return lines;
}

}  // namespace

class NotesBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
    fs::create_symlink(velmar::test::BuildBinDir() / "PimBridge", program_.path() / "PimBridge");
    dlg_ = std::make_unique<NoticeRecorder>();
    ASSERT_TRUE(dlg_->CreateHidden());
    dlg_->ShowWindow(SW_SHOW);
    device_.countStored = true;
    RegisterNotes("Notes");
  }
  void TearDown() override {
    vt::ClearAnswers();
    dlg_->ReleaseTreeData();
  }
  // The notes program, registered as living in `folder` of the program folder.
  void RegisterNotes(const std::string& folder) {
    notes_ = program_.path() / folder;
    fs::create_directories(notes_);
    std::ofstream(notes_ / "notes.exe") << "x";
    SetMachineDefault(u"SOFTWARE\\Classes\\Notes.Link\\CLSID", u"{NOTES-LINK}");
    SetMachineDefault(u"SOFTWARE\\Classes\\CLSID\\{NOTES-LINK}\\LocalServer32",
                      velmar::Utf8ToUtf16((notes_ / "notes.exe").string()));
  }
  void UnregisterNotes() { SetMachineDefault(u"SOFTWARE\\Classes\\Notes.Link\\CLSID", u""); }
  // The PC store holds `contacts`, all selected.
  void PcHolds(std::vector<StoredContact> contacts) {
    device_.contacts[MEC_LOCATION_PC] = std::move(contacts);
    dlg_->ReloadStoreCache(MEC_LOCATION_PC);
    dlg_->m_bPcLoaded = 1;
    ASSERT_TRUE(vt::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(kStorePc)));
    CSortListCtrl& list = dlg_->List();
    for (int row = 0; row < list.GetItemCount(); ++row) list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  }
  void Command(UINT id) {
    dlg_->told.clear();
    SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, id, 0);
  }
  fs::path File(const char* name) const { return program_.path() / name; }
  std::vector<LoggedRun> BridgeRuns() const { return Runs(File("PimBridge.log")); }

  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<NoticeRecorder> dlg_;
  fs::path notes_;
};

// Each selected contact goes alone to the bridge: a file of section "1"
// with all 17 keys (an empty one clears the contact before) and the count,
// one run each, and the success box once at the end.
TEST_F(NotesBridgeTest, EachSelectedContactGoesToTheBridgeAloneInItsOwnRun) {
  PcHolds({FakeDevice::Contact(MEC_LOCATION_PC,
                               {{FIELD_ID_N, u"Doe;John;;;"},
                                {FIELD_ID_TEL_CELL, u"111"},
                                {FIELD_ID_TEL_CELL, u"222"},
                                {FIELD_ID_TEL_FAX_WORK, u"333"},
                                {FIELD_ID_TEL_PAGER_WORK, u"444"},
                                {FIELD_ID_EMAIL_HOME, u"john@home.example"},
                                {FIELD_ID_EMAIL_CELL, u"not@exported.example"},
                                {FIELD_ID_TEL, u"999"},
                                {FIELD_ID_ADR_HOME, u"Germany;BE;Berlin;Main St 1\nrear;PO 7;10115;label"},
                                {FIELD_ID_BDAY, u"1980/05/17"}},
                               0, 1),
           FakeDevice::Contact(MEC_LOCATION_PC, {{FIELD_ID_N, u";Anna;;;"}, {FIELD_ID_EMAIL_WORK, u"a@work.example"}}, 0,
                               2),
           FakeDevice::Contact(MEC_LOCATION_PC, {{FIELD_ID_TEL_WORK, u"555"}, {FIELD_ID_ADR, u"NL;;Delft;;;2611;"}}, 0,
                               3)});
  Command(kCmdExportNotes);

  const std::vector<LoggedRun> runs = BridgeRuns();
  ASSERT_EQ(runs.size(), 3u);
  std::set<std::vector<std::string>> files;
  for (const LoggedRun& run : runs) {
    EXPECT_EQ(run.side, "-write");
    EXPECT_EQ(run.argv, (std::vector<std::string>{"PimBridge", "-write"}));
    // The notes program's folder joins the bridge's search path, last.
    EXPECT_TRUE(run.path.size() > notes_.string().size() &&
                run.path.substr(run.path.size() - notes_.string().size() - 1) == ":" + notes_.string())
        << run.path;
    files.insert(run.file);
  }
  EXPECT_EQ(files, (std::set<std::vector<std::string>>{
                       Written({{"firstName", "Doe"},
                                {"lastName", "John"},
                                {"birthday", "1980/05/17"},
                                {"mobilePhone", "222"},
                                {"workFax", "333"},
                                {"workPager", "444"},
                                {"personalEmail", "john@home.example"},
                                {"street", "Main St 1 rear"},
                                {"city", "Berlin"},
                                {"province", "BE"},
                                {"country", "Germany"},
                                {"zip", "10115"}}),
                       Written({{"firstName", "noname"}, {"lastName", "Anna"}, {"publicEmail", "a@work.example"}}),
                       Written({{"workPhone", "555"}, {"city", "Delft"}, {"country", "NL"}, {"zip", "2611"}}),
                   }));
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell The contacts were exported."});
}

// The bridge runs only from the program folder, with its argument vector
// and the folder in its environment: a folder holding what a command
// interpreter would act on changes nothing, and a bridge planted elsewhere
// never runs. Without the notes program nothing runs and the user is told.
TEST_F(NotesBridgeTest, OnlyTheProgramFoldersBridgeRunsAndNothingElse) {
  PcHolds({FakeDevice::Contact(MEC_LOCATION_PC, {{FIELD_ID_N, u"Doe;John;;;"}}, 0, 1)});
  const struct {
    const char* folder;
    bool bridgeHere;
    std::vector<std::string> told;
  } cases[] = {
      {"N&touch planted&\"%PATH%\"", true, {"tell The contacts were exported."}},
      {"Notes%x%", false,
       {"tell The notes bridge PimBridge in the program folder could not be started (error 2)."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    fs::remove(File("PimBridge.log"));
    RegisterNotes(c.folder);
    // A bridge beside the notes program, or in the current folder, that
    // would leave a mark.
    for (const fs::path& dir : {notes_, fs::current_path()}) {
      std::ofstream(dir / "PimBridge") << "#!/bin/sh\ntouch \"" << (program_.path() / "planted").string() << "\"\n";
      fs::permissions(dir / "PimBridge", fs::perms::owner_all);
    }
    if (!c.bridgeHere) fs::remove(File("PimBridge"));
    Command(kCmdExportNotes);
    EXPECT_EQ(dlg_->told, c.told);
    const std::vector<LoggedRun> runs = BridgeRuns();
    ASSERT_EQ(runs.size(), c.bridgeHere ? 1u : 0u);
    if (c.bridgeHere) {
      EXPECT_EQ(runs[0].path.substr(runs[0].path.rfind(':') + 1), notes_.string());
    }
    EXPECT_FALSE(fs::exists(program_.path() / "planted"));
    fs::remove(fs::current_path() / "PimBridge");
  }

  // Not installed: no run in either direction, and the user is told.
  fs::remove(File("PimBridge.log"));
  fs::create_symlink(velmar::test::BuildBinDir() / "PimBridge", File("PimBridge"));
  UnregisterNotes();
  for (UINT command : {kCmdExportNotes, kCmdImportNotes}) {
    Command(command);
    EXPECT_EQ(dlg_->told, std::vector<std::string>{
                              "tell The notes program is not installed, so no contacts can be exchanged with it."});
  }
  EXPECT_FALSE(fs::exists(File("PimBridge.log")));
  EXPECT_EQ(device_.log, std::vector<std::string>{});
}

// A bridge that does not end is stopped at the time-out and the user told;
// the window's thread keeps handling its messages meanwhile, and neither
// a success nor an import follows.
TEST_F(NotesBridgeTest, AHangingBridgeIsStoppedAndTheWindowKeepsRunning) {
  PcHolds({FakeDevice::Contact(MEC_LOCATION_PC, {{FIELD_ID_N, u"Doe;John;;;"}}, 0, 1),
           FakeDevice::Contact(MEC_LOCATION_PC, {{FIELD_ID_N, u"Roe;Jane;;;"}}, 0, 2)});
  std::ofstream(File("PimBridge.hang")) << "";
  std::ofstream(File("PimBridge.read.ini")) << "[NameCount]\r\nCount=1\r\n[1]\r\nfirstName=Late\r\n";
  // Long enough for the window's thread to be given time on a loaded machine:
  // a close posted before any timer is due would end the wait first.
  dlg_->Notes().timeoutMs = 1500;
  static int ticks;
  static bool waitWindowSeen;
  ticks = 0;
  waitWindowSeen = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
    ++ticks;
    if (HWND w = FindWindowW(nullptr, u"Velmar - please wait"); w && IsWindowVisible(w)) waitWindowSeen = true;
  });
  for (UINT command : {kCmdExportNotes, kCmdImportNotes}) {
    SCOPED_TRACE(command);
    ticks = 0;
    const auto start = std::chrono::steady_clock::now();
    Command(command);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_GT(ticks, 0) << "the window's thread handled nothing while the bridge ran";
    EXPECT_EQ(dlg_->told, std::vector<std::string>{
                              "tell The notes bridge did not finish within 2 seconds and was stopped."});
    // The bridge, which does not heed a request to end, is gone.
    const std::string pid = velmar::test::ReadFile(File("PimBridge.pid"));
    ASSERT_FALSE(pid.empty());
    EXPECT_FALSE(fs::exists("/proc/" + pid + "/exe"));
    fs::remove(File("PimBridge.pid"));
  }
  KillTimer(nullptr, timer);
  EXPECT_TRUE(waitWindowSeen);
  EXPECT_EQ(device_.log, std::vector<std::string>{});
}

// What "notesr.ini" holds becomes contacts of the selected store, record by
// record, until a record without either name.
TEST_F(NotesBridgeTest, TheBridgesContactsAreStoredIntoTheSelectedStore) {
  const std::string u2121 = "\u2121";
  const struct Case {
    const char* name;
    std::string file;  // empty: the bridge leaves none
    int store;
    std::vector<std::vector<std::string>> stored;
    std::vector<std::string> told;
  } cases[] = {
      {"no contacts", "[NameCount]\r\nCount=0\r\n[1]\r\nfirstName=Never\r\n", kStorePc, {}, {}},
      {"no file", "", kStorePc, {},
       {"tell The notes bridge left no contacts (no \"notesr.ini\" in the program folder); nothing was imported."}},
      {"names",
       ("[NameCount]\r\nCount=2\r\n[1]\r\nfirstName=A" + u2121 + "B\r\nlastName=noname\r\nbirthday=1980/05/17\r\n"
        "[2]\r\nfirstName=noname\r\nlastName=Given\r\nmobilePhone=+49 170 1\r\nWORKPAGER=77\r\n"
        "cellEmail=c@x.example\r\npersonalEmail=h@x.example\r\n"),
       kStorePc,
       {{F(FIELD_ID_N, "A B;;;;"), F(FIELD_ID_BDAY, "1980/05/17")},
        {F(FIELD_ID_N, ";Given;;;"), F(FIELD_ID_TEL_CELL, "+49 170 1"), F(FIELD_ID_TEL_PAGER_WORK, "77"),
         F(FIELD_ID_EMAIL_CELL, "c@x.example"), F(FIELD_ID_EMAIL_HOME, "h@x.example")}},
       {"progress 3/2", "step 1", "step 2", "close", "tell Imported: 2. Refused: 0. In total: 2."}},
      {"no name at the third",
       "[NameCount]\r\nCount=4\r\n[1]\r\nfirstName=One\r\n[2]\r\nlastName=Two\r\n"
       "[3]\r\nfirstName=noname\r\nlastName=noname\r\nmobilePhone=3\r\n[4]\r\nfirstName=Four\r\n",
       kStorePhone,
       {{F(FIELD_ID_N, "One;;;;")}, {F(FIELD_ID_N, ";Two;;;")}},
       {"progress 4/4", "step 1", "step 2", "close", "tell Imported: 2. Refused: 0. In total: 4."}},
      {"addresses",
       "[NameCount]\r\nCount=1\r\n[1]\r\nfirstName=Zed\r\nzip=12345\r\nworkStreet=Dock 1;2\r\nworkCity=Kiel\r\n"
       "workCountry=Germany\r\n",
       kStorePc,
       {{F(FIELD_ID_N, "Zed;;;;"), F(FIELD_ID_ADR_HOME, ";;;;;12345;"),
         F(FIELD_ID_ADR_WORK, "Germany;;Kiel;Dock 1,2;;;")}},
       {"tell Imported: 1. Refused: 0. In total: 1."}},
      {"a SIM card", "[NameCount]\r\nCount=2\r\n[1]\r\nfirstName=S1\r\n[2]\r\nfirstName=S2\r\nhomePhone=2\r\n",
       kStoreSim,
       {{F(FIELD_ID_N, "S1;;;;")}, {F(FIELD_ID_N, "S2;;;;"), F(FIELD_ID_TEL_HOME, "2")}},
       {"tell Imported: 2. Refused: 0. In total: 2."}},
  };
  dlg_->m_nLinkState = kLinkUp;
  dlg_->m_bPcLoaded = 1;
  dlg_->m_bPhoneLoaded = 1;
  dlg_->m_bFirstLoadPending = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_.ResetStores();
    for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM}) dlg_->ReloadStoreCache(location);
    fs::remove(File("PimBridge.silent"));
    if (!c.file.empty()) std::ofstream(File("PimBridge.read.ini"), std::ios::binary) << c.file;
    else std::ofstream(File("PimBridge.silent")) << "";
    ASSERT_TRUE(vt::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(c.store)));
    const int location = LocationOfStore(c.store);
    Command(kCmdImportNotes);
    std::vector<std::vector<std::string>> stored;
    for (const StoredContact& contact : device_.contacts[location]) stored.push_back(Fields(contact));
    std::vector<std::vector<std::string>> expected;
    for (const auto& fields : c.stored) expected.push_back(Sorted(fields));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(dlg_->told, c.told);
    // The PC's and the phone's caches take the stored contacts, a SIM's not.
    const size_t cached = dlg_->Cache(c.store).size();
    EXPECT_EQ(cached, location == MEC_LOCATION_SIM ? 0u : c.stored.size());
  }
  // Each run read what the bridge left then: no earlier file is read again.
  EXPECT_EQ(BridgeRuns().size(), std::size(cases));
}

// A bridge that ends with an error status did not do its part: the export
// stops at that contact without claiming success, the import takes nothing
// of what it left.
TEST_F(NotesBridgeTest, ABridgeThatReportsAFailureIsTold) {
  const std::string failed =
      "tell The notes bridge reported a failure (exit status 4); the exchange stopped there, and nothing it left was "
      "taken.";
  std::ofstream(File("PimBridge.fail")) << "4";
  PcHolds({FakeDevice::Contact(MEC_LOCATION_PC, {{FIELD_ID_N, u"Doe;John;;;"}}, 0, 1),
           FakeDevice::Contact(MEC_LOCATION_PC, {{FIELD_ID_N, u"Roe;Jane;;;"}}, 0, 2)});
  Command(kCmdExportNotes);
  EXPECT_EQ(BridgeRuns().size(), 1u);
  EXPECT_EQ(dlg_->told, std::vector<std::string>{failed});

  std::ofstream(File("PimBridge.read.ini"), std::ios::binary) << "[NameCount]\r\nCount=1\r\n[1]\r\nfirstName=Half\r\n";
  device_.ResetStores();
  dlg_->ReloadStoreCache(MEC_LOCATION_PC);
  Command(kCmdImportNotes);
  EXPECT_EQ(dlg_->told, std::vector<std::string>{failed});
  EXPECT_TRUE(device_.log.empty());
  fs::remove(File("PimBridge.fail"));
}

// Names of two values of the file's full length in three-byte characters
// stay whole; a longer value is cut to its room.
TEST_F(NotesBridgeTest, LongValuesAreCutToTheirRoomAndNamesStayWhole) {
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "\u4e2d";
  std::string kept;
  for (int i = 0; i < 259; ++i) kept += "\u4e2d";
  std::ofstream(File("PimBridge.read.ini"), std::ios::binary)
      << "[NameCount]\r\nCount=1\r\n[1]\r\nfirstName=" << wide << "\r\nlastName=" << wide
      << "\r\ncity=" << std::string(300, 'x') << "\r\n";
  ASSERT_TRUE(vt::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(kStorePc)));
  Command(kCmdImportNotes);
  ASSERT_EQ(device_.contacts[MEC_LOCATION_PC].size(), 1u);
  const std::vector<std::string> fields = Fields(device_.contacts[MEC_LOCATION_PC][0]);
  const std::vector<std::string> expected =
      Sorted({F(FIELD_ID_N, kept + ";" + kept + ";;;"), F(FIELD_ID_ADR_HOME, ";;" + std::string(259, 'x') + ";;;;")});
  // (Compared as a whole only: the texts are too long to be shown.)
  EXPECT_TRUE(fields == expected);
}

// ------------------------------------------------------------ the address book

class AddressBookEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg_ = std::make_unique<NoticeRecorder>();
    ASSERT_TRUE(dlg_->CreateHidden());
    device_.countStored = true;
    device_.contacts[MEC_LOCATION_PC] = {FakeDevice::Contact(MEC_LOCATION_PC, {{FIELD_ID_N, u"Doe;John;;;"}}, 0, 1)};
    dlg_->ReloadStoreCache(MEC_LOCATION_PC);
    // No desktop address book of the user's settings reaches the test.
    setenv("XDG_CONFIG_HOME", program_.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    dlg_->ReleaseTreeData();
  }
  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<NoticeRecorder> dlg_;
};

// Four properties of each entry, only those it has; nothing stored, nothing
// shown, and nothing at all without an address book.
TEST_F(AddressBookEntriesTest, TheCommandReadsFourPropertiesOfEachEntryAndStoresNothing) {
  auto unchanged = [&] {
    EXPECT_EQ(dlg_->told, std::vector<std::string>{});
    EXPECT_EQ(device_.log, std::vector<std::string>{});
    EXPECT_EQ(dlg_->Cache(kStorePc).size(), 1u);
  };
  // Not set up: no folder in the settings and none of the desktop's; no
  // folder dialog either.
  vt::ClearModalJournal();
  EXPECT_EQ(dlg_->AddressBook().ReadEntries(), std::vector<AddressBookEntry>{});
  EXPECT_EQ(vt::ModalJournal().size(), 0u);
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdImportAddressBook, 0);
  unchanged();

  const fs::path book = program_.path() / "book";
  fs::create_directories(book);
  WritePrivateProfileStringW(u"ADDRESS_BOOK_SECTION", u"ADDRESS_BOOK_FOLDER",
                             velmar::Utf8ToUtf16(book.string()).c_str(), program_.ConfigFile());
  EXPECT_EQ(dlg_->AddressBook().ReadEntries(), std::vector<AddressBookEntry>{});  // no entries
  auto card = [&](const char* file, const std::string& lines) {
    std::ofstream(book / file, std::ios::binary) << "BEGIN:VCARD\r\nVERSION:3.0\r\n" << lines << "END:VCARD\r\n";
  };
  card("1.vcf", "FN:John Doe\r\nN:Doe;John;;;\r\nNICKNAME:Jo\r\nEMAIL;TYPE=internet,home:john@x.example\r\n"
                "EMAIL:second@x.example\r\n");
  card("2.vcf", "FN:Ann Roe\r\nN:Roe;Ann;;;\r\n");
  card("3.vcf", "N:;;;;\r\nEMAIL;TYPE=x400:c=de;a=dbp;p=acme;s=lee\r\n");
  card("4.vcf", "FN:Team\r\nKIND:group\r\n");
  EXPECT_EQ(dlg_->AddressBook().ReadEntries(),
            (std::vector<AddressBookEntry>{{u"John Doe", u"john@x.example", u"Jo", u"SMTP"},
                                           {u"Ann Roe", u"", u"", u""},
                                           {u"", u"c=de;a=dbp;p=acme;s=lee", u"", u"X400"}}));
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdImportAddressBook, 0);
  unchanged();
}
