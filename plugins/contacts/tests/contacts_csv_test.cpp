// The contacts CSV file: the export of the selection byte for byte, the
// import into the selected store, a round trip over every field kind, the
// reader's rules, long cells, and a file as a spreadsheet program saves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/ctl_testing.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/ContactsCsv.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"
#include "ui/toolkit/Job.h"

using namespace contacts;
using namespace contacts::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_offThread;
void NoteOffThread(const char* what) { g_offThread.emplace_back(what); }

// Its boxes and its stores are the window's: each call is checked to come
// from the window's thread.
class CsvWindow : public CContactsPaneDlg {
 public:
  std::vector<std::string> told;
  int steps = 0;
  int Notice(const CString& text, int style, int operation, int total) override {
    thread_.Check("Notice");
    if (style == 8) told.push_back("progress " + std::to_string(operation) + "/" + std::to_string(total));
    else told.push_back("tell " + Utf8(text));
    return style == 8 ? 0 : 1;
  }
  void ProgressStep(int) override {
    thread_.Check("ProgressStep");
    ++steps;
  }
  void ProgressClose() override { thread_.Check("ProgressClose"); }
  int ProgressCancelled() override {
    thread_.Check("ProgressCancelled");
    return 0;
  }
  ContactStores& Stores() override {
    thread_.Check("Stores");
    return CContactsPaneDlg::Stores();
  }

 private:
  toolkit::WindowThread thread_;
};

struct FieldSpec {
  int32_t kind;
  uint32_t type;
  std::string text;
  const char* renamed = nullptr;  // a kind no builder makes (TEL;VIDEO)
};

// A contact as the device layer gives it, its fields built in this order
// (so the last one given heads its list).
StoredContact Make(int location, uint32_t id, const std::vector<FieldSpec>& fields) {
  TC_PBK_ENTRY e{};
  e.eLocation = static_cast<_MEC_LOCATION>(location);
  e.uContactId = id;
  for (const FieldSpec& f : fields) {
    TC_PBK_FIELD* node = cards::CardLibrary::Get().Emit(f.kind, f.type, f.text.c_str());
    EXPECT_NE(node, nullptr) << f.text;
    if (!node) continue;
    if (f.renamed) node->pszName = f.renamed;
    node->pNext = e.pFieldList;
    e.pFieldList = node;
  }
  StoredContact c = StoredFromEntry(e);
  cards::CardLibrary::Get().FreeFields(e.pFieldList);
  return c;
}

// "NAME=text" of each field, sorted.
std::vector<std::string> Fields(const StoredContact& c) {
  std::vector<std::string> out;
  for (const ContactField& f : c.fields) out.push_back(f.name + "=" + velmar::Utf16ToUtf8(f.text));
  std::sort(out.begin(), out.end());
  return out;
}

