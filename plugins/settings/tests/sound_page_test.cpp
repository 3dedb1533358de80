// The sound file (read and written through ui/options, compared before and
// after with xmllint's canonical form) and the options window's sound page
// driven as a user drives it: the rows shown, a broken file, the check of
// each row's file before storing, browsing, and a save that fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/utf.h"
#include "plugins/settings/OptionsPaneIds.h"
#include "plugins/settings/OptionsPanePlugIn.h"
#include "plugins/settings/UIDisplayView.h"
#include "plugins/settings/UISoundView.h"
#include "plugins/settings/tests/OptionsFixture.h"
#include "ui/options/SoundConfig.h"

using namespace options;
using namespace options::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

namespace {

// A sound file with everything a hand or another program may have put in:
// a declaration, comments, a doctype, other elements and attributes, blank
// text, the elements out of order. %0% to %5% are the six paths, %m0% to
// %m5% the mute values.
const char* const kRichFile =
    "<?xml version=\"1.0\" encoding=\"%enc%\"?>\n"
    "<!DOCTYPE GeneralConfig>\n"
    "<!-- the suite's sounds -->\n"
    "<GeneralConfig version=\"2\">\n"
    "  <Other a=\"1\">keep &amp; me</Other>\n"
    "  <SoundConfig note=\"x\">\n"
    "    <!-- new message first -->\n"
    "    <NewSmsSound extra=\"y\" mute=\"%m2%\">%2%</NewSmsSound>\n"
    "    <DevConnectSound mute=\"%m0%\">%0%</DevConnectSound>\n"
    "    <DevDisconnectSound mute=\"%m1%\">%1%</DevDisconnectSound>\n"
    "    <?player hint?>\n"
    "    <NewCallSound mute=\"%m3%\">%3%</NewCallSound>\n"
    "    <NetConnectSound mute=\"%m4%\">%4%</NetConnectSound>\n"
    "    <NetDisconnectSound mute=\"%m5%\">%5%</NetDisconnectSound>\n"
    "  </SoundConfig>\n"
    "  <SoundConfig><NewSmsSound>the second is not read</NewSmsSound></SoundConfig>\n"
    "</GeneralConfig>\n";

// Escapes the three characters that matter in element text; quotes may stay as they are there. The
// bytes of multi-byte UTF-8 characters are all above 0x7F and pass unchanged. "a & b" becomes "a
// &amp; b".
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// Fills in a copy of the template for one encoding name, six paths and six mute values; both
// vectors need six entries, as they are indexed without a check.
std::string Filled(std::string text, const std::string& encoding, const std::vector<std::string>& paths,
                   const std::vector<int>& mutes) {
  auto put = [&](const std::string& key, const std::string& value) {
    // Each search starts at the front again, so a value must not contain its own key, or the loop
    // would not end.
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  };
  put("%enc%", encoding);
  for (int i = 0; i < 6; ++i) {
    put("%" + std::to_string(i) + "%", Escaped(paths[static_cast<size_t>(i)]));
    put("%m" + std::to_string(i) + "%", std::to_string(mutes[static_cast<size_t>(i)]));
  }
  return text;
}

// Canonical form evens out such things as attribute quoting and leaves out the XML declaration and
// the doctype, so it compares content and not spelling. A failed run is reported with the output
// that was caught, and the test goes on.
std::string Canonical(const std::string& file) {
  std::string out;
  EXPECT_EQ(velmar::test::RunProgram({"xmllint", "--c14n", file}, out), 0) << out;
  return out;
}

// UTF-8 text as the bytes of an encoding (a BOM first for UTF-16).
std::string Encoded(const std::string& utf8, const std::string& encoding) {
  if (encoding == "UTF-8") return utf8;
  const std::u16string wide = velmar::Utf8ToUtf16(utf8);
  std::string bytes;
  if (encoding == "UTF-16") {
    bytes = "\xFF\xFE";
    // Low byte first, to match the BOM: é, U+00E9, becomes E9 00. A surrogate pair is simply two
    // such units.
    for (char16_t c : wide) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  } else {
    // Only the low byte is kept, which is right up to U+00FF. Callers must not pass characters
    // beyond that.
    for (char16_t c : wide) bytes += static_cast<char>(c);  // ISO-8859-1
  }
  return bytes;
}

// Builds a record from row 0 on. It starts zeroed, which ends each copied path with a zero and
// leaves rows past the list empty with mute 0. mutes needs an entry for each path, and a path has
// to be shorter than szPath.
_OPTIONS_RECORD Record(const std::vector<std::u16string>& paths, const std::vector<int>& mutes) {
  _OPTIONS_RECORD record{};
  for (size_t i = 0; i < paths.size(); ++i) {
    record.sounds[i].nMute = mutes[i];
    std::copy(paths[i].begin(), paths[i].end(), record.sounds[i].szPath);
  }
  return record;
}

std::u16string PathOf(const _OPTIONS_RECORD& record, int row) { return record.sounds[row].szPath; }

}  // namespace

