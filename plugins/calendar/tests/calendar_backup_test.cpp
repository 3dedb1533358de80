// The calendar's backups: the XML file of the shown store (its document as
// outside XML tools read it, and its restore into the stores its items
// name), the vCalendar folder of both stores (read by python3-vobject) and
// its restore into the PC store, the folder dialog, and an XML round trip
// through the simulated phone.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/services/facade/DeviceFacade.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/AgendaViews.h"
#include "plugins/calendar/CalendarBackupFiles.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/UIVcalendarDlg.h"
#include "plugins/calendar/tests/CalendarTestSupport.h"
#include "ui/toolkit/CountLabel.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace calendar;
using namespace calendar::test;
namespace vt = velmar::testing;

namespace {

// Expectations are written as narrow literals, so the window's and the records' UTF-16 texts are
// turned into UTF-8 before they are compared. W goes the other way, for paths handed to the
// program.
std::string U8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }
std::string U8(const char16_t* s) { return velmar::Utf16ToUtf8(s); }
CString W(const std::string& s) { return CString(velmar::Utf8ToUtf16(s).c_str()); }

// The window with its boxes told to the test, one line each; questions are
// answered from `answers` (OK when it runs dry).
class BackupWindow : public ToldWindow<> {
 public:
  // Expected texts are fetched by the key the program uses, so the tests check which message came
  // and don't depend on its wording.
  std::string Text(const char16_t* key) { return U8(GetString(key)); }
};

// A folder dialog that tells its notice to the test.
class TellingFolderDlg : public UIVcalendarDlg {
 public:
  using UIVcalendarDlg::UIVcalendarDlg;
  std::vector<std::string> told;
  // Records the notice without calling the base class, so no message box opens in the middle of a
  // test's drive of the dialog.
  void Tell(const CString& text) override { told.push_back(U8(text)); }
};

// Entry leaves the end time at 0, as the second item of kGolden shows, so this adds one. Times are
// hours times 100 plus minutes: 1045 is 10:45, after Entry's start of 930. Dates are year, month
// and day in one number.
_MEC_CALENDAR Full(uint32_t index, int location, const char16_t* subject) {
  _MEC_CALENDAR e = Entry(index, location, 20121224, subject);
  e.EndTime = 1045;
  return e;
}

// One string for a whole store, in the store's own order and with a space after each entry: two PC
// entries give "Dentist@2 Gym@2 ". The number is the entry's location, so an entry that landed in
// the wrong store shows up as well as a missing or doubled one. Location 2 is the PC and 1 the
// phone.
std::string Subjects(const std::vector<_MEC_CALENDAR>& list) {
  std::string out;
  for (const _MEC_CALENDAR& e : list) out += U8(e.Subject) + "@" + std::to_string(e.Location) + " ";
  return out;
}

// Queues the picker's answer. It has to be called before the command that opens the picker,
// because the command does not return until its modal boxes are answered.
void AnswerPicker(const std::filesystem::path& path, int result = IDOK) {
  vt::Answer pick;
  pick.kind = vt::ModalKind::FilePicker;
  pick.text = velmar::Utf8ToUtf16(path.string());
  pick.result = result;
  vt::AnswerNext(pick);
}

// Answers the folder dialog: Browse picks `folder`, then OK.
void AnswerFolder(const std::filesystem::path& folder) {
  // The drive runs while the dialog is open, after this function has returned, which is why the
  // folder is captured by value. Browse is sent, so its handler, picker included, has finished
  // before the next line. OK is only posted, so the dialog's own loop handles it after the drive
  // is done and closes the dialog with the folder already picked.
  vt::Answer dialog;
  dialog.drive = [folder](HWND dlg) {
    vt::Answer pick;
    pick.kind = vt::ModalKind::FilePicker;
    pick.text = velmar::Utf8ToUtf16(folder.string());
    vt::AnswerNext(pick);
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(UIVcalendarDlg::kIdBrowse, BN_CLICKED), 0);
    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  vt::AnswerNext(dialog);
}

// googletest builds a new fixture for each test, so each has its own program folder, fake device
// and hidden window. A test sets both stores with Stores, queues the answers to the boxes it
// expects, runs a command, and compares what the window told, what the device and the model hold,
// and what lies in the folder.
class CalendarBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's program folder is a new one, so the card formats library of this build is linked
    // into it before the window is made.
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
    // The backups go here. It has to exist before a test calls Files, since a directory_iterator
    // on a missing folder throws.
    std::filesystem::create_directories(folder_);
    dlg_ = std::make_unique<BackupWindow>();
    ASSERT_TRUE(dlg_->CreateHidden());
    SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
    // Tests compare the whole list of told lines, so anything said while the window opened is
    // dropped.
    dlg_->told.clear();
  }
  void TearDown() override {
    // The queue of answers belongs to the process and not to the fixture. An answer left over by a
    // test that failed early would otherwise be given to a box of the next test.
    vt::ClearAnswers();
    // googletest runs TearDown even when SetUp failed, and an exception in an earlier step of
    // SetUp leaves no window here.
    if (dlg_) dlg_->ReleaseTreeData();
  }
  // The stores as the device and the window hold them; `location` shown.
  void Stores(std::vector<_MEC_CALENDAR> pc, std::vector<_MEC_CALENDAR> phone, int location = kLocationPc) {
    // The device's lists and the model's copies start out equal, since tests later check both. The
    // list is shown last, because the XML backup writes the shown list and ShowStore has to find
    // the new contents. The current view is kept.
    device_.entries[kLocationPc] = pc;
    device_.entries[kLocationPhone] = phone;
    dlg_->Model().Pc() = pc;
    dlg_->Model().Phone() = phone;
    dlg_->Model().SetShownLocation(location);
    dlg_->ShowStore(location, dlg_->m_nCurView);
  }
  void Command(UINT id) { dlg_->RunExchangeCommand(id); }
  std::string T(const char16_t* key) { return dlg_->Text(key); }
  std::vector<std::string> Files() {
    // The order of a directory_iterator is unspecified, so the names are sorted before they are
    // compared.
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(folder_)) names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The order of these members matters. folder_ is built from program_.path(), so program_ comes
  // first. Members are destroyed in reverse order, so the window goes before the fake device and
  // the folder it works with.
  ProgramWithSkin program_;
  std::filesystem::path folder_ = program_.path() / "backup";
  FakeDevice device_;
  std::unique_ptr<BackupWindow> dlg_;
};

// The file's two entries: the second's location, repeat and alarm values
// are out of range.
std::vector<_MEC_CALENDAR> GoldenEntries() {
  _MEC_CALENDAR a = Full(3, kLocationPc, u"Dentist & <Co>");
  std::u16string place = u"Room \"4\"", note = u"line 1\r\nline 2";
  std::copy(place.begin(), place.end(), a.Local);
  std::copy(note.begin(), note.end(), a.Description);
  // The file knows only 0 and 1 for all day, so this 7 is written as 1. The reader test
  // accordingly expects 1 back and not 7.
  a.AllDay = 7;
  a.RepeatType = 5;
  a.AlarmType1 = 3;
  a.AlarmType2 = 9;
  a.AlarmNum = 2;
  // Location 4 is written as 3. Repeat 9 gets no element at all, nor does the first alarm of 16,
  // while the fifth alarm of 15 is still written, so 15 is the highest alarm value and 16 the
  // first one dropped.
  _MEC_CALENDAR b = Entry(12, 4, 20130101, u"M\u00fcller");
  b.EndDate = 20130102;
  b.StartTime = 0;
  b.RepeatType = 9;
  b.AlarmType1 = 16;
  b.AlarmType2 = 1;
  b.AlarmType5 = 15;
  return {a, b};
}