// UTF-16LE bytes of `text`, FF FE first.
std::string Utf16File(std::u16string_view text) {
  std::string bytes("\xFF\xFE", 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// The English header row the export writes.
const char16_t kHeader[] =
    u"Name\t Birthday\t Telephone\t Work\t Home\t Other\t Telephone\t Home fax\t Preferred\t Pager\t Work\t Home\t "
    u"Work fax\t Home fax\t Work mobile\t Car\t Company main\t Assistant\t Other\t ISDN\t Main\t Radio\t Telex\t "
    u"Telephone\t Work pager\t MMS\t Home address\t Work address\t Mobile e-mail\t Home e-mail\t Work e-mail\t "
    u"Internet e-mail\t Name\t Organisation\t Web address\t Yahoo\t QQ\t MSN\t AIM\t Skype\t Google Talk\t ICQ\t "
    u"Jabber\t Note\t Nickname\t \t\n";

// A row of 45 cells, `cells` first and the rest empty, as the export writes it.
std::u16string Row(std::vector<std::u16string> cells) {
  cells.resize(csv::kColumnCount);
  std::u16string row;
  for (const auto& c : cells) row += c + u"\t ";
  return row + u"\n";
}

// A row of an empty name, a cell of blanks, a work number and two empty
// addresses.
std::u16string EmptyCells() {
  std::vector<std::u16string> cells(csv::kColumnCount);
  cells[1] = u"    ", cells[3] = u"5", cells[26] = u";;;;;;", cells[27] = u";;;;;;";
  return Row(cells);
}

}  // namespace

class CsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_offThread.clear();
    toolkit::SetThreadFaultHandler(NoteOffThread);
    fs::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
    dlg_ = std::make_unique<CsvWindow>();
    ASSERT_TRUE(dlg_->CreateHidden());
    dlg_->ShowWindow(SW_SHOW);
    device_.countStored = true;
  }
  void TearDown() override {
    vt::ClearAnswers();
    dlg_->ReleaseTreeData();
    toolkit::SetThreadFaultHandler(nullptr);
    EXPECT_TRUE(g_offThread.empty()) << "a window member called off its thread: " << g_offThread.front();
  }
  // The PC store holds `contacts`; all of them are selected in its list.
  void PcHolds(std::vector<StoredContact> contacts) {
    device_.ResetStores();
    device_.contacts[MEC_LOCATION_PC] = std::move(contacts);
    dlg_->ReloadStoreCache(MEC_LOCATION_PC);
    dlg_->m_bPcLoaded = 1;
    ASSERT_TRUE(vt::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(kStorePc)));
    CSortListCtrl& list = dlg_->List();
    for (int row = 0; row < list.GetItemCount(); ++row) list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  }
  void Pick(const fs::path& path) {
    vt::Answer pick;
    pick.kind = vt::ModalKind::FilePicker;
    pick.text = velmar::Utf8ToUtf16(path.string());
    pick.result = IDOK;
    vt::AnswerNext(pick);
  }
  fs::path Export(const char* name) {
    const fs::path path = program_.path() / name;
    Pick(path);
    SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdExportCsv, 0);
    return path;
  }
  // Imports `path` into an empty PC store through the command; the
  // contacts stored, in file order.
  std::vector<StoredContact> Import(const fs::path& path) {
    PcHolds({});
    dlg_->told.clear();
    Pick(path);
    SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdImportCsv, 0);
    return device_.contacts[MEC_LOCATION_PC];
  }

  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<CsvWindow> dlg_;
};

TEST_F(CsvTest, TheExportWritesTheFileByteForByte) {
  PcHolds({Make(2, 1, {{PBK_KIND_N, 0x20, "Alpha;Ann"}, {PBK_KIND_TEL, 0x22, "+49170111"}, {PBK_KIND_NOTE, 0x20, "Hi"}}),
           Make(2, 2, {{PBK_KIND_N, 0x20, "Beta;Bo"}, {PBK_KIND_BDAY, 0, "19800517"},
                       {PBK_KIND_ADR, 0x21, ";;;Main St;;;"}, {PBK_KIND_EMAIL, 0x24, "bo@example.org"},
                       {PBK_KIND_TITLE, 0x20, "Chief Engineer"}})});
  const fs::path file = Export("two.CSV");
  std::u16string expected = kHeader;
  expected += Row({u"Alpha;Ann;;;", u"", u"+49170111", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",
                   u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",
                   u"", u"", u"", u"", u"", u"", u"", u"", u"", u"Hi"});
  std::vector<std::u16string> beta(csv::kColumnCount);
  beta[0] = u"Beta;Bo;;;", beta[1] = u"1980/05/17", beta[26] = u";;;Main St;;;", beta[30] = u"bo@example.org";
  beta[32] = u"Chief Engineer";  // the title's column
  expected += Row(beta);
  const std::string bytes = velmar::test::ReadFile(file);
  EXPECT_EQ(bytes, Utf16File(expected));
  EXPECT_EQ(bytes.find(std::string("\r\0", 2)), std::string::npos);
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell The contacts were exported."});

  // A file that cannot be written is told.
  dlg_->told.clear();
  Export("no-such-folder/x.csv");
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell The contacts could not be saved to the CSV file."});
}