// The same template is filled twice, once with the old values as the file to be written and once
// with the new ones as the expected result. Whatever the writer disturbs besides the twelve values
// shows as a difference, be it a comment, the extra attributes, the element order or the second
// SoundConfig.
TEST(SoundFile, AWriteChangesOnlyTheSixTextsAndMutesAndKeepsTheEncoding) {
  velmar::test::TempDir dir("sounds");
  const std::vector<std::string> before = {"\\Sound\\a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav"};
  const std::vector<std::string> after = {"/home/élise/Töne/a & b <1>.wav", "", ".\\x.wav", "d.wav", "中文.wav", "f.wav"};
  for (const char* encoding : {"UTF-8", "UTF-16", "ISO-8859-1"}) {
    SCOPED_TRACE(encoding);
    const bool latin1 = std::string(encoding) == "ISO-8859-1";
    std::vector<std::string> paths = after;
    if (latin1) paths[4] = "é.wav";  // Latin-1 holds no Chinese
    const std::string file = dir.File("GeneralCfg.xml"), expected = dir.File("expected.xml");
    velmar::test::WriteFile(file, Encoded(Filled(kRichFile, encoding, before, {0, 1, 0, 0, 2, 0}), encoding));
    std::vector<std::u16string> wide;
    for (const std::string& p : paths) wide.push_back(velmar::Utf8ToUtf16(p));
    // Path and mute also change independently here: row 3 keeps d.wav while its mute goes from 0
    // to 1. Row 4's mute goes from 2 to 0, and row 5 changes in neither.
    ASSERT_EQ(WriteSoundConfigFile(file, Record(wide, {1, 0, 0, 1, 0, 0})), SOUND_CONFIG_DONE);
    velmar::test::WriteFile(expected, Encoded(Filled(kRichFile, encoding, paths, {1, 0, 0, 1, 0, 0}), encoding));
    // Compared first, because a difference here means changed content, while one in the bytes
    // alone points to the spelling, the declaration or the doctype.
    EXPECT_EQ(Canonical(file), Canonical(expected));
    const std::string bytes = velmar::test::ReadFile(file);
    // Even the layout stays: the file is the expected one byte for byte.
    EXPECT_EQ(bytes, velmar::test::ReadFile(expected));
    if (std::string(encoding) == "UTF-16") EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // In UTF-8 the é would be the two bytes C3 A9, so a single E9 before ".wav" shows that the
    // file was not re-encoded.
    if (latin1) EXPECT_NE(bytes.find("\xE9.wav"), std::string::npos) << "still Latin-1";
    _OPTIONS_RECORD read{};
    ASSERT_EQ(ReadSoundConfigFile(file, &read), SOUND_CONFIG_DONE);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(PathOf(read, i), wide[static_cast<size_t>(i)]) << i;
  }
}