// Byte for byte what the writer gives: the declaration ends in a carriage return and line feed,
// the other lines in a line feed alone. The carriage return inside the description is written as a
// character reference, because XML readers turn a raw one followed by a line feed into a single
// line feed. The first item has five AlarmType elements. The second has four, 1 0 0 15, because
// its first alarm was dropped and no gap marks the place.
constexpr char kGolden[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<root>\n"
    "\t<ITEM>\n"
    "\t\t<eLocation>2</eLocation>\n"
    "\t\t<uIndex>3</uIndex>\n"
    "\t\t<Subject>Dentist &amp; &lt;Co&gt;</Subject>\n"
    "\t\t<Address>Room \"4\"</Address>\n"
    "\t\t<Description>line 1&#13;\nline 2</Description>\n"
    "\t\t<StartDate>20121224</StartDate>\n"
    "\t\t<EndDate>20121224</EndDate>\n"
    "\t\t<StartTime>930</StartTime>\n"
    "\t\t<EndTime>1045</EndTime>\n"
    "\t\t<AllDay>1</AllDay>\n"
    "\t\t<Repeat>5</Repeat>\n"
    "\t\t<AlarmType>3</AlarmType>\n"
    "\t\t<AlarmType>9</AlarmType>\n"
    "\t\t<AlarmType>0</AlarmType>\n"
    "\t\t<AlarmType>0</AlarmType>\n"
    "\t\t<AlarmType>0</AlarmType>\n"
    "\t</ITEM>\n"
    "\t<ITEM>\n"
    "\t\t<eLocation>3</eLocation>\n"
    "\t\t<uIndex>12</uIndex>\n"
    "\t\t<Subject>M\xC3\xBCller</Subject>\n"
    "\t\t<Address></Address>\n"
    "\t\t<Description></Description>\n"
    "\t\t<StartDate>20130101</StartDate>\n"
    "\t\t<EndDate>20130102</EndDate>\n"
    "\t\t<StartTime>0</StartTime>\n"
    "\t\t<EndTime>0</EndTime>\n"
    "\t\t<AllDay>0</AllDay>\n"
    "\t\t<AlarmType>1</AlarmType>\n"
    "\t\t<AlarmType>0</AlarmType>\n"
    "\t\t<AlarmType>0</AlarmType>\n"
    "\t\t<AlarmType>15</AlarmType>\n"
    "\t</ITEM>\n"
    "</root>\n";

}  // namespace

// ------------------------------------------------------------ the document

TEST(CalendarXmlDocument, IsTheGoldenFileAndOutsideToolsReadIt) {
  const std::string document = XmlBackupDocument(GoldenEntries());
  // Compared before the check for xmllint, so the exact bytes are tested even on a machine without
  // the tool.
  EXPECT_EQ(document, kGolden);
  velmar::test::TempDir dir;
  const auto file = dir.path() / "backup.xml";
  velmar::test::WriteFile(file, document);
  if (!std::filesystem::exists("/usr/bin/xmllint")) GTEST_SKIP() << "no xmllint";
  std::string out;
  EXPECT_EQ(velmar::test::RunProgram({"/usr/bin/xmllint", "--noout", file.string()}, out), 0) << out;
  EXPECT_EQ(velmar::test::RunProgram({"/usr/bin/xmllint", "--xpath", "count(/root/ITEM)", file.string()}, out), 0);
  // Only the first character counts here, as the tool ends its output with a line break.
  EXPECT_EQ(out.substr(0, 1), "2");
  // The carriage return of the remark survives a reader.
  EXPECT_EQ(velmar::test::RunProgram({"/usr/bin/xmllint", "--xpath", "string(/root/ITEM[1]/Description)", file.string()},
                                     out),
            0);
  // Six characters, the carriage return and line feed, and six more make the 14 compared. What the
  // tool prints after them is left out.
  EXPECT_EQ(out.substr(0, 14), "line 1\r\nline 2");
}

TEST(CalendarXmlDocument, AnEmptyStoreIsTheDeclarationAndAnEmptyRoot) {
  // An empty store still gives a well-formed document. The backup writes it as it is, but the
  // restore refuses it as no backup, as the damaged files further down show.
  EXPECT_EQ(XmlBackupDocument({}), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root />\n");
}

TEST(CalendarXmlDocument, ReadsFilesBackFieldByField) {
  velmar::test::TempDir dir;
  // The golden file's first entry, and a second whose repeat and alarms the
  // writer left out (values no entry holds): the alarms close up.
  std::vector<_MEC_CALENDAR> entries = GoldenEntries();
  // Left at 4 this would be written as 3, which names neither store, and the file could not be
  // read back.
  entries[1].Location = kLocationPhone;
  const std::string written = XmlBackupDocument(entries);
  std::string renamedRoot = written;
  // The lengths are those of the tags replaced: 6 for the opening tag and 7 for the closing one.
  // Both have to change together or the document is no longer well formed. The note element is a
  // child that is no ITEM and must not count as an entry.
  renamedRoot.replace(renamedRoot.find("<root>"), 6, "<backup><note/>");
  renamedRoot.replace(renamedRoot.find("</root>"), 7, "</backup>");
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"as written", written},
      {"with a byte-order mark", "\xEF\xBB\xBF" + written},
      {"another root name, other children passed over", renamedRoot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velmar::test::WriteFile(dir.path() / "f.xml", c.bytes);
    // The second argument is the most items the reader takes. Each of these files has exactly two,
    // so a file that just reaches the limit is still read.
    const XmlBackupRead read = ReadXmlBackupFile((dir.path() / "f.xml").string(), 2);
    ASSERT_FALSE(read.fault);
    ASSERT_EQ(read.entries.size(), 2u);
    const _MEC_CALENDAR& a = read.entries[0];
    EXPECT_EQ(a.Location, kLocationPc);
    EXPECT_EQ(a.CalendarIndex, 3u);
    EXPECT_EQ(U8(a.Subject), "Dentist & <Co>");
    EXPECT_EQ(U8(a.Local), "Room \"4\"");
    EXPECT_EQ(U8(a.Description), "line 1\r\nline 2");
    EXPECT_EQ(a.StartDate, 20121224);
    EXPECT_EQ(a.EndTime, 1045);
    EXPECT_EQ(a.AllDay, 1);
    EXPECT_EQ(a.RepeatType, 5);
    EXPECT_EQ(a.AlarmType1, 3);
    EXPECT_EQ(a.AlarmType2, 9);
    // The file holds no alarm count. The reader counts the alarms that aren't 0: 3 and 9 give 2.
    EXPECT_EQ(a.AlarmNum, 2);
    const _MEC_CALENDAR& b = read.entries[1];
    EXPECT_EQ(b.Location, kLocationPhone);
    EXPECT_EQ(U8(b.Subject), "M\xC3\xBCller");
    EXPECT_EQ(b.RepeatType, 0);
    EXPECT_EQ(b.AlarmType1, 1);
    EXPECT_EQ(b.AlarmType2, 0);
    // The record held 16, 1, 0, 0, 15 and the file holds 1, 0, 0, 15. Read in order into the
    // fields from the first on, the 15 that stood in the fifth field comes back in the fourth. The
    // two values that aren't 0 make the count 2.
    EXPECT_EQ(b.AlarmType4, 15);
    EXPECT_EQ(b.AlarmNum, 2);
  }
  // A longer text is cut to the field.
  _MEC_CALENDAR longer = entries[0];
  velmar::test::WriteFile(dir.path() / "f.xml", XmlBackupDocument({longer}));
  std::string bytes = velmar::test::ReadFile(dir.path() / "f.xml");
  // The address becomes 1200 letters followed by the rest of the old text. The first 1000
  // characters are kept and the entry is still read, so an overlong text is no fault of the file.
  bytes.replace(bytes.find("Room"), 4, std::string(1200, 'x'));
  velmar::test::WriteFile(dir.path() / "f.xml", bytes);
  const XmlBackupRead read = ReadXmlBackupFile((dir.path() / "f.xml").string(), 1);
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(U8(read.entries[0].Local), std::string(1000, 'x'));
}