// Every field kind out and back into an empty store.
TEST_F(CsvTest, AnExportedFileReadsBackIntoTheSameFields) {
  const std::string note = "Line one\nLine \"two\"\twith a TAB\r\nM\xC3\xBCller \xF0\x9F\x98\x80";
  PcHolds({
      Make(2, 1,
           {{PBK_KIND_N, 0x20, "M\xC3\xBCller;J\xC3\xBCrgen"},
            {PBK_KIND_BDAY, 0, "19800517"},
            {PBK_KIND_TEL, 0x20, "100"},
            {PBK_KIND_TEL, 0x24, "101"},
            {PBK_KIND_TEL, 0x21, "102"},
            {PBK_KIND_TEL, 0x2020, "103"},
            {PBK_KIND_TEL, 0x20, "104", "TEL;VIDEO"},
            {PBK_KIND_TEL, 0x28, "105"},
            {PBK_KIND_TEL, 0x120, "106"},
            {PBK_KIND_TEL, 0x220, "107"},
            {PBK_KIND_TEL, 0x26, "108"},
            {PBK_KIND_TEL, 0x23, "109"},
            {PBK_KIND_TEL, 0x2C, "110"},
            {PBK_KIND_TEL, 0x29, "111"},
            {PBK_KIND_TEL, 0x420, "112"},
            {PBK_KIND_TEL, 0x200024, "113"},
            {PBK_KIND_TEL, 0x1020, "114"},
            {PBK_KIND_TEL, 0x400020, "115"},
            {PBK_KIND_TEL, 0x200020, "116"},
            {PBK_KIND_TEL, 0x800020, "117"},
            {PBK_KIND_TEL, 0x1000020, "118"},
            {PBK_KIND_TEL, 0x2000020, "119"},
            {PBK_KIND_TEL, 0x224, "120"},
            {PBK_KIND_TEL, 0x4000020, "121"},
            {PBK_KIND_TEL, 0x820, "122"},
            {PBK_KIND_ADR, 0x21, "C;P;Ci;S;PB;PC;L"},
            {PBK_KIND_ADR, 0x24, "Only the street"},
            {PBK_KIND_EMAIL, 0x22, "c@x.org"},
            {PBK_KIND_EMAIL, 0x21, "h@x.org"},
            {PBK_KIND_EMAIL, 0x24, "w@x.org"},
            {PBK_KIND_EMAIL, 0x8000020, "i@x.org"},
            {PBK_KIND_TITLE, 0x20, "Boss"},
            {PBK_KIND_ORG, 0x20, "Smith\\\\;Jones;Sales"},
            {PBK_KIND_URL, 0x20, "http://x.org"},
            {PBK_KIND_IM, 0x10000020, "y"},
            {PBK_KIND_IM, 0x4020, "q"},
            {PBK_KIND_IM, 0x8020, "m"},
            {PBK_KIND_IM, 0x10020, "a"},
            {PBK_KIND_IM, 0x20020, "s"},
            {PBK_KIND_IM, 0x40020, "g"},
            {PBK_KIND_IM, 0x80020, "i"},
            {PBK_KIND_IM, 0x100020, "j"},
            {PBK_KIND_NOTE, 0x20, note},
            {PBK_KIND_NICKNAME, 0x20, "\"Jo\""}}),
      // Two mobile numbers: the one met last in the field list (built first).
      Make(2, 2, {{PBK_KIND_N, 0x20, "Two;Cells"}, {PBK_KIND_TEL, 0x22, "130"}, {PBK_KIND_TEL, 0x22, "131"}}),
  });
  const std::vector<StoredContact> back = Import(Export("all.csv"));
  ASSERT_EQ(back.size(), 2u);
  const StoredContact& all = back[0].fields.size() > 3 ? back[0] : back[1];
  const StoredContact& two = back[0].fields.size() > 3 ? back[1] : back[0];
  std::vector<std::string> expected = {
      "N=M\xC3\xBCller;J\xC3\xBCrgen;;;",
      "BDAY=1980/05/17",  // the text the export wrote
      "TEL;CELL=100",     // a plain number comes back as a mobile one
      "TEL;WORK=101", "TEL;HOME=102",
      "TEL;OTHER=103",  // TEL;VOICE
      "TEL=104",        // TEL;VIDEO
      "TEL;FAX=105", "TEL;PREF=106", "TEL;PAGER=107", "TEL;CELL;WORK=108", "TEL;CELL;HOME=109", "TEL;FAX;WORK=110",
      "TEL;FAX;HOME=111", "TEL;CAR=112", "TEL;MAIN;WORK=113", "TEL;ASSISTANT=114", "TEL;ISDN=115", "TEL;MAIN=116",
      "TEL;RADIO=117", "TEL;TELEX=118", "TEL;TTYTDD=119", "TEL;PAGER;WORK=120", "TEL;MMS=121", "TEL;OTHER=122",
      "ADR;HOME=C;P;Ci;S;PB;PC;L", "ADR;WORK=;;;Only the street;;;", "EMAIL;CELL=c@x.org", "EMAIL;HOME=h@x.org",
      "EMAIL;WORK=w@x.org", "EMAIL;INTERNET=i@x.org",
      // The title comes back; it has no display text (its node's text is
      // checked below).
      "TITLE=", "ORG=Smith\\\\;Jones;Sales", "URL=http://x.org", "IM;YAHOO=y", "IM;QQ=q", "IM;MSN=m", "IM;AIM=a", "IM;SKYPE=s",
      "IM;GOOGLETALK=g", "IM;ICQ=i", "IM;JABBER=j", "NOTE=" + note, "NICKNAME=\"Jo\""};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Fields(all), expected);
  const auto title = std::find_if(all.fields.begin(), all.fields.end(), [](const ContactField& f) { return f.id == FIELD_ID_TITLE; });
  ASSERT_NE(title, all.fields.end());
  ASSERT_TRUE(title->node && title->node->pValue && title->node->pValue->pData);
  EXPECT_STREQ(static_cast<const char*>(title->node->pValue->pData), "Boss");
  EXPECT_EQ(Fields(two), (std::vector<std::string>{"N=Two;Cells;;;", "TEL;CELL=130"}));
  EXPECT_EQ(dlg_->told, (std::vector<std::string>{"progress 3/2", "tell Imported: 2. Refused: 0. In total: 2."}));
  // The list shows the store the contacts went to.
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);
}

