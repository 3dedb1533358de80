// The vCard backup folder: the file names and the vCard text the backup
// writes, the restore of a folder into the PC store with its progress box,
// cancel and counts, the folder dialog, and the files as outside vCard
// readers (python3-vobject, khard) see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/ExportVcardDlg.h"
#include "plugins/contacts/exchange/VcardFolder.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"
#include "tools/testsupport/TestSupport.h"

using namespace contacts;
using namespace contacts::test;
namespace vt = velmar::testing;

namespace {

// The window with its notice boxes recorded and its folder dialog answered
// by the test (empty: the dialog itself runs).
class VcardWindow : public NoticeRecorder {
 public:
  bool askDialog = false;
  CString folder;
  CString ChooseVcardFolder() override { return askDialog ? CContactsPaneDlg::ChooseVcardFolder() : folder; }
};

// A contact made of field nodes as the card formats build them; unlike the
// window's copies it keeps nodes without text (an empty birthday).
struct Field {
  int32_t kind;
  uint32_t type;
  std::string text;
};
StoredContact Made(int location, uint32_t id, const std::vector<Field>& fields, int mode = 0) {
  StoredContact c;
  c.location = location;
  c.contactId = id;
  c.mode = mode;
  cards::CardLibrary& cards = cards::CardLibrary::Get();
  for (const Field& f : fields) {
    TC_PBK_FIELD* node = cards.Emit(f.kind, f.type, f.text.c_str());
    EXPECT_NE(node, nullptr) << f.kind << " " << f.text;
    if (!node) continue;
    ContactField field;
    field.name = node->pszName;
    field.id = cards.FieldId(node->pszName);
    field.text = cards.Text(field.id, node);
    field.node = std::shared_ptr<const TC_PBK_FIELD>(
        node, [](const TC_PBK_FIELD* n) { cards::CardLibrary::Get().FreeFields(const_cast<TC_PBK_FIELD*>(n)); });
    c.fields.push_back(std::move(field));
  }
  return c;
}

StoredContact Person(int location, uint32_t id, const std::string& name, const std::string& number, int mode = 0) {
  return Made(location, id, {{PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, name}, {PBK_KIND_TEL, PBK_TYPE_CELL, number}}, mode);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> FilesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Field id -> display text of a contact, for comparing contacts.
std::multimap<uint32_t, std::string> TextsOf(const StoredContact& c) {
  std::multimap<uint32_t, std::string> texts;
  for (const ContactField& f : c.fields) texts.emplace(f.id, velmar::Utf16ToUtf8(f.text));
  return texts;
}

}  // namespace

class VcardFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
    dlg_ = std::make_unique<VcardWindow>();
    ASSERT_TRUE(dlg_->CreateHidden());
    device_.countStored = true;
    folder_ = program_.path() / "cards";
    std::filesystem::create_directories(folder_);
    dlg_->folder = CString(velmar::Utf8ToUtf16(folder_.string()).c_str());
  }
  void TearDown() override {
    vt::ClearAnswers();
    dlg_->ReleaseTreeData();
  }
  // The stores hold these contacts, and the window's caches them.
  void Stores(std::map<int, std::vector<StoredContact>> contacts) {
    device_.ResetStores();
    device_.contacts = std::move(contacts);
    for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2})
      dlg_->ReloadStoreCache(location);
  }
  void Command(UINT id) { SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, id, 0); }

  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<VcardWindow> dlg_;
  std::filesystem::path folder_;
};