// Each case is read into a fresh record and compared row by row. An absent element gives mute 1
// and an empty path; an element without a mute, or with one that is no number, gives mute 0; a 2
// is kept as 2.
TEST(SoundFile, ElementsAreFoundByNameAndAMissingOneIsSilent) {
  velmar::test::TempDir dir("sounds");
  std::string longPath(1022, 'a');
  // A cut between the two units would leave half a character, so the expected path ends at 1022
  // letters and drops both.
  longPath += "\xF0\x9F\x8E\xB5.wav";  // a character of two UTF-16 units at 1023 and 1024
  struct Case {
    const char* name;
    std::string xml;
    int result;
    std::vector<std::pair<int, std::u16string>> entries;  // mute and path per row 0..5
  } cases[] = {
      {"new message before connect, no mute, a mute that is no number",
       "<G><SoundConfig><NewSmsSound>new.wav</NewSmsSound><NewCallSound mute=\"yes\">call.wav</NewCallSound>"
       "<DevConnectSound mute=\"2\">connect.wav</DevConnectSound></SoundConfig></G>",
       SOUND_CONFIG_DONE,
       {{2, u"connect.wav"}, {1, u""}, {0, u"new.wav"}, {0, u"call.wav"}, {1, u""}, {1, u""}}},
      {"a path longer than an entry holds",
       "<G><SoundConfig><DevConnectSound>" + longPath + "</DevConnectSound></SoundConfig></G>", SOUND_CONFIG_DONE,
       {{0, std::u16string(1022, u'a')}}},
      {"the document element is itself SoundConfig",
       "<SoundConfig><NewSmsSound>x.wav</NewSmsSound></SoundConfig>", SOUND_CONFIG_NO_ROOT, {}},
      {"no SoundConfig", "<Other><NewSmsSound>x.wav</NewSmsSound></Other>", SOUND_CONFIG_NO_ROOT, {}},
      {"no XML", "not xml <", SOUND_CONFIG_NOT_LOADED, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("GeneralCfg.xml", c.xml);
    _OPTIONS_RECORD record{};
    EXPECT_EQ(ReadSoundConfigFile(dir.File("GeneralCfg.xml"), &record), c.result);
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(record.sounds[i].nMute, c.entries[i].first) << i;
      EXPECT_EQ(PathOf(record, static_cast<int>(i)), c.entries[i].second) << i;
    }
    // The writer finds what the reader finds, and makes nothing.
    const std::string before = dir.Read("GeneralCfg.xml");
    if (c.result != SOUND_CONFIG_DONE) {
      EXPECT_EQ(WriteSoundConfigFile(dir.File("GeneralCfg.xml"), record), c.result);
      EXPECT_EQ(dir.Read("GeneralCfg.xml"), before);
    }
  }
  _OPTIONS_RECORD record{};
  EXPECT_EQ(ReadSoundConfigFile(dir.File("missing.xml"), &record), SOUND_CONFIG_NOT_LOADED);
  EXPECT_EQ(WriteSoundConfigFile(dir.File("missing.xml"), record), SOUND_CONFIG_NOT_LOADED);
  EXPECT_FALSE(fs::exists(dir.File("missing.xml")));
}

TEST(SoundFile, ASaveThatFailsLeavesTheOldFileWhole) {
  velmar::test::TempDir dir("sounds");
  const std::string file = dir.File("GeneralCfg.xml");
  velmar::test::WriteFile(file, "<G><SoundConfig><NewSmsSound mute=\"0\">old.wav</NewSmsSound></SoundConfig></G>");
  const std::string before = velmar::test::ReadFile(file);
  velmar::test::FrozenFile frozen(file);
  if (!frozen.frozen()) GTEST_SKIP() << "no way to make the file unwritable here";
  // Row 2 is NewSmsSound, the one sound element in the file, so there is a real change to save.
  // The file can still be read, which is why the result is SOUND_CONFIG_NOT_SAVED and not
  // SOUND_CONFIG_NOT_LOADED.
  EXPECT_EQ(WriteSoundConfigFile(file, Record({u"", u"", u"new.wav"}, {0, 0, 0})), SOUND_CONFIG_NOT_SAVED);
  EXPECT_EQ(velmar::test::ReadFile(file), before);
}