// Files written by hand or by other programs: what each row gives.
// The rows are stored on the window's batch job, off its thread; the box
// and the stores are asked on the window's thread only (TearDown checks).
TEST_F(CsvTest, TheRowsAreStoredOffTheWindowsThreadBehindItsBox) {
  const fs::path file = program_.path() / "rows.csv";
  velmar::test::WriteFile(file, Utf16File(kHeader + Row({u"Doe;Jane"}) + Row({u"Roe;Rick"}) + Row({u"Poe;Pat"})));
  EXPECT_EQ(Import(file).size(), 3u);
  ASSERT_EQ(device_.newThreads.size(), 3u);
  for (std::thread::id thread : device_.newThreads) EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(dlg_->told, (std::vector<std::string>{"progress 3/3", "tell Imported: 3. Refused: 0. In total: 3."}));
  EXPECT_EQ(dlg_->steps, 3);
}

TEST_F(CsvTest, TheReaderTakesRowsCellsAndQuotesAsWritten) {
  const std::u16string head = u"h\t \n";
  struct Case {
    const char* name;
    std::u16string body;
    std::vector<std::vector<std::string>> contacts;
    const char* result;
  } cases[] = {
      {"a cell of blanks is empty; an empty address makes none; an empty name still one", EmptyCells(),
       {{"N=;;;;", "TEL;WORK=5"}}, "1. Refused: 0. In total: 1."},
      {"an empty line is passed over but counted", u"A;a\t \n\nB;b\t \n",
       {{"N=A;a;;;"}, {"N=B;b;;;"}}, "2. Refused: 0. In total: 3."},

      {"each TAB ends one cell, blanks or not", u"A;a\t\t+49\t\t\t303\n",
       {{"N=A;a;;;", "TEL;CELL=+49", "TEL;OTHER=303"}}, "1. Refused: 0. In total: 1."},
      {"quoted cells over lines, CR LF ends, a row short of cells",
       u"\"A;a\"\t\"1\"\"2\"\r\n" u"B;b\t \"19\t80\"\t \"x\r\ny\"\r\n",
       {{"BDAY=1\"2", "N=A;a;;;"}, {"BDAY=19\t80", "N=B;b;;;", "TEL;CELL=x\r\ny"}}, "2. Refused: 0. In total: 2."},
      {"a quote that never closes is plain text", u"A;a\t \"19\t 2\n", {{"BDAY=\"19", "N=A;a;;;", "TEL;CELL=2"}},
       "1. Refused: 0. In total: 1."},
  };
  // A header alone, or empty lines only: no import of nothing, but told so.
  for (const std::u16string& body : {std::u16string(), std::u16string(u"\n\n")}) {
    const fs::path file = program_.path() / "in.csv";
    velmar::test::WriteFile(file, Utf16File(head + body));
    EXPECT_TRUE(Import(file).empty());
    EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell The file holds no contacts; nothing was imported."});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = program_.path() / "in.csv";
    velmar::test::WriteFile(file, Utf16File(head + c.body));
    std::vector<StoredContact> stored = Import(file);
    std::vector<std::vector<std::string>> got;
    for (const StoredContact& s : stored) got.push_back(Fields(s));
    EXPECT_EQ(got, c.contacts);
    EXPECT_EQ(dlg_->told.back(), std::string("tell Imported: ") + c.result);
  }
  // Only a file named .csv, in any case, is read.
  for (const char* name : {"in.CSV", "in.txt"}) {
    fs::copy_file(program_.path() / "in.csv", program_.path() / name, fs::copy_options::overwrite_existing);
    Import(program_.path() / name);
    EXPECT_EQ(dlg_->told.empty(), std::string(name) == "in.txt") << name;
  }
}