// One file per contact of the four stores, named by store and id; reserved
// contacts give none; a second run replaces the first's files whole.
TEST_F(VcardFolderTest, TheBackupNamesOneFilePerContactByStoreAndId) {
  const struct {
    int location;
    uint32_t id;
    const char* name;
  } names[] = {{MEC_LOCATION_PC, 17, "02_17.vcf"}, {MEC_LOCATION_PHONE, 5, "01_5.vcf"},
               {MEC_LOCATION_PC, 5, "02_5.vcf"},   {MEC_LOCATION_SIM, 3, "00_3.vcf"},
               {MEC_LOCATION_SIM2, 4, "03_4.vcf"}, {7, 1, ""}};
  for (const auto& n : names) EXPECT_EQ(VcardBackupName(n.location, n.id), n.name) << n.location << " " << n.id;

  Stores({{MEC_LOCATION_PC, {Person(2, 17, "Pc;Seventeen", "1"), Person(2, 5, "Pc;Five", "2")}},
          {MEC_LOCATION_PHONE, {Person(1, 5, "Phone;Five", "3"), Person(1, 6, "Reserved;Six", "4", 5)}},
          {MEC_LOCATION_SIM, {Person(0, 3, "Sim;Three", "5")}},
          {MEC_LOCATION_SIM2, {Person(4, 4, "Sim2;Four", "6")}}});
  Command(kCmdBackupVcard);
  EXPECT_EQ(FilesIn(folder_), (std::set<std::string>{"02_17.vcf", "02_5.vcf", "01_5.vcf", "00_3.vcf", "03_4.vcf"}));
  EXPECT_NE(ReadFile(folder_ / "01_5.vcf").find("N;CHARSET=UTF-8:Phone;Five;;;\r\n"), std::string::npos);
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell The contacts were exported."});
  // A backup of private data is its owner's alone.
  for (const std::string& name : FilesIn(folder_))
    EXPECT_EQ(std::filesystem::status(folder_ / name).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << name;

  // Again, with the PC contact 17 renamed and a folder in the way of 02_5.vcf:
  // that file is counted as not written, the others replaced whole, nothing
  // half-written or temporary left.
  Stores({{MEC_LOCATION_PC, {Person(2, 17, "Renamed;Seventeen", "1"), Person(2, 5, "Pc;Five", "2")}},
          {MEC_LOCATION_PHONE, {Person(1, 5, "Phone;Five", "3")}}});
  std::filesystem::remove(folder_ / "02_5.vcf");
  std::filesystem::create_directory(folder_ / "02_5.vcf");
  dlg_->told.clear();
  Command(kCmdBackupVcard);
  const std::string renamed = ReadFile(folder_ / "02_17.vcf");
  EXPECT_NE(renamed.find("N;CHARSET=UTF-8:Renamed;Seventeen;;;\r\n"), std::string::npos);
  EXPECT_EQ(renamed.find("Pc;Seventeen"), std::string::npos);
  EXPECT_EQ(FilesIn(folder_), (std::set<std::string>{"02_17.vcf", "02_5.vcf", "01_5.vcf", "00_3.vcf", "03_4.vcf"}));
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell Saved: 2. Not written: 1. Contacts: 3."});
}

// The file of one contact, byte for byte: the address in the vCard order
// (post box, extended address, street, city, region, postal code, country).
TEST_F(VcardFolderTest, TheBackupWritesAVcardEveryReaderTakes) {
  const StoredContact c = Made(
      MEC_LOCATION_PC, 17,
      {{PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, "M\xC3\xBCller;J\xC3\xBCrgen"},
       {PBK_KIND_TEL, PBK_TYPE_CELL | PBK_TYPE_CHARSET_UTF8, "+49 170 1234567"},
       {PBK_KIND_TEL, PBK_TYPE_HOME, ""},  // empty: no line
       {PBK_KIND_BDAY, 0, ""},             // empty: a line all the same
       {PBK_KIND_TITLE, 0, "Boss"},        // not backed up
       {PBK_KIND_ORG, 0, "A\\\\;B;Research"},
       {PBK_KIND_ADR, PBK_TYPE_HOME, "DE;;Berlin;Hauptstr. 1;;10115;"},
       {PBK_KIND_EMAIL, PBK_TYPE_INTERNET, "j@example.org"},
       {PBK_KIND_NOTE, 0, "line one\r\nline = two"},
       {PBK_KIND_NICKNAME, 0, "Jo"}});
  EXPECT_EQ(VcardBackupText(c),
            "BEGIN:VCARD\r\n"
            "VERSION:2.1\r\n"
            "UID:02_17\r\n"
            "X-VELMAR-ADR-ORDER:VCARD\r\n"
            "N;CHARSET=UTF-8:M\xC3\xBCller;J\xC3\xBCrgen;;;\r\n"
            "TEL;CELL;CHARSET=UTF-8:+49 170 1234567\r\n"
            "BDAY;CHARSET=UTF-8:\r\n"
            "ORG;CHARSET=UTF-8:A\\;B;Research\r\n"
            "ADR;HOME;CHARSET=UTF-8:;;Hauptstr. 1;Berlin;;10115;DE\r\n"
            "EMAIL;INTERNET;CHARSET=UTF-8:j@example.org\r\n"
            "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:line one=0D=0Aline =3D two\r\n"
            "NICKNAME;CHARSET=UTF-8:Jo\r\n"
            "END:VCARD\r\n");
  // An eight-digit birthday gets its slashes; a note too long for a line is
  // folded with soft breaks, none of them longer than 76.
  const StoredContact b = Made(MEC_LOCATION_PHONE, 2,
                               {{PBK_KIND_BDAY, 0, "19800102"}, {PBK_KIND_NOTE, 0, std::string(1500, 'x')}});
  const std::string text = VcardBackupText(b);
  EXPECT_NE(text.find("BDAY;CHARSET=UTF-8:1980/01/02\r\n"), std::string::npos);
  EXPECT_NE(text.find("NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:"), std::string::npos);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 77u);
}