TEST(CalendarXmlDocument, AFileReachesNothingOutsideIt) {
  velmar::test::TempDir dir;
  velmar::test::WriteFile(dir.path() / "secret.txt", "SECRET");
  std::string document = XmlBackupDocument({Full(3, kLocationPc, u"PLACE")});
  // The reference is put in after the document is made, because the writer would escape its
  // ampersand and the reader would then see plain text and no entity.
  document.replace(document.find("PLACE"), 5, "&s;");
  // Everything before the root is replaced by a prolog whose document type declares the entity as
  // the content of the other file. The document stays well formed, so the reader gets as far as
  // the reference.
  document.replace(0, document.find("<root>"),
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE root [<!ENTITY s SYSTEM \"file://" +
                       (dir.path() / "secret.txt").string() + "\">]>\n");
  velmar::test::WriteFile(dir.path() / "f.xml", document);
  const XmlBackupRead read = ReadXmlBackupFile((dir.path() / "f.xml").string(), 10);
  ASSERT_FALSE(read.fault);
  ASSERT_EQ(read.entries.size(), 1u);
  // The entry is read without a fault, and the test asks only that the other file's text isn't in
  // it. It doesn't fix what the subject holds instead.
  EXPECT_EQ(U8(read.entries[0].Subject).find("SECRET"), std::string::npos);
}

TEST(CalendarTexts, APathGoesOnlyWhereTheTextAsksForIt) {
  const CString path(u"/tmp/a%d.xml");
  // The path itself contains %d, which must come out unchanged: the inserted text isn't searched
  // for placeholders again. The doubled percent sign in the pattern becomes a single one.
  EXPECT_EQ(U8(toolkit::FormatText(u"File %s exists: 100%% sure?", path)), "File /tmp/a%d.xml exists: 100% sure?");
  EXPECT_EQ(U8(toolkit::FormatText(u"No place", path)), "No place");
  // A pattern that asks for anything but one %s is left as it stands and the path is added in
  // brackets after it. So a translated text with wrong placeholders still shows the path, and none
  // is filled with a value that doesn't fit. A pattern with no placeholder gets no path.
  EXPECT_EQ(U8(toolkit::FormatText(u"Two %s %s", path)), "Two %s %s (/tmp/a%d.xml)");
  EXPECT_EQ(U8(toolkit::FormatText(u"Number %d", path)), "Number %d (/tmp/a%d.xml)");
}

// ------------------------------------------------------------ XML backup

TEST_F(CalendarBackupTest, TheBackupWritesTheShownStoreAndAsksBeforeReplacing) {
  // Both stores hold an index 3 and the PC is shown, so the phone's entry would show up in the
  // file if the backup took more than the shown store.
  Stores({Full(3, kLocationPc, u"Dentist"), Full(7, kLocationPc, u"Gym")}, {Full(3, kLocationPhone, u"Phone call")});
  const auto file = folder_ / "pc.xml";
  AnswerPicker(file);
  Command(kCmdBackupPc);
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell " + T(u"CAL_VCS_BACKUP_MESSAGE_OK")});
  EXPECT_EQ(Subjects(ReadXmlBackupFile(file.string(), 10).entries), "Dentist@2 Gym@2 ");
  // A backup is private data: the owner's alone.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // The file exists: asked with its path; Cancel keeps it as it was.
  const std::string before = velmar::test::ReadFile(file);
  dlg_->told.clear();
  // Emptying the shown list makes the second backup differ from the first. If Cancel were ignored
  // the file would become an empty root, and the comparison of its bytes would catch it.
  dlg_->Model().Shown() = {};
  // 2 is IDCANCEL, and a 1 in other tests is IDOK.
  dlg_->answers = {2};
  AnswerPicker(file);
  Command(kCmdBackupPc);
  ASSERT_EQ(dlg_->told.size(), 1u);
  EXPECT_EQ(dlg_->told[0], "ask " + U8(toolkit::FormatText(dlg_->GetString(u"CAL_VCS_BACKUP_FILE_Error"), W(file.string()))));
  EXPECT_NE(dlg_->told[0].find(file.string()), std::string::npos);
  EXPECT_EQ(velmar::test::ReadFile(file), before);

  // OK replaces it; an empty store says there was nothing, and the file
  // holds an empty root.
  dlg_->told.clear();
  // No answer is queued for the question that the existing file brings up, so it gets OK. The
  // shown list is still empty while the phone store holds an entry. The phone's command writes an
  // empty root all the same: what is shown decides what is written, not the command's name.
  AnswerPicker(file);
  Command(kCmdBackupPhone);
  EXPECT_EQ(dlg_->told.back(), "tell " + T(u"CAL_VCS_BACKUP_MESSAGE"));
  EXPECT_EQ(velmar::test::ReadFile(file), XmlBackupDocument({}));
}

TEST_F(CalendarBackupTest, ABackupThatCannotBeWrittenSaysSo) {
  Stores({Full(3, kLocationPc, u"Dentist")}, {});
  const auto file = folder_ / "no such folder" / "pc.xml";
  // The parent folder isn't created for the file. The function is called directly, since its
  // return value is tested along with the notice.
  EXPECT_FALSE(dlg_->Backup().WriteXmlBackup(W(file.string())));
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell " + T(u"CAL_BACKUP_FILE_FAILED_TIPS")});
  EXPECT_FALSE(std::filesystem::exists(file));
}

// ----------------------------------------------------------- XML restore

TEST_F(CalendarBackupTest, RestoreReplacesOnlyTheStoresTheFileNamesAfterAsking) {
  const std::vector<_MEC_CALENDAR> pc = {Full(3, kLocationPc, u"Dentist"), Full(7, kLocationPc, u"Gym")};
  const std::vector<_MEC_CALENDAR> phone = {Full(3, kLocationPhone, u"Call"), Full(5, kLocationPhone, u"Lunch")};
  const auto pcFile = folder_ / "pc.xml", phoneFile = folder_ / "phone.xml", oneFile = folder_ / "one.xml";
  velmar::test::WriteFile(pcFile, XmlBackupDocument({Full(1, kLocationPc, u"Old dentist")}));
  // The second item is the same record the phone already holds. It must be there once afterwards,
  // because the store is emptied before the file's items are saved.
  velmar::test::WriteFile(phoneFile, XmlBackupDocument({Full(3, kLocationPhone, u"Old call"), phone[1]}));
  velmar::test::WriteFile(oneFile, XmlBackupDocument({phone[1]}));
  const std::string ask = "ask " + T(u"CAL_MSG_RESTORE1"), ok = "tell " + T(u"CAL_VCS_RECOVERY_MESSAGE_OK");
  struct Case {
    const char* name;
    std::filesystem::path file;
    int answer;
    std::vector<std::string> told;
    std::vector<std::string> deleted;
    const char* pcAfter;
    const char* phoneAfter;
  } cases[] = {
      {"a PC backup while the PC is shown", pcFile, 1, {ask, ok}, {"2:all"}, "Old dentist@2 ", "Call@1 Lunch@1 "},
      {"a phone backup while the PC is shown", phoneFile, 1, {ask, "progress 12/2", "step 1", "step 2", ok},
       {"1:all"}, "Dentist@2 Gym@2 ", "Old call@1 Lunch@1 "},
      {"one item: no progress box", oneFile, 1, {ask, ok}, {"1:all"}, "Dentist@2 Gym@2 ", "Lunch@1 "},
      {"Cancel at the question", pcFile, 2, {ask}, {}, "Dentist@2 Gym@2 ", "Call@1 Lunch@1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes the stores, so both are set again before the next one.
    Stores(pc, phone);
    // Items of the phone are restored only while the link is up. Without this the phone cases
    // would end in the notice that there is no phone.
    SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
    // With this set the fake's own lists follow the deletes and saves, so the device can be
    // compared with the model afterwards.
    device_.keeps = true;
    device_.deleted.clear();
    device_.saved.clear();
    dlg_->told.clear();
    dlg_->answers = {c.answer};
    AnswerPicker(c.file);
    // The PC's command is used for the phone's files too: the location in each item picks the
    // store to replace, not the command. So the phone file leaves the PC store alone.
    Command(kCmdRestorePc);
    EXPECT_EQ(dlg_->told, c.told);
    EXPECT_EQ(device_.deleted, c.deleted);
    EXPECT_EQ(Subjects(dlg_->Model().Pc()), c.pcAfter);
    EXPECT_EQ(Subjects(dlg_->Model().Phone()), c.phoneAfter);
    EXPECT_EQ(Subjects(device_.entries[kLocationPc]), c.pcAfter);
    EXPECT_EQ(Subjects(device_.entries[kLocationPhone]), c.phoneAfter);
    // The all view shows the PC store as it is now.
    EXPECT_EQ(dlg_->m_nCurView, kViewAll);
    EXPECT_EQ(Subjects(dlg_->Model().Shown()), c.pcAfter);
  }
}

TEST_F(CalendarBackupTest, ItemsAreSavedAsReadWithTheirAlarmsCounted) {
  Stores({}, {});
  device_.keeps = true;
  _MEC_CALENDAR alarms = Full(4, kLocationPc, u"Has two");
  alarms.AlarmType1 = 3;
  alarms.AlarmType2 = 9;
  const auto file = folder_ / "f.xml";
  // The second entry has an empty subject. Its Subject element is in the file, only without text,
  // and that is accepted. A file in which the element itself is missing is refused.
  velmar::test::WriteFile(file, XmlBackupDocument({alarms, Full(5, kLocationPc, u"")}));
  dlg_->Backup().ReadXmlBackup(W(file.string()));
  ASSERT_EQ(device_.saved.size(), 2u);
  EXPECT_EQ(U8(device_.saved[0].Subject), "Has two");
  EXPECT_EQ(device_.saved[0].AlarmNum, 2);
  EXPECT_EQ(device_.saved[0].nSaveMode, 0);
  EXPECT_EQ(device_.saved[1].AlarmNum, 0);
  // The entry without a subject shows as a bare "@2".
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "Has two@2 @2 ");
  EXPECT_EQ(dlg_->told.back(), "tell " + T(u"CAL_VCS_RECOVERY_MESSAGE_OK"));
}

// Damaged backups: each refused with its fault named before anything
// changed; both stores are, byte for byte, what they were.
TEST_F(CalendarBackupTest, DamagedBackupsAreRefusedAndEveryStoreStaysAsItWas) {
  const std::vector<_MEC_CALENDAR> pc = {Full(3, kLocationPc, u"Dentist"), Full(7, kLocationPc, u"Gym")};
  const std::vector<_MEC_CALENDAR> phone = {Full(3, kLocationPhone, u"Call")};
  // One entry for each store, so that a fault can be put into the first or the second item. Apart
  // from the damage the file could be restored, which makes the damage the only reason for a
  // refusal.
  const std::string good = XmlBackupDocument({Full(1, kLocationPc, u"A"), Full(2, kLocationPhone, u"B")});
  // `good` with the first `from` after `after` replaced.
  auto damaged = [&](const std::string& from, const std::string& to, size_t after = 0) {
    std::string bytes = good;
    // If the text to replace isn't in the file, find gives npos and replace throws, so a case
    // whose pattern no longer fits the writer stops the test instead of passing a whole file on.
    // The first match after the given position is the one changed: a bare 20121224 hits StartDate,
    // which stands before EndDate.
    bytes.replace(bytes.find(from, after), from.size(), to);
    return bytes;
  };
  // Where the second item begins. Cases that pass it damage the phone's entry, and the message
  // must then name item 2.
  const size_t second = good.find("<ITEM>", good.find("<ITEM>") + 1);
  // A file of `n` PC entries.
  auto many = [](int n) {
    const std::string one = XmlBackupDocument({Full(1, kLocationPc, u"A")});
    // The text from the item's start tag up to the closing root tag is one complete item, which is
    // repeated as it is. The file made of it has no XML declaration, and XML 1.0 doesn't require
    // one.
    const std::string item = one.substr(one.find("<ITEM>"), one.find("</root>") - one.find("<ITEM>"));
    std::string bytes = "<root>";
    for (int i = 0; i < n; ++i) bytes += item;
    return bytes + "</root>";
  };
  auto refused = [&](const std::string& why) {
    return "tell " + U8(toolkit::FormatText(dlg_->GetString(u"CAL_RESTORE_REFUSED"), W(why)));
  };
  auto entry = [&](int n, const char16_t* key, const std::string& named) {
    // The message gives the item's number, counted from 1, and then the fault with the element's
    // name. Where there was a value it follows in quotes, as in StartDate "20240230".
    return U8(toolkit::FormatCountLabel(dlg_->GetString(u"CAL_FILE_ITEM"), n)) + " " +
           U8(toolkit::FormatText(dlg_->GetString(key), W(named)));
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string told;
  } cases[] = {
      {"a location that is no number", damaged("<eLocation>2<", "<eLocation>x<"),
       refused(entry(1, u"CAL_FILE_NO_NUMBER", "eLocation \"x\""))},
      {"a location of no calendar store", damaged("<eLocation>2<", "<eLocation>0<"),
       refused(entry(1, u"CAL_FILE_NO_STORE", "eLocation \"0\""))},
      {"a start date written as a date", damaged("20121224", "2024-03-05"),
       refused(entry(1, u"CAL_FILE_NO_NUMBER", "StartDate \"2024-03-05\""))},
      {"a renamed start date", damaged("<StartDate>20121224</StartDate>", "<BeginDate>20121224</BeginDate>", second),
       refused(entry(2, u"CAL_FILE_MISSING", "StartDate"))},
      {"no subject", damaged("<Subject>A</Subject>", ""), refused(entry(1, u"CAL_FILE_MISSING", "Subject"))},
      {"a start date of -5", damaged(">20121224<", ">-5<"), refused(entry(1, u"CAL_FILE_NO_DATE", "StartDate \"-5\""))},
      {"a start time of 9999", damaged(">930<", ">9999<"), refused(entry(1, u"CAL_FILE_NO_TIME", "StartTime \"9999\""))},
      {"the 30th of February", damaged(">20121224<", ">20240230<", second),
       refused(entry(2, u"CAL_FILE_NO_DATE", "StartDate \"20240230\""))},
      {"an end at 24:00", damaged("<EndTime>1045<", "<EndTime>2400<", second),
       refused(entry(2, u"CAL_FILE_NO_TIME", "EndTime \"2400\""))},
      {"all day 2", damaged("<AllDay>0<", "<AllDay>2<"), refused(entry(1, u"CAL_FILE_OUT_OF_RANGE", "AllDay \"2\""))},
      {"alarm 16", damaged("<AlarmType>0<", "<AlarmType>16<"),
       refused(entry(1, u"CAL_FILE_OUT_OF_RANGE", "AlarmType \"16\""))},
      {"no XML", good.substr(0, 300), refused(T(u"CAL_FILE_NOT_BACKUP"))},
      {"no item", XmlBackupDocument({}), refused(T(u"CAL_FILE_NOT_BACKUP"))},
      // The phone holds 100: no more than 1100 items are read.
      {"more items than the stores hold", many(1101), refused(T(u"CAL_FILE_TOO_LARGE"))},
      {"more PC items than the PC holds", many(1001), "tell " + T(u"CAL_LOCAL_NUM_FULL_TIPS")},
  };
  // The limit for the whole file is the PC's 1000 plus this 100. 1101 items are one too many for
  // the reader. 1001 PC items pass the reader and are stopped by the PC's own limit, which is why
  // that case has a different message.
  device_.phone = {100, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stores(pc, phone);
    SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
    device_.keeps = true;
    device_.deleted.clear();
    // Taken after the stores are set, so the later comparison covers only what the refused restore
    // did.
    const std::string before = device_.Dump();
    const auto file = folder_ / "damaged.xml";
    velmar::test::WriteFile(file, c.bytes);
    dlg_->told.clear();
    AnswerPicker(file);
    Command(kCmdRestorePc);
    // The refusal is the only line told. The question whether to replace the stores must not come
    // first, as there is nothing to agree to.
    EXPECT_EQ(dlg_->told, std::vector<std::string>{c.told});
    EXPECT_TRUE(device_.deleted.empty());
    // Compared as a plain truth value, so a failure doesn't print the records' raw bytes.
    EXPECT_TRUE(device_.Dump() == before);
    EXPECT_EQ(Subjects(dlg_->Model().Pc()), "Dentist@2 Gym@2 ");
  }

  // A file past the size a backup has is not read at all; phone items
  // without the phone are not restored.
  const auto large = folder_ / "large.xml";
  velmar::test::WriteFile(large, good);
  // The file begins with a good backup and is then lengthened with zero bytes to one byte past the
  // limit. The size is what the message must name, not the content.
  std::filesystem::resize_file(large, kMaxXmlBackupBytes + 1);
  dlg_->told.clear();
  dlg_->Backup().ReadXmlBackup(W(large.string()));
  EXPECT_EQ(dlg_->told, std::vector<std::string>{refused(T(u"CAL_FILE_TOO_LARGE"))});
  SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkDown, 0);
  velmar::test::WriteFile(folder_ / "both.xml", good);
  const std::string before = device_.Dump();
  dlg_->told.clear();
  dlg_->Backup().ReadXmlBackup(W((folder_ / "both.xml").string()));
  // The file also holds an entry for the PC, and that isn't restored either: a file is restored
  // whole or not at all.
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell " + T(u"CAL_RESTORE_NO_PHONE")});
  EXPECT_TRUE(device_.Dump() == before);
}