// Cells longer than their column holds are cut at a character's end, both
// ways (run under ASan).
TEST_F(CsvTest, LongCellsAreCutAtACharacter) {
  std::u16string body = u"N;n\t " + std::u16string(40, u'1') + u"\t ";
  std::u16string wide;
  for (int i = 0; i < 2000; ++i) wide += u"\u00e4";  // two bytes each in UTF-8
  for (int column = 2; column < csv::kColumnCount; ++column) body += wide + u"\t ";
  const fs::path file = program_.path() / "long.csv";
  velmar::test::WriteFile(file, Utf16File(u"h\n" + body + u"\n"));
  const std::vector<StoredContact> stored = Import(file);
  ASSERT_EQ(stored.size(), 1u);
  for (const ContactField& f : stored[0].fields) {
    const std::string text = velmar::Utf16ToUtf8(f.text);
    if (f.name == "BDAY") {
      EXPECT_EQ(text, std::string(10, '1'));
    } else if (f.name == "NOTE") {
      EXPECT_EQ(f.text.size(), 255u);  // 510 of 511 bytes
    } else if (f.name == "EMAIL;HOME") {
      EXPECT_EQ(f.text.size(), 63u);
    }
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << f.name;  // no half character
  }

  // Out: a note of 2,000 characters outside the basic plane.
  std::string note;
  for (int i = 0; i < 2000; ++i) note += "\xF0\x9F\x98\x80";
  PcHolds({Make(2, 1, {{PBK_KIND_N, 0x20, "N;n"}, {PBK_KIND_NOTE, 0x20, note}, {PBK_KIND_BDAY, 0, std::string(40, '2')}})});
  const std::string bytes = velmar::test::ReadFile(Export("long-out.csv"));
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  const std::u16string row = text.substr(text.find(u'\n') + 1);
  EXPECT_NE(row.find(u"\t " + std::u16string(10, u'2') + u"\t "), std::u16string::npos);
  const size_t noteStart = row.find(u"\xD83D");
  ASSERT_NE(noteStart, std::u16string::npos);
  EXPECT_EQ(row.find(u'\t', noteStart) - noteStart, 510u);  // 255 whole pairs of the 511 units
}