// Ten files, cancelled after the third: three new PC contacts, whatever
// store the files came from; the SIM and the phone are not touched.
TEST_F(VcardFolderTest, TheRestoreAddsToThePcStoreAndStopsWhereCancelled) {
  for (int i = 1; i <= 10; ++i) {
    const int location = i % 2 ? MEC_LOCATION_SIM : MEC_LOCATION_PHONE;
    WriteFile(folder_ / VcardBackupName(location, i),
              VcardBackupText(Person(location, i, "Card;" + std::to_string(100 + i), std::to_string(i))));
  }
  Stores({{MEC_LOCATION_PC, {Person(2, 1, "Kept;Before", "0")}}});
  dlg_->cancelAfter = 3;
  Command(kCmdRestoreVcard);
  EXPECT_EQ(dlg_->told, (std::vector<std::string>{"progress 3/10", "step 1", "step 2", "step 3", "close",
                                                   "tell Restored: 3. Not restored: 7. Files: 10."}));
  EXPECT_EQ(device_.log, (std::vector<std::string>{"new 2", "new 2", "new 2"}));
  std::vector<std::string> names;
  for (const ContactRef& c : *dlg_->CacheOf(MEC_LOCATION_PC)) {
    EXPECT_EQ(c->location, MEC_LOCATION_PC);
    names.push_back(TextsOf(*c).find(FIELD_ID_N)->second);
  }
  // In name order: 00_1, 00_3, 00_5 come first.
  EXPECT_EQ(names, (std::vector<std::string>{"Kept;Before;;;", "Card;101;;;", "Card;103;;;", "Card;105;;;"}));
  EXPECT_EQ(dlg_->List().GetItemCount(), 4);
}