// A file of both stores: the phone is replaced first; when the PC then
// cannot be emptied, or a save or the user stops half way, every store gets
// back what it held (as new entries of the same content).
TEST_F(CalendarBackupTest, AFailureHalfWayPutsBothStoresBack) {
  const std::vector<_MEC_CALENDAR> pc = {Full(3, kLocationPc, u"Dentist"), Full(7, kLocationPc, u"Gym")};
  const std::vector<_MEC_CALENDAR> phone = {Full(3, kLocationPhone, u"Call"), Full(4, kLocationPhone, u"Lunch")};
  const auto file = folder_ / "both.xml";
  // The phone's item stands between the two for the PC, but it is saved first. The saves are New
  // phone, New PC and New PC 2, so refusing the third save hits the second PC entry.
  velmar::test::WriteFile(file, XmlBackupDocument({Full(1, kLocationPc, u"New PC"), Full(2, kLocationPhone, u"New phone"),
                                                   Full(5, kLocationPc, u"New PC 2")}));
  // The records without their store's index, which a store gives anew.
  auto contents = [](std::vector<_MEC_CALENDAR> list) {
    // The list is a copy, so clearing these fields leaves the caller's records alone. The bytes
    // are joined in order, so the entries have to come back in their old order as well as with
    // their old content.
    std::string bytes;
    for (_MEC_CALENDAR& e : list) {
      e.CalendarIndex = 0;
      e.nSaveMode = 0;
      bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
    }
    return bytes;
  };
  const std::string undone = "tell " + T(u"CAL_RESTORE_UNDONE");
  struct Case {
    const char* name;
    std::vector<int> refuseDeleteAll;
    int failSave;
    int cancelAfter;
    std::vector<std::string> told;
  } cases[] = {
      {"the PC cannot be emptied", {kLocationPc}, 0, 0, {"progress 12/3", "step 1", "close", undone}},
      {"the phone cannot be emptied", {kLocationPhone}, 0, 0, {"progress 12/3", "close", undone}},
      {"the second PC entry is refused", {}, 3, 0, {"progress 12/3", "step 1", "step 2", "close", undone}},
      {"Cancel after the first entry", {}, 0, 1, {"progress 12/3", "step 1", "close", undone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stores(pc, phone);
    SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
    device_.keeps = true;
    device_.refuseDeleteAll = c.refuseDeleteAll;
    // Saves are counted from 1, and 0 refuses none. The cancelAfter below is also off at 0, so a
    // case sets just the failure it is about.
    device_.failSave = c.failSave;
    dlg_->cancelAfter = c.cancelAfter;
    // The window is shared by all the cases. Steps left over from the last one would make Cancel
    // come too early.
    dlg_->steps = 0;
    dlg_->told.clear();
    dlg_->answers = {1};
    dlg_->Backup().ReadXmlBackup(W(file.string()));
    // The first line is the question, which is skipped here. The progress box closes before the
    // notice, and putting the old entries back adds no steps of its own.
    EXPECT_EQ(std::vector<std::string>(dlg_->told.begin() + 1, dlg_->told.end()), c.told);
    EXPECT_TRUE(contents(device_.entries[kLocationPc]) == contents(pc));
    EXPECT_TRUE(contents(device_.entries[kLocationPhone]) == contents(phone));
    EXPECT_TRUE(contents(dlg_->Model().Pc()) == contents(pc));
    EXPECT_TRUE(contents(dlg_->Model().Phone()) == contents(phone));
  }
  device_.refuseDeleteAll.clear();
  dlg_->cancelAfter = 0;
}

// ----------------------------------------------------- vCalendar backup

TEST_F(CalendarBackupTest, TheVcalendarBackupWritesAFilePerEntryAndAsksOnceToReplace) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  // The outside reader gives the times in UTC. With the local zone fixed to UTC a start of 930
  // reads back as 09:30, whatever zone the machine is in.
  velmar::test::ScopedTimeZone zone("UTC");
  _MEC_CALENDAR gym = Full(7, kLocationPc, u"Gym");
  gym.StartDate = 20130315;
  gym.StartTime = 1800;
  Stores({Full(3, kLocationPc, u"Dentist"), gym}, {Full(3, kLocationPhone, u"Call home")});
  AnswerFolder(folder_);
  Command(kCmdBackupVcs);
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  EXPECT_EQ(dlg_->Backup().m_strVcsFolder, W(folder_.string()));
  // The name is made of the store and the entry's index. Index 3 is used in both stores, and the
  // prefix keeps the two files apart. The phone's entry is written although the PC is shown,
  // unlike in the XML backup.
  EXPECT_EQ(Files(), (std::vector<std::string>{"PC_3.vcs", "PC_7.vcs", "Phone_3.vcs"}));
  EXPECT_EQ(dlg_->told, (std::vector<std::string>{"progress 3/3", "step 1", "step 2", "step 3",
                                                  "tell " + T(u"CAL_VCS_BACKUP_MESSAGE_OK")}));
  const std::string reader = (velmar::test::SourceDir() / "device/store/cardformats/tests/vcalendar_read.py").string();
  struct Expect {
    const char* file;
    const char* summary;
    const char* start;
  } expects[] = {{"PC_3.vcs", "Dentist", "2012-12-24T09:30:00+00:00"},
                 {"PC_7.vcs", "Gym", "2013-03-15T18:00:00+00:00"},
                 {"Phone_3.vcs", "Call home", "2012-12-24T09:30:00+00:00"}};
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.file);
    std::string json;
    ASSERT_EQ(velmar::test::RunProgram({"/usr/bin/python3", reader, (folder_ / e.file).string()}, json), 0) << json;
    EXPECT_NE(json.find(std::string("\"summary\": \"") + e.summary + "\""), std::string::npos) << json;
    EXPECT_NE(json.find(std::string("\"dtstart\": \"") + e.start + "\""), std::string::npos) << json;
  }

  // Again into the same folder: one question; Cancel keeps all three.
  const std::string before = velmar::test::ReadFile(folder_ / "PC_3.vcs");
  // Changes the subject in the model only, so a file written now differs from the one on disk.
  // That is how the kept and the replaced file can be told apart below.
  dlg_->Model().Pc()[0].Subject[0] = u'X';
  dlg_->told.clear();
  dlg_->answers = {2};
  dlg_->Backup().BackupVcalendar(W(folder_.string()));
  const std::string ask = "ask " + U8(toolkit::FormatText(dlg_->GetString(u"CAL_VCS_BACKUP_FILE_Error"),
                                                     W((folder_ / "PC_3.vcs").string())));
  // The question comes before the first step and names the first file in the way, but its answer
  // holds for the whole run. Files that are kept still move the progress on, and all 3 are counted
  // as not written in the closing message.
  EXPECT_EQ(dlg_->told, (std::vector<std::string>{"progress 3/3", ask, "step 1", "step 2", "step 3",
                                                  "tell " + T(u"CAL_VCS_BACKUP_MESSAGE_Error").replace(
                                                                T(u"CAL_VCS_BACKUP_MESSAGE_Error").find("%d"), 2, "3")}));
  EXPECT_EQ(velmar::test::ReadFile(folder_ / "PC_3.vcs"), before);

  // OK replaces all three, still asked once.
  dlg_->told.clear();
  dlg_->answers = {1};
  dlg_->Backup().BackupVcalendar(W(folder_.string()));
  // Lines of questions begin with "ask", and rfind with position 0 looks for it only at the start
  // of the line.
  EXPECT_EQ(std::count_if(dlg_->told.begin(), dlg_->told.end(), [](const std::string& s) { return s.rfind("ask", 0) == 0; }),
            1);
  EXPECT_NE(velmar::test::ReadFile(folder_ / "PC_3.vcs"), before);
  EXPECT_EQ(dlg_->told.back(), "tell " + T(u"CAL_VCS_BACKUP_MESSAGE_OK"));
}