// The spreadsheet's round trip: the exported file opened as "Unicode text"
// (a note of several lines is one cell), saved back with trimmed cells,
// quotes and CR LF, as "Unicode text" (single TABs) or as "CSV UTF-8" (a
// byte-order mark and commas, or semicolons), and imported.
TEST_F(CsvTest, AFileSavedByASpreadsheetImportsToTheSameFields) {
  PcHolds({Make(2, 1, {{PBK_KIND_N, 0x20, "Doe;Jane"}, {PBK_KIND_TEL, 0x22, "+4917012"}, {PBK_KIND_TITLE, 0x20, "Head of R&D"},
                       {PBK_KIND_ADR, 0x24, "DE;;Berlin;Main St 1;;10115;"},
                       {PBK_KIND_NOTE, 0x20, "First line\nSecond \"quoted\" line\n\tindented"}}),
           Make(2, 2, {{PBK_KIND_N, 0x20, "Roe;Rick"}, {PBK_KIND_EMAIL, 0x21, "rick@example.org"}})});
  std::vector<std::vector<std::string>> before;
  for (const ContactRef& c : dlg_->Cache(kStorePc)) before.push_back(Fields(*c));
  const fs::path exported = Export("sheet.csv");
  std::sort(before.begin(), before.end());
  // Python's csv module finds each contact's title in the title column.
  std::string titles;
  ASSERT_EQ(velmar::test::RunProgram({"python3", "-c",
                                      "import csv, sys\n"
                                      "rows = list(csv.reader(open(sys.argv[1], encoding='utf-16', newline=''), "
                                      "delimiter='\\t'))\n"
                                      "for title in sorted(row[32].strip(' ') for row in rows[1:]): print(repr(title))",
                                      exported.string()},
                                     titles),
            0)
      << titles;
  EXPECT_EQ(titles, "''\n'Head of R&D'\n");
  const struct {
    const char* form;
    std::string starts;  // the saved file's first bytes
  } forms[] = {{"unicode", "\xFF\xFE"}, {"utf8", "\xEF\xBB\xBF"}, {"utf8-semicolon", ""}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    const fs::path saved = program_.path() / (std::string("saved-") + f.form + ".csv");
    std::string output;
    ASSERT_EQ(velmar::test::RunProgram({"python3",
                                        (velmar::test::SourceDir() / "plugins/contacts/tests/spreadsheet_csv.py").string(),
                                        exported.string(), saved.string(), f.form},
                                       output),
              0)
        << output;
    // The header's 45 cells and its two ends, then each row's 45 and one.
    EXPECT_EQ(output, "47\n46\n46\n");
    const std::string sheet = velmar::test::ReadFile(saved);
    EXPECT_EQ(sheet.substr(0, f.starts.size()), f.starts);
    EXPECT_NE(sheet.find(std::string(f.form) == std::string("unicode") ? std::string("\r\0\n\0", 4) : "\r\n"),
              std::string::npos);
    std::vector<std::vector<std::string>> after;
    for (const StoredContact& c : Import(saved)) after.push_back(Fields(c));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(dlg_->told.back(), "tell Imported: 2. Refused: 0. In total: 2.");
  }
}