namespace {

// The options window on its sound page, over a program folder with three
// sound files and a "GeneralCfg.xml" of the test's own.
class SoundPageTest : public ::testing::Test {
 protected:
  // gone.wav is written and then removed, so its path names a file that does not exist beside two
  // that do. Four bytes of content are enough, as the tests need the files only to be there.
  SoundPageTest() {
    fs::create_directories(folder_.path() / "Sound");
    for (const char* name : {"connect.wav", "gone.wav", "new.wav"}) folder_.Write(std::string("Sound/") + name, "RIFF");
    fs::remove(folder_.path() / "Sound" / "gone.wav");
  }
  void SetUp() override {
    vt::ClearModalJournal();
    for (int i = 0; i < 4; ++i) vt::AnswerNext({vt::ModalKind::MessageBox, 0, u"", IDOK});
  }
  void TearDown() override {
    plugin_.reset();
    vt::ClearAnswers();
  }
  void WriteSounds(const std::string& children) {
    folder_.Write("GeneralCfg.xml", "<GeneralConfig><SoundConfig>" + children + "</SoundConfig></GeneralConfig>");
  }
  // Makes the window, shows it and turns to the sound page.
  void Show() {
    plugin_ = std::make_unique<COptionsPanePlugIn>();
    plugin_->Create(host_.hwnd(), 1125);
    ASSERT_NE(plugin_->Window(), nullptr);
    SendMessageW(W(), kMsgPluginShow, 1, 0);
    ASSERT_TRUE(vt::ClickButton(GetDlgItem(W(), kIdSoundButton)));
  }
  HWND W() { return plugin_->Window()->GetSafeHwnd(); }
  CUISoundView& Page() { return *plugin_->Window()->m_pSoundPage; }
  // The general page stores only what the user changed, so a test of its
  // store beside the sound page's changes one of its boxes (on by default).
  // The page is hidden behind the sound page, so its box is set, not clicked.
  void ToggleSmsLoad() {
    HWND box = GetDlgItem(plugin_->Window()->m_pGeneralPage->m_hWnd, kIdSmsLoad);
    ASSERT_NE(box, nullptr);
    // Were the box off already, clearing it would be no change and the page would store nothing.
    ASSERT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  std::string Path(int row) {
    CString text;
    Page().m_rows[row].path.GetWindowText(text);
    return velmar::Utf16ToUtf8(text.str());
  }
  bool Off(int row) { return Page().m_rows[row].off.GetCheck() == BST_CHECKED; }
  void Ok() { ASSERT_TRUE(vt::ClickButton(GetDlgItem(W(), kIdOk))); }
  // Gives the stored row as mute, a space and the path, for example "1 \Sound\gone.wav", or an
  // empty string for a name not in kSoundElements. It goes through the program's own reader, so an
  // element missing from a readable file gives "1 ".
  std::string Stored(const char* element) {
    _OPTIONS_RECORD record{};
    ReadSoundConfigFile(folder_.File("GeneralCfg.xml"), &record);
    for (int i = 0; i < 6; ++i)
      if (std::string(kSoundElements[i]) == element)
        return std::to_string(record.sounds[i].nMute) + " " + velmar::Utf16ToUtf8(PathOf(record, i));
    return "";
  }

  OptionsFolder folder_;
  RecordingWindow host_{u"Host"};
  std::unique_ptr<COptionsPanePlugIn> plugin_;
};

// Row 0 is on with a file that exists, row 1 is muted with one that does not, and row 2 has a
// relative path with no leading backslash. Rows 3 to 5 have no path, and two of them are not
// muted.
const char* const kSixRows =
    "<DevConnectSound mute=\"0\">\\Sound\\connect.wav</DevConnectSound>"
    "<DevDisconnectSound mute=\"1\">\\Sound\\gone.wav</DevDisconnectSound>"
    "<NewSmsSound mute=\"0\">Sound\\new.wav</NewSmsSound>"
    "<NewCallSound mute=\"0\"></NewCallSound>"
    "<NetConnectSound mute=\"1\"></NetConnectSound>"
    "<NetDisconnectSound mute=\"0\"></NetDisconnectSound>";

}  // namespace

TEST_F(SoundPageTest, TheRowsShowTheFileAndAMutedRowNeedsNoFile) {
  WriteSounds(kSixRows);
  Show();
  EXPECT_EQ(Path(0), "\\Sound\\connect.wav");
  EXPECT_FALSE(Off(0));
  EXPECT_TRUE(Off(1));
  EXPECT_FALSE(IsWindowEnabled(Page().m_rows[1].browse.m_hWnd));
  EXPECT_TRUE(IsWindowEnabled(Page().m_rows[0].browse.m_hWnd));
  for (int row = 0; row < 6; ++row) {
    // The last three rows exist but stay hidden. The path boxes are disabled in every row, so a
    // path changes by browsing and not by typing.
    EXPECT_EQ(IsWindowVisible(Page().m_rows[row].off.m_hWnd) != FALSE, row < 3) << row;
    EXPECT_FALSE(IsWindowEnabled(Page().m_rows[row].path.m_hWnd)) << row;
  }
  // The off box switches the browse button only.
  ASSERT_TRUE(vt::ClickButton(Page().m_rows[0].off.m_hWnd));
  EXPECT_FALSE(IsWindowEnabled(Page().m_rows[0].browse.m_hWnd));
  EXPECT_FALSE(IsWindowEnabled(Page().m_rows[0].path.m_hWnd));
  ASSERT_TRUE(vt::ClickButton(Page().m_rows[0].off.m_hWnd));
  EXPECT_TRUE(IsWindowEnabled(Page().m_rows[0].browse.m_hWnd));

  // A relative path is checked against the program folder, whatever the
  // current folder is, and the current folder stays.
  const fs::path current = fs::current_path();
  velmar::test::TempDir elsewhere("elsewhere");
  fs::current_path(elsewhere.path());
  // Seen from the current folder Sound\new.wav does not exist, so a check against that folder
  // would bring up a box and keep the window open.
  Ok();
  EXPECT_EQ(fs::current_path(), elsewhere.path());
  // Set back before the temporary folder is removed. A failed assertion in Ok leaves only Ok, so
  // this line still runs.
  fs::current_path(current);
  EXPECT_TRUE(Told().empty());
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_EQ(Stored("DevDisconnectSound"), "1 \\Sound\\gone.wav");
  EXPECT_EQ(Stored("NewSmsSound"), "0 Sound\\new.wav");
}

// Rows 0 and 2 both name gone.wav, yet OK tells only of row 0 and writes nothing to the sound
// file. The general page's change is stored all the same, so OK can store one page and still keep
// the window open.
TEST_F(SoundPageTest, AMissingFileIsToldForTheFirstRowOnlyAndTheWindowStaysWithTheGeneralPageStored) {
  WriteSounds(
      "<DevConnectSound mute=\"0\">\\Sound\\gone.wav</DevConnectSound><DevDisconnectSound mute=\"1\"></DevDisconnectSound>"
      "<NewSmsSound mute=\"0\">\\Sound\\gone.wav</NewSmsSound>");
  const std::string before = folder_.Read("GeneralCfg.xml");
  Show();
  ToggleSmsLoad();
  Ok();
  EXPECT_EQ(Told(), std::vector<std::string>{"The sound file for a connected phone does not exist. Choose another file "
                                             "or switch the sound off."});
  EXPECT_TRUE(IsWindowVisible(W()));
  EXPECT_EQ(folder_.Read("GeneralCfg.xml"), before);
  EXPECT_EQ(folder_.Remember(u"SMS_AUTO_LOAD"), "0") << "the general page stored the user's change";

  // Browsing to a file puts the row right; the rows without an element (the
  // call and Internet sounds) hold nothing up.
  vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, velmar::Utf8ToUtf16(folder_.File("Sound/connect.wav"))});
  ASSERT_TRUE(vt::ClickButton(Page().m_rows[0].browse.m_hWnd));
  EXPECT_EQ(Path(0), folder_.File("Sound/connect.wav"));
  vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDCANCEL});
  ASSERT_TRUE(vt::ClickButton(Page().m_rows[2].browse.m_hWnd));
  EXPECT_EQ(Path(2), "\\Sound\\gone.wav") << "a cancelled picker changes nothing";
  // Row 2 still names the missing file; muted, it no longer keeps OK from storing.
  ASSERT_TRUE(vt::ClickButton(Page().m_rows[2].off.m_hWnd));
  vt::ClearModalJournal();
  Ok();
  EXPECT_TRUE(Told().empty());
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_EQ(Stored("DevConnectSound"), "0 " + folder_.File("Sound/connect.wav"));
  EXPECT_EQ(Stored("NewSmsSound"), "1 \\Sound\\gone.wav");
  EXPECT_EQ(folder_.Read("GeneralCfg.xml").find("NewCallSound"), std::string::npos) << "no element is made";
}