TEST_F(CalendarBackupTest, OneEntryShowsNoProgressAndNoEntrySaysSo) {
  Stores({}, {Full(3, kLocationPhone, u"Call")}, kLocationPhone);
  // A single entry is written without a progress box, so the closing notice is all that is told.
  dlg_->Backup().BackupVcalendar(W(folder_.string()));
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell " + T(u"CAL_VCS_BACKUP_MESSAGE_OK")});
  EXPECT_EQ(Files(), std::vector<std::string>{"Phone_3.vcs"});
  Stores({}, {});
  dlg_->told.clear();
  dlg_->Backup().BackupVcalendar(W(folder_.string()));
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell " + T(u"CAL_VCS_BACKUP_MESSAGE")});
}

TEST_F(CalendarBackupTest, TheVcalendarBackupReplacesPlantedLinksAndKeepsItsFilesPrivate) {
  namespace fs = std::filesystem;
  Stores({Full(3, kLocationPc, u"Dentist"), Full(7, kLocationPc, u"Gym")}, {});
  // In a shared folder: a link to a file of the user's, and one to a name
  // that does not exist yet.
  const auto victim = program_.path() / "victim.txt", elsewhere = program_.path() / "elsewhere.txt";
  velmar::test::WriteFile(victim, "KEEP");
  // A symbolic link can be made whether its target exists or not: the first leads to a file with
  // content, the second to nothing. Writing through the second would create the file it names.
  fs::create_symlink(victim, folder_ / "PC_3.vcs");
  fs::create_symlink(elsewhere, folder_ / "PC_7.vcs");
  // A link that leads nowhere is a name taken: asked, and Cancel keeps it.
  fs::remove(folder_ / "PC_3.vcs");
  dlg_->answers = {2};
  dlg_->Backup().BackupVcalendar(W(folder_.string()));
  const std::string ask = "ask " + U8(toolkit::FormatText(dlg_->GetString(u"CAL_VCS_BACKUP_FILE_Error"),
                                                         W((folder_ / "PC_7.vcs").string())));
  // Only PC_7 is in the way now, so the question must name it, and just once.
  EXPECT_EQ(std::count(dlg_->told.begin(), dlg_->told.end(), ask), 1);
  // exists follows links, so this looks for the target itself. It would be there if the backup had
  // written through the link.
  EXPECT_FALSE(fs::exists(elsewhere));
  EXPECT_TRUE(fs::is_symlink(folder_ / "PC_7.vcs"));
  // OK replaces each link with a file of its own, the owner's alone; what
  // the links led to is untouched.
  fs::remove(folder_ / "PC_3.vcs");
  // The cancelled run may have written a file of this name. It has to go first, since
  // create_symlink fails on a name that is taken.
  fs::create_symlink(victim, folder_ / "PC_3.vcs");
  dlg_->told.clear();
  dlg_->answers = {1};
  dlg_->Backup().BackupVcalendar(W(folder_.string()));
  EXPECT_EQ(dlg_->told.back(), "tell " + T(u"CAL_VCS_BACKUP_MESSAGE_OK"));
  EXPECT_EQ(velmar::test::ReadFile(victim), "KEEP");
  EXPECT_FALSE(fs::exists(elsewhere));
  for (const char* name : {"PC_3.vcs", "PC_7.vcs"}) {
    SCOPED_TRACE(name);
    // is_symlink looks at the name itself, while status follows a link. The permissions below are
    // therefore those of the backup file only because this holds.
    EXPECT_FALSE(fs::is_symlink(folder_ / name));
    EXPECT_EQ(fs::status(folder_ / name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(velmar::test::ReadFile(folder_ / name).rfind("BEGIN:VCALENDAR", 0), 0u);
  }
  // Nothing but the two backups stays in the folder, so no helper file is left behind either.
  EXPECT_EQ(Files(), (std::vector<std::string>{"PC_3.vcs", "PC_7.vcs"}));
}

// ---------------------------------------------------- vCalendar restore

TEST_F(CalendarBackupTest, TheRestoreAddsEveryVcsFileOfTheFolderToThePc) {
  Stores({}, {Full(3, kLocationPhone, u"Call home")}, kLocationPhone);
  dlg_->Backup().BackupVcalendar(W(folder_.string()));
  ASSERT_EQ(Files(), std::vector<std::string>{"Phone_3.vcs"});
  // A file another program wrote, one that is no vCalendar, and one of
  // another kind that is passed over.
  velmar::test::WriteFile(folder_ / "other.VCS",
                          "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:From outside\r\n"
                          "DTSTART:20140102T100000\r\nDTEND:20140102T110000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  velmar::test::WriteFile(folder_ / "broken.vcs", "not a calendar\r\n");
  // The content starts like a vCalendar but the name doesn't end in .vcs, and the name decides.
  // The ending is compared without regard to case, as other.VCS is taken.
  velmar::test::WriteFile(folder_ / "notes.txt", "BEGIN:VCALENDAR\r\n");
  dlg_->told.clear();
  AnswerFolder(folder_);
  Command(kCmdRestoreVcs);
  // The entry was backed up from the phone and comes back with the PC's location: this restore
  // adds to the PC store whichever store a file came from.
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "Call home@2 From outside@2 ");
  ASSERT_EQ(device_.saved.size(), 2u);
  EXPECT_EQ(device_.saved[1].StartDate, 20140102);
  std::string error = T(u"CAL_VCS_RECOVERY_MESSAGE_Error");
  // The count of files that didn't come in is followed, on a line of its own, by the names of
  // those in which no entry was found. The refused file still takes its step of the progress.
  error.replace(error.find("%d"), 2, "1");
  error += "\n" + U8(toolkit::FormatText(dlg_->GetString(u"CAL_VCS_NO_ENTRY"), u"broken.vcs"));
  // The phone is shown: the phone's restore animation; the files in name
  // order: Phone_3, broken, other.
  EXPECT_EQ(dlg_->told, (std::vector<std::string>{"progress 15/3", "step 1", "step 2", "step 3", "tell " + error}));

  // Nothing is compared: the same folder again doubles them. A save that
  // fails counts as a failure.
  device_.saveAnswer = MEC_ERROR_FAILURE;
  dlg_->told.clear();
  // With the broken file gone, the two failures are refused saves alone. They are counted but no
  // file is named, as nothing is wrong with the files.
  std::filesystem::remove(folder_ / "broken.vcs");
  dlg_->Backup().RestoreVcalendar(W(folder_.string()));
  std::string two = T(u"CAL_VCS_RECOVERY_MESSAGE_Error");
  two.replace(two.find("%d"), 2, "2");
  EXPECT_EQ(dlg_->told.back(), "tell " + two);
  device_.saveAnswer = MEC_ERROR_SUCCESS;
  dlg_->told.clear();
  dlg_->Backup().RestoreVcalendar(W(folder_.string()));
  EXPECT_EQ(dlg_->told.back(), "tell " + T(u"CAL_VCS_RECOVERY_MESSAGE_OK"));
  // Two entries from the first run and two from this one. The run whose saves failed added nothing
  // to the model, or there would be six.
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "Call home@2 From outside@2 Call home@2 From outside@2 ");
}

// Files whose entry has no day to start or repeat on (the phone's one-word
// repeats without a start, a start of no day) are refused by name through
// the window's restore, and no store changes. Before, they were counted as
// not restored and named nowhere.
TEST_F(CalendarBackupTest, VcalendarFilesWithNoDayAreRefusedByNameAndNoStoreChanges) {
  Stores({Full(3, kLocationPc, u"Dentist")}, {Full(4, kLocationPhone, u"Gym")});
  const std::string pcBefore = Subjects(dlg_->Model().Pc()), phoneBefore = Subjects(dlg_->Model().Phone());
  const std::string stores = device_.Dump();
  // Wraps the given lines in an otherwise complete event, so only the dates and the repeat differ
  // between the files. Each line passed in has to bring its own line ending.
  auto vcs = [](const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Weekly\r\n" + lines +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
  };
  velmar::test::WriteFile(folder_ / "a-weekly.vcs", vcs("RRULE:W1\r\n"));
  velmar::test::WriteFile(folder_ / "b-workdays.vcs", vcs("DTSTART:00000000T000000Z\r\nRRULE:D2\r\n"));
  // Nine digits stand before the T where a date has eight.
  velmar::test::WriteFile(folder_ / "c-no-day.vcs", vcs("DTSTART:200610450T093000Z\r\nRRULE:W1\r\n"));
  velmar::test::WriteFile(folder_ / "d-february.vcs", vcs("DTSTART:20250231T093000Z\r\nDTEND:20250231T100000Z\r\n"));
  dlg_->told.clear();
  AnswerFolder(folder_);
  Command(kCmdRestoreVcs);
  EXPECT_TRUE(device_.saved.empty());
  EXPECT_EQ(device_.Dump(), stores);
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), pcBefore);
  EXPECT_EQ(Subjects(dlg_->Model().Phone()), phoneBefore);
  // The files are listed in name order, and the letters at the front of the names fix it. The 4
  // counts the same files that are listed.
  const std::string summary =
      U8(toolkit::FormatCounts(dlg_->GetString(u"CAL_VCS_RECOVERY_MESSAGE_Error"), {4})) + "\n" +
      U8(toolkit::FormatText(dlg_->GetString(u"CAL_VCS_NO_ENTRY"),
                             u"a-weekly.vcs, b-workdays.vcs, c-no-day.vcs, d-february.vcs"));
  ASSERT_FALSE(dlg_->told.empty());
  EXPECT_EQ(dlg_->told.back(), "tell " + summary);
}