// What a folder may hold besides our files.
TEST_F(VcardFolderTest, TheRestoreTakesTheFirstCardOfAFileAndCountsWhatItCannotRead) {
  const struct {
    const char* name;
    std::string files;  // "name=content" pairs of the folder
    std::vector<std::string> told;
    std::vector<std::string> restored;
  } cases[] = {
      {"an empty folder: no box", "", {"tell Restored: 0. Not restored: 0. Files: 0."}, {}},
      {"one file: no box", "a.vcf", {"tell Restored: 1. Not restored: 0. Files: 1."}, {"First;Block;;;"}},
      {"a file that is no vCard, an empty card, other files and an upper-case name",
       "a.vcf,b.vcf,c.vcf,D.VCF,notes.txt",
       {"progress 3/4", "step 1", "step 2", "step 3", "step 4", "close",
        "tell Restored: 2. Not restored: 2. Files: 4."},
       {"First;Block;;;", "First;Block;;;"}},
  };
  const std::map<std::string, std::string> content = {
      {"a.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:First;Block;;;\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Second;Block;;;\r\nTEL:555\r\nEND:VCARD\r\n"},
      {"b.vcf", "hello, no card here\r\n"},
      {"c.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n"},
      {"D.VCF", "BEGIN:VCARD\nVERSION:2.1\nN:First;Block\nEND:VCARD\n"},
      {"notes.txt", "BEGIN:VCARD\r\nN:Not;Read;;;\r\nEND:VCARD\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::stringstream files(c.files);
    for (std::string file; std::getline(files, file, ',');) WriteFile(folder_ / file, content.at(file));
    Stores({});
    dlg_->told.clear();
    dlg_->steps = 0;
    Command(kCmdRestoreVcard);
    EXPECT_EQ(dlg_->told, c.told);
    std::vector<std::string> names;
    for (const ContactRef& r : *dlg_->CacheOf(MEC_LOCATION_PC)) {
      EXPECT_EQ(r->fields.size(), 1u);  // the second block's number is not taken
      names.push_back(velmar::Utf16ToUtf8(r->fields.at(0).text));
    }
    EXPECT_EQ(names, c.restored);
  }
}

// Backed up and restored into an empty PC store, a contact comes back with
// every field: a three-line note, a Chinese name, an organisation with ";".
TEST_F(VcardFolderTest, AContactSurvivesBackupAndRestore) {
  const std::vector<Field> fields = {
      {PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, "\xE5\xBC\xA0;\xE4\xB8\x89"},
      {PBK_KIND_TEL, PBK_TYPE_CELL, "+86 138 0000 0000"},
      {PBK_KIND_TEL, PBK_TYPE_WORK, "010 1234"},
      {PBK_KIND_NOTE, PBK_TYPE_CHARSET_UTF8, "first\r\nsecond \xE4\xB8\xAD\r\nthird"},
      {PBK_KIND_ORG, 0, "A\\\\;B;Unit"},
      {PBK_KIND_ADR, PBK_TYPE_WORK, "CN;;Beijing;Street 1;;100000;"},
      {PBK_KIND_BDAY, 0, "19800102"},
      {PBK_KIND_EMAIL, PBK_TYPE_WORK, "z@example.cn"},
  };
  device_.ResetStores();
  device_.contacts[MEC_LOCATION_PHONE] = {Made(MEC_LOCATION_PHONE, 8, fields)};
  const auto original = TextsOf(device_.contacts[MEC_LOCATION_PHONE][0]);
  dlg_->ReloadStoreCache(MEC_LOCATION_PHONE);
  Command(kCmdBackupVcard);
  ASSERT_TRUE(std::filesystem::exists(folder_ / "01_8.vcf"));

  dlg_->ReloadStoreCache(MEC_LOCATION_PC);
  ASSERT_TRUE(dlg_->CacheOf(MEC_LOCATION_PC)->empty());
  Command(kCmdRestoreVcard);
  ASSERT_EQ(dlg_->CacheOf(MEC_LOCATION_PC)->size(), 1u);
  const StoredContact& back = *dlg_->CacheOf(MEC_LOCATION_PC)->front();
  EXPECT_EQ(TextsOf(back), original);
  EXPECT_EQ(device_.contacts[MEC_LOCATION_PC].size(), 1u);
}

// Backups of earlier versions wrote addresses in the suite's own order
// (country first): such a file still restores each part to its place,
// while a card of another program, or one this backup writes, is read in
// the vCard order.
TEST_F(VcardFolderTest, AnEarlierBackupRestoresItsAddressesInTheirPlaces) {
  const struct {
    const char* file;
    const char* text;
  } files[] = {
      {"01_8.vcf",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nUID:01_8\r\nN;CHARSET=UTF-8:Old;Backup;;;\r\n"
       "ADR;WORK;CHARSET=UTF-8:CN;GD;Shenzhen;Keji Rd 1;PO 9;518057;Lab\r\nEND:VCARD\r\n"},
      {"02_9.vcf", nullptr},  // this backup's own
      {"other.vcf",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nUID:4e1f\r\nN:Other;Program;;;\r\n"
       "ADR;WORK:PO 9;Lab;Keji Rd 1;Shenzhen;GD;518057;CN\r\nEND:VCARD\r\n"},
  };
  for (const auto& f : files) {
    WriteFile(folder_ / f.file,
              f.text ? std::string(f.text)
                     : VcardBackupText(Made(MEC_LOCATION_PC, 9,
                                            {{PBK_KIND_N, 0, "New;Backup"},
                                             {PBK_KIND_ADR, PBK_TYPE_WORK, "CN;GD;Shenzhen;Keji Rd 1;PO 9;518057;Lab"}})));
  }
  EXPECT_TRUE(IsEarlierBackup(ReadFile(folder_ / "01_8.vcf")));
  EXPECT_FALSE(IsEarlierBackup(ReadFile(folder_ / "02_9.vcf")));
  EXPECT_FALSE(IsEarlierBackup(ReadFile(folder_ / "other.vcf")));
  Stores({});
  Command(kCmdRestoreVcard);
  ASSERT_EQ(dlg_->CacheOf(MEC_LOCATION_PC)->size(), 3u);
  for (const ContactRef& c : *dlg_->CacheOf(MEC_LOCATION_PC)) {
    const auto texts = TextsOf(*c);
    SCOPED_TRACE(texts.find(FIELD_ID_N)->second);
    ASSERT_NE(texts.find(FIELD_ID_ADR_WORK), texts.end());
    EXPECT_EQ(texts.find(FIELD_ID_ADR_WORK)->second, "CN;GD;Shenzhen;Keji Rd 1;PO 9;518057;Lab");
  }
}

// The folder dialog: the folder comes from Browse only; Cancel, or a picker
// that was cancelled, gives none, and the command then does nothing. OK
// without a folder says to choose one and keeps the dialog open.
TEST_F(VcardFolderTest, TheFolderDialogGivesThePickedFolderOrNone) {
  Stores({{MEC_LOCATION_PC, {Person(2, 1, "A;Ann", "1")}}});
  dlg_->askDialog = true;
  const std::u16string path = velmar::Utf8ToUtf16(folder_.string());
  struct Case {
    const char* name;
    bool picked;     // the picker answers the folder (else it is cancelled)
    int button;      // the button that closes the dialog
    bool written;
  } cases[] = {{"picked, OK", true, 1054, true},
               {"picked, Cancel", true, IDCANCEL, false},
               {"picker cancelled, OK", false, 1054, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder_ / "02_1.vcf");
    dlg_->told.clear();
    std::string shown, tip, refusal;
    vt::Answer dialog;
    dialog.drive = [&](HWND dlg) {
      WCHAR text[512] = {};
      auto* dialog = dynamic_cast<CUIExportVcardDlg*>(CWnd::FromHandlePermanent(dlg));
      if (dialog) tip = Utf8(dialog->m_lbTip.m_strText);
      vt::Answer pick;
      pick.kind = vt::ModalKind::FilePicker;
      pick.text = path;
      pick.result = c.picked ? IDOK : IDCANCEL;
      vt::AnswerNext(pick);
      SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(1051, BN_CLICKED), 0);
      GetWindowTextW(GetDlgItem(dlg, 1050), text, 512);
      shown = velmar::Utf16ToUtf8(text);
      if (!c.picked && c.button == 1054) {
        // The notice OK gives: read, answered, and the dialog is still there.
        vt::Answer notice;
        notice.match = u"Velmar";
        notice.drive = [&refusal, dlg](HWND box) {
          for (const auto& control : vt::ReadControls(box)) refusal += velmar::Utf16ToUtf8(control.text) + "|";
          vt::ClickButton(box, IDOK, vt::Wait::No);
          EXPECT_TRUE(IsWindow(dlg));
          PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        };
        vt::AnswerNext(notice);
      }
      PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
    };
    vt::AnswerNext(dialog);
    Command(kCmdBackupVcard);
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    EXPECT_EQ(tip, "Choose the folder of the vCard files (one file per contact).");
    EXPECT_EQ(shown, c.picked ? folder_.string() : "");
    EXPECT_EQ(std::filesystem::exists(folder_ / "02_1.vcf"), c.written);
    EXPECT_EQ(dlg_->told.size(), c.written ? 1u : 0u);
    EXPECT_EQ(refusal.find("Choose a folder with Browse first.") != std::string::npos, !c.picked && c.button == 1054)
        << refusal;
  }
}