// The file is well-formed, but its document element is SoundConfig itself, which the reader
// refuses with SOUND_CONFIG_NO_ROOT. The user is told once, while the page comes up, and OK then
// passes over the sound file and closes.
TEST_F(SoundPageTest, ABrokenFileIsToldTheRowsAreDisabledAndOkStoresTheRest) {
  folder_.Write("GeneralCfg.xml", "<SoundConfig><NewSmsSound>x.wav</NewSmsSound></SoundConfig>");
  const std::string before = folder_.Read("GeneralCfg.xml");
  Show();
  EXPECT_EQ(Told(), std::vector<std::string>{"The sound settings cannot be read: GeneralCfg.xml in the program folder "
                                             "is missing or damaged."});
  for (int row = 0; row < 3; ++row) {
    EXPECT_FALSE(IsWindowEnabled(Page().m_rows[row].off.m_hWnd)) << row;
    EXPECT_FALSE(IsWindowEnabled(Page().m_rows[row].browse.m_hWnd)) << row;
  }
  ToggleSmsLoad();
  vt::ClearModalJournal();
  Ok();
  EXPECT_TRUE(Told().empty()) << "nothing to put right here";
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_EQ(folder_.Read("GeneralCfg.xml"), before);
  EXPECT_EQ(folder_.Remember(u"SMS_AUTO_LOAD"), "0");
}

TEST_F(SoundPageTest, ASaveThatFailsIsToldAndTheOldFileStaysWhole) {
  WriteSounds(kSixRows);
  const std::string before = folder_.Read("GeneralCfg.xml");
  Show();
  // Gives Apply a change to store. With rows 0 and 1 muted and new.wav present, the check of the
  // files passes and the failure comes from the save.
  ASSERT_TRUE(vt::ClickButton(Page().m_rows[0].off.m_hWnd));
  velmar::test::FrozenFile frozen(folder_.File("GeneralCfg.xml"));
  if (!frozen.frozen()) GTEST_SKIP() << "no way to make the file unwritable here";
  ASSERT_TRUE(vt::ClickButton(GetDlgItem(W(), kIdApply)));
  const std::vector<std::string> told = Told();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told[0], "The sound settings could not be stored: GeneralCfg.xml in the program folder cannot be "
                     "written. It is as it was.");
  EXPECT_EQ(folder_.Read("GeneralCfg.xml"), before);
}