// The restore's saves run on the batch's thread; the model's copy of the PC
// store takes the entries on the window's thread once the batch is over.
TEST_F(CalendarBackupTest, TheVcalendarRestoreSavesOffTheWindowsThread) {
  Stores({}, {Full(3, kLocationPhone, u"Call home"), Full(4, kLocationPhone, u"Gym")}, kLocationPhone);
  dlg_->Backup().BackupVcalendar(W(folder_.string()));
  // The list is emptied after the backup, so it holds only the threads of the restore's saves.
  device_.writeThreads.clear();
  dlg_->Backup().RestoreVcalendar(W(folder_.string()));
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "Call home@2 Gym@2 ");
  ASSERT_EQ(device_.writeThreads.size(), 2u);
  // The fake notes the thread of each save. The test runs on the window's thread, so both have to
  // differ from this one, while the model already holds the entries when the call returns.
  for (const std::thread::id& thread : device_.writeThreads) EXPECT_NE(thread, std::this_thread::get_id());
}

// Files another program wrote (python3-vobject, folded lines): a repeat the
// entries hold comes in as it is, one they cannot hold is refused by name.
TEST_F(CalendarBackupTest, FilesOfAnotherWriterComeInByTheirRepeatOrAreNamed) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  std::string out;
  ASSERT_EQ(velmar::test::RunProgram({"/usr/bin/python3",
                                      (velmar::test::SourceDir() / "device/store/cardformats/tests/vcalendar_write.py").string(),
                                      folder_.string()},
                                     out),
            0)
      << out;
  // The stores are empty, so what the PC holds afterwards came from the files the script wrote
  // into the folder.
  Stores({}, {});
  dlg_->Backup().RestoreVcalendar(W(folder_.string()));
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "second-tuesday@2 workdays@2 ");
  ASSERT_EQ(dlg_->Model().Pc().size(), 2u);
  EXPECT_EQ(dlg_->Model().Pc()[0].RepeatType, 4);
  EXPECT_EQ(dlg_->Model().Pc()[1].RepeatType, 2);
  // The size is in UTF-8 bytes, 207 in all. A line break or blank left over from a folded line
  // would make it larger.
  EXPECT_EQ(U8(dlg_->Model().Pc()[1].Description).size(), 3u * 69u);
  // Two of the four files came in. The other two are named with the reason that their repeat can't
  // be held, a different text from the one for files without an entry.
  const std::string summary =
      U8(toolkit::FormatCounts(dlg_->GetString(u"CAL_VCS_RECOVERY_MESSAGE_Error"), {2})) + "\n" +
      U8(toolkit::FormatText(dlg_->GetString(u"CAL_VCS_REPEAT_NOT_HELD"), u"every-other-monday.vcs, five-days.vcs"));
  EXPECT_EQ(dlg_->told, (std::vector<std::string>{"progress 12/4", "step 1", "step 2", "step 3", "step 4", "tell " + summary}));
}