// The folder as outside vCard programs see it: python3-vobject reads each
// file, khard (pointed at the folder as an address book) lists every
// contact with its numbers, and a card vobject wrote restores.
TEST_F(VcardFolderTest, OutsideVcardProgramsReadTheFolderAndTheirCardsRestore) {
  if (!std::filesystem::exists("/usr/bin/python3") || !std::filesystem::exists("/usr/bin/khard"))
    GTEST_SKIP() << "python3 or khard missing";
  Stores({{MEC_LOCATION_PC,
           {Made(2, 17, {{PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, "M\xC3\xBCller;J\xC3\xBCrgen"},
                         {PBK_KIND_TEL, PBK_TYPE_CELL, "+49 170 1234567"},
                         {PBK_KIND_TEL, PBK_TYPE_HOME, "030 123"},
                         {PBK_KIND_NOTE, 0, "one\r\ntwo\r\nthree"},
                         {PBK_KIND_ORG, 0, "A\\\\;B;Research"},
                         {PBK_KIND_ADR, PBK_TYPE_HOME, "Germany;Bavaria;Munich;Flat 2\\; Main St 1;PO 7;80331;c/o Lee"}})}},
          {MEC_LOCATION_PHONE, {Person(1, 5, "\xE5\xBC\xA0;\xE4\xB8\x89", "138 0000")}},
          {MEC_LOCATION_SIM, {Person(0, 3, "Sim;Sam", "555 1")}}});
  Command(kCmdBackupVcard);
  ASSERT_EQ(FilesIn(folder_).size(), 3u);

  const std::string reader = (velmar::test::SourceDir() / "device/store/cardformats/tests/vobject_read.py").string();
  std::string json;
  ASSERT_EQ(velmar::test::RunProgram({"/usr/bin/python3", reader, (folder_ / "02_17.vcf").string()}, json), 0) << json;
  // Each address part where the vCard standard has it, the ";" in the
  // street kept there.
  EXPECT_EQ(json,
            "{\"adr\": [{\"box\": \"PO 7\", \"city\": \"Munich\", \"code\": \"80331\", \"country\": \"Germany\", "
            "\"extended\": \"c/o Lee\", \"region\": \"Bavaria\", \"street\": \"Flat 2; Main St 1\"}], "
            "\"family\": \"M\\u00fcller\", \"given\": \"J\\u00fcrgen\", \"note\": \"one\\r\\ntwo\\r\\nthree\", "
            "\"org\": [\"A;B\", \"Research\"], "
            "\"tel\": [[\"+49 170 1234567\", [\"CELL\"]], [\"030 123\", [\"HOME\"]]]}\n");

  const std::filesystem::path config = program_.path() / "khard.conf";
  WriteFile(config, "[addressbooks]\n[[backup]]\npath = " + folder_.string() +
                        "\n\n[general]\ndebug = no\ndefault_action = list\neditor = /bin/true\n"
                        "merge_editor = /bin/true\n\n[vcard]\nskip_unparsable = no\n");
  std::string listed;
  ASSERT_EQ(velmar::test::RunProgram({"/usr/bin/khard", "-c", config.string(), "phone", "--parsable"}, listed), 0)
      << listed;
  std::vector<std::string> rows;
  std::stringstream in(listed);
  for (std::string line; std::getline(in, line);)
    if (line.find('\t') != std::string::npos) rows.push_back(line.substr(0, line.rfind('\t')));
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"+49 170 1234567\tJ\xC3\xBCrgen M\xC3\xBCller",
                                            "030 123\tJ\xC3\xBCrgen M\xC3\xBCller",
                                            "138 0000\t\xE4\xB8\x89 \xE5\xBC\xA0", "555 1\tSam Sim"}));

  // khard finds the street as the street and the country as the country.
  std::string addresses;
  ASSERT_EQ(velmar::test::RunProgram({"/usr/bin/khard", "-c", config.string(), "postaddress", "--parsable"}, addresses),
            0)
      << addresses;
  EXPECT_NE(addresses.find("{'box': 'PO 7', 'extended': 'c/o Lee', 'street': 'Flat 2; Main St 1', 'code': '80331', "
                           "'city': 'Munich', 'region': 'Bavaria', 'country': 'Germany'}\tJ\xC3\xBCrgen M\xC3\xBCller\thome"),
            std::string::npos)
      << addresses;

  // A vCard 3.0 file that vobject writes comes back as a PC contact.
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  std::string written;
  ASSERT_EQ(velmar::test::RunProgram(
                {"/usr/bin/python3", "-c",
                 "import sys, vobject\n"
                 "c = vobject.vCard()\n"
                 "c.add('n').value = vobject.vcard.Name(family='Doe', given='Jane')\n"
                 "c.add('fn').value = 'Jane Doe'\n"
                 "t = c.add('tel'); t.value = '+1 555 0100'; t.type_param = 'CELL'\n"
                 "c.add('note').value = 'first line\\nsecond, and last'\n"
                 "open(sys.argv[1], 'w', newline='').write(c.serialize())\n",
                 (folder_ / "jane.vcf").string()},
                written),
            0)
      << written;
  Stores({});
  Command(kCmdRestoreVcard);
  ASSERT_EQ(dlg_->CacheOf(MEC_LOCATION_PC)->size(), 1u);
  const auto texts = TextsOf(*dlg_->CacheOf(MEC_LOCATION_PC)->front());
  EXPECT_EQ(texts.find(FIELD_ID_N)->second, "Doe;Jane;;;");
  EXPECT_EQ(texts.find(FIELD_ID_TEL_CELL)->second, "+1 555 0100");
  // vobject writes the note's line break and comma escaped, as vCard 3.0 does.
  ASSERT_NE(texts.find(FIELD_ID_NOTE), texts.end());
  EXPECT_EQ(texts.find(FIELD_ID_NOTE)->second, "first line\r\nsecond, and last");
}