// What the import does not read is refused by name, never taken for a file
// of no contacts; a file far larger than a contacts file is not read at all.
TEST_F(CsvTest, FormsItDoesNotReadAreRefusedByName) {
  const std::string notRead =
      "tell The file was not imported: it is in neither form the import reads, Unicode text (UTF-16, as this program "
      "and spreadsheets save it) and CSV UTF-8 (cells between commas, semicolons or tabs).";
  const struct {
    const char* name;
    std::string bytes;
    std::string told;
  } cases[] = {
      {"UTF-16 big-endian", std::string("\xFE\xFF\0h\0\n\0A\0;\0a\0\n", 14), notRead},
      {"UTF-16 without its mark", std::string("h\0\n\0A\0;\0a\0\n\0", 12), notRead},
      {"an 8-bit code page", "Name,Birthday\r\nM\xFCller;J\xFCrgen,\r\n", notRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = program_.path() / "other.csv";
    velmar::test::WriteFile(file, c.bytes);
    EXPECT_TRUE(Import(file).empty());
    EXPECT_EQ(dlg_->told, std::vector<std::string>{c.told});
    EXPECT_TRUE(device_.log.empty());
  }
  // A 64 MB file (a sparse one: nothing is written to the disk).
  const fs::path large = program_.path() / "large.csv";
  velmar::test::WriteFile(large, Utf16File(u"h\t \nA;a\t \n"));
  fs::resize_file(large, 64u << 20);
  EXPECT_TRUE(Import(large).empty());
  EXPECT_EQ(dlg_->told,
            std::vector<std::string>{"tell The file is larger than 32 MB, far more than a contacts file holds; it was "
                                     "not imported."});
}

// The same file imported twice asks the same-name question of the other
// imports, once: Add doubles as asked, Replace writes over the contacts of
// that name (keeping what the file has no column for), Leave out skips them,
// Cancel imports nothing. A file of new names asks nothing.
TEST_F(CsvTest, ImportingTheSameFileTwiceAsksWhatToDoWithTheNames) {
  PcHolds({Make(2, 1, {{PBK_KIND_N, 0x20, "Doe;Jane"}, {PBK_KIND_TEL, 0x22, "+4917012"}}),
           Make(2, 2, {{PBK_KIND_N, 0x20, "Roe;Rick"}, {PBK_KIND_EMAIL, 0x21, "rick@example.org"}})});
  const fs::path file = Export("twice.csv");
  // The file: Doe with a new number, Roe as he was, and a new name.
  std::string bytes = velmar::test::ReadFile(file);
  const std::u16string more = u"New;Nina\t \n";
  for (char16_t c : more) bytes.push_back(static_cast<char>(c & 0xFF)), bytes.push_back(static_cast<char>(c >> 8));
  velmar::test::WriteFile(file, bytes);
  auto answer = [](std::vector<int> ids) {
    vt::Answer a;
    a.threadId = GetCurrentThreadId();
    a.drive = [ids](HWND dlg) {
      for (size_t i = 0; i < ids.size(); ++i) {
        if (i + 1 < ids.size()) vt::ClickButton(GetDlgItem(dlg, ids[i]));
        else PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(ids[i], BN_CLICKED), 0);
      }
    };
    vt::AnswerNext(a);
  };
  auto names = [&] {
    std::vector<std::string> out;
    for (const StoredContact& c : device_.contacts[MEC_LOCATION_PC]) {
      std::string line;
      for (const std::string& f : Fields(c)) line += f + " ";
      out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const struct {
    const char* name;
    std::vector<int> clicks;  // in the question: a choice, then OK or Cancel
    std::vector<std::string> log;
    std::string told;
    std::vector<std::string> stored;
  } cases[] = {
      {"add", {IDOK}, {"new 2", "new 2", "new 2"}, "tell Imported: 3. Refused: 0. Left out: 0. In total: 3.",
       {"EMAIL;HOME=rick@example.org N=Roe;Rick;;; ", "EMAIL;HOME=rick@example.org N=Roe;Rick;;; ",
        "N=Doe;Jane;;; TEL;CELL=+4917012 ", "N=Doe;Jane;;; TEL;CELL=+4917012 ", "N=New;Nina;;; "}},
      {"replace", {1081, IDOK}, {"set 2:1", "set 2:2", "new 2"},
       "tell Imported: 3. Refused: 0. Left out: 0. In total: 3.",
       {"EMAIL;HOME=rick@example.org N=Roe;Rick;;; ", "N=Doe;Jane;;; TEL;CELL=+4917012 ", "N=New;Nina;;; "}},
      {"leave out", {1083, IDOK}, {"new 2"}, "tell Imported: 1. Refused: 0. Left out: 2. In total: 3.",
       {"EMAIL;HOME=rick@example.org N=Roe;Rick;;; ", "N=Doe;Jane;;; TEL;CELL=+4917012 ", "N=New;Nina;;; "}},
      {"cancel", {IDCANCEL}, {}, "",
       {"EMAIL;HOME=rick@example.org N=Roe;Rick;;; ", "N=Doe;Jane;;; TEL;CELL=+4917012 "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PcHolds({Make(2, 1, {{PBK_KIND_N, 0x20, "Doe;Jane"}, {PBK_KIND_TEL, 0x22, "+4917012"}}),
             Make(2, 2, {{PBK_KIND_N, 0x20, "Roe;Rick"}, {PBK_KIND_EMAIL, 0x21, "rick@example.org"}})});
    dlg_->told.clear();
    answer(c.clicks);
    Pick(file);
    SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdImportCsv, 0);
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    EXPECT_EQ(device_.log, c.log);
    EXPECT_EQ(dlg_->told.empty() ? "" : dlg_->told.back(), c.told);
    EXPECT_EQ(names(), c.stored);
  }
  // Into an empty store: no question.
  std::vector<StoredContact> fresh = Import(file);
  EXPECT_EQ(fresh.size(), 3u);
  EXPECT_EQ(dlg_->told.back(), "tell Imported: 3. Refused: 0. In total: 3.");
}