TEST_F(CalendarBackupTest, AFolderWithoutVcsFilesOrAFullPcStoreSaysSo) {
  Stores({}, {});
  velmar::test::WriteFile(folder_ / "notes.txt", "x");
  dlg_->Backup().RestoreVcalendar(W(folder_.string()));
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell " + T(u"CAL_VCS_RECOVERY_MESSAGE")});

  Stores({}, {Full(3, kLocationPhone, u"A"), Full(4, kLocationPhone, u"B")});
  dlg_->Backup().BackupVcalendar(W(folder_.string()));
  // One place is left of the PC's 1000. The first file fills it, and the second ends the run with
  // the notice that the store is full.
  device_.pcCount = 999;
  dlg_->told.clear();
  dlg_->Backup().RestoreVcalendar(W(folder_.string()));
  EXPECT_EQ(dlg_->told, (std::vector<std::string>{"progress 12/2", "step 1", "close",
                                                  "tell " + T(u"CAL_LOCAL_NUM_FULL_TIPS")}));
  // The entry saved before the store was full stays. This restore only adds entries and takes
  // nothing back, unlike the XML restore, which puts both stores back after a failure.
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "A@2 ");
}

// ------------------------------------------------------- folder dialog

TEST_F(CalendarBackupTest, TheFolderDialogTakesOnlyAPickedFolder) {
  Stores({Full(3, kLocationPc, u"Dentist")}, {});
  auto dialog = std::make_shared<TellingFolderDlg>(dlg_.get());
  // The command then opens this dialog, which records its notices. The pointer is shared, so the
  // test can still read them after the dialog has closed.
  dlg_->Backup().m_pVcalendarDlg = dialog;
  std::string tip;
  vt::Answer drive;
  drive.drive = [&](HWND w) {
    tip = velmar::Utf16ToUtf8(dialog->m_lbTip.m_strText.GetString());
    // OK with nothing picked: told, and the dialog stays; a typed path is
    // no choice either.
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The folder typed here exists. It must be turned down all the same, because only the picker
    // sets the choice.
    vt::TypeText(GetDlgItem(w, UIVcalendarDlg::kIdFolder), velmar::Utf8ToUtf16(folder_.string()));
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // A cancelled picker leaves none; then the close button.
    vt::Answer pick;
    pick.kind = vt::ModalKind::FilePicker;
    pick.result = IDCANCEL;
    vt::AnswerNext(pick);
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(UIVcalendarDlg::kIdBrowse, BN_CLICKED), 0);
    // Posted and not sent, so the dialog closes only after the drive has returned.
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(UIVcalendarDlg::kIdClose, BN_CLICKED), 0);
  };
  vt::AnswerNext(drive);
  Command(kCmdBackupVcs);
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  EXPECT_EQ(tip, T(u"CAL_VCS_TIPS_BACKUP"));
  // The same notice twice: once for OK with nothing picked and once for OK with the typed path.
  EXPECT_EQ(dialog->told, (std::vector<std::string>{T(u"CAL_VCS_NODIR_MESSAGE"), T(u"CAL_VCS_NODIR_MESSAGE")}));
  EXPECT_TRUE(dlg_->Backup().m_strVcsFolder.IsEmpty());
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(dlg_->told.empty());

  // Picked, then Cancel: nothing either; picked and OK backs up, and the
  // next opening starts without a folder.
  vt::Answer cancel;
  cancel.drive = [&](HWND w) {
    vt::Answer pick;
    pick.kind = vt::ModalKind::FilePicker;
    pick.text = velmar::Utf8ToUtf16(folder_.string());
    vt::AnswerNext(pick);
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(UIVcalendarDlg::kIdBrowse, BN_CLICKED), 0);
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  };
  vt::AnswerNext(cancel);
  Command(kCmdBackupVcs);
  EXPECT_TRUE(Files().empty());
  AnswerFolder(folder_);
  Command(kCmdBackupVcs);
  EXPECT_EQ(Files(), std::vector<std::string>{"PC_3.vcs"});
  // Tells a drive that never ran from a field that was found empty.
  std::string shown = "unset";
  vt::Answer look;
  look.drive = [&](HWND w) {
    WCHAR text[512] = {};
    GetWindowTextW(GetDlgItem(w, UIVcalendarDlg::kIdFolder), text, 512);
    shown = velmar::Utf16ToUtf8(text);
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  };
  vt::AnswerNext(look);
  Command(kCmdRestoreVcs);
  EXPECT_EQ(shown, "");
  // Leaving the dialog with Cancel restores nothing, although a backup of the PC's entry lies in
  // the folder.
  EXPECT_TRUE(dlg_->Model().Pc().size() == 1u);
}

// ---------------------------------------------- through the simulated phone

TEST(CalendarBackupWithThePhone, AnXmlBackupBringsADeletedPhoneEntryBack) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  // The simulated phone is made ready before the library starts, and the window is told of the
  // link only after that.
  ReadyForTheCalendar(link);
  const auto file = link.Folder().path() / "phone.xml";
  {
    // The window lives in its own block, so it is gone before MEC_Shutdown is called.
    BackupWindow dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    _MEC_DEVICE_INFO phone = link.DeviceInfo();
    ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    SendMessageW(w, kMsgActivate, 1, 0);
    OpenHostWaitWindow();
    // The window appears once its loading has run, so the test keeps waiting for up to 30 seconds
    // before it looks at the phone's entries.
    ASSERT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 30000));
    ASSERT_EQ(dlg.Model().Phone().size(), 4u);
    dlg.SelectDropNode(dlg.PhoneNode());
    // The backup writes the shown store, so the phone has to be shown before the phone's backup is
    // run.
    dlg.ShowStore(kLocationPhone, dlg.m_nCurView);
    // Sorted, because an entry that is written anew may come back at another place in the list.
    // Only the subjects are compared, and a doubled or missing one still shows.
    auto subjects = [](std::vector<_MEC_CALENDAR> list) {
      std::vector<std::string> out;
      for (const _MEC_CALENDAR& e : list) out.push_back(U8(e.Subject));
      std::sort(out.begin(), out.end());
      return out;
    };
    const std::vector<std::string> before = subjects(dlg.Model().Phone());

    AnswerPicker(file);
    dlg.RunExchangeCommand(kCmdBackupPhone);
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(ReadXmlBackupFile(file.string(), 10).entries.size(), 4u);

    // A damaged copy (its last entry's start date renamed) changes nothing
    // on the phone: its entries read anew are, byte for byte, what they were.
    auto dump = [] {
      std::string bytes;
      for (const _MEC_CALENDAR& e : Device().ReadEntries(MEC_LOCATION_PHONE))
        bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
      return bytes;
    };
    const std::string stored = dump();
    std::string damaged = velmar::test::ReadFile(file);
    // Each search from the end finds the last tag that still has the old name: first the closing
    // tag of the last entry, then its opening tag. With both renamed the file stays well-formed
    // XML, so it is refused for the missing StartDate and not as unreadable.
    damaged.replace(damaged.rfind("StartDate>"), 9, "StartDat");
    damaged.replace(damaged.rfind("StartDate>"), 9, "StartDat");
    const auto damagedFile = link.Folder().path() / "damaged.xml";
    velmar::test::WriteFile(damagedFile, damaged);
    dlg.told.clear();
    AnswerPicker(damagedFile);
    dlg.RunExchangeCommand(kCmdRestorePhone);
    EXPECT_EQ(dlg.told.size(), 1u);
    EXPECT_NE(dlg.told.back().find("StartDate"), std::string::npos) << dlg.told.back();
    // Loads the phone's entries again, so the comparison is with what the phone holds and not with
    // an earlier copy.
    ASSERT_EQ(MEC_LoadCalendars(), MEC_ERROR_SUCCESS);
    EXPECT_TRUE(dump() == stored);

    // A copy, since the index is still needed when the entry has been deleted. The deletion goes
    // to the library directly and not through the window.
    const _MEC_CALENDAR gone = dlg.Model().Phone()[0];
    ASSERT_EQ(MEC_DeleteCalendar(MEC_LOCATION_PHONE, gone.CalendarIndex), MEC_ERROR_SUCCESS);
    dlg.told.clear();
    AnswerPicker(file);
    dlg.RunExchangeCommand(kCmdRestorePhone);
    EXPECT_EQ(dlg.told.front(), "ask " + dlg.Text(u"CAL_MSG_RESTORE1"));
    EXPECT_EQ(dlg.told.back(), "tell " + dlg.Text(u"CAL_VCS_RECOVERY_MESSAGE_OK"));

    // The phone read anew holds the four entries once each.
    ASSERT_EQ(MEC_LoadCalendars(), MEC_ERROR_SUCCESS);
    // The file has all four entries and the phone still held three of them. Each is there once
    // because the phone's store is emptied before the saves.
    EXPECT_EQ(subjects(Device().ReadEntries(MEC_LOCATION_PHONE)), before);
    EXPECT_EQ(subjects(dlg.Model().Phone()), before);
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    // The fixture's TearDown does this for the other tests. This test has no fixture and has to do
    // it itself before the window goes.
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}
