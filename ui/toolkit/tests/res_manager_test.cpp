/*
 * Checks how CResManager finds a text in two steps: App.Config.ini names a language file, and the
 * [StringTable] section of that file holds the text for a key. The fixture writes both files anew
 * for each test, with one English and one German title, so the title found tells which file
 * answered. Tests that change a file's text after a lookup do it through Rewrite or SetLanguage,
 * and expect the very next lookup to follow.
 */
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/filewrite.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/ResManager.h"
#include "ui/toolkit/tests/toolkit_fixture.h"

namespace {

class ResManagerTest : public ToolkitTest {
 protected:
  // A change made as the suite makes it, which every reader's next lookup
  // sees; a plain write is seen only once the folder's watch reports it.
  void Rewrite(const std::string& name, const std::string& text) {
    // A failed ASSERT_TRUE returns from this helper only; the calling test goes on with the old
    // file.
    ASSERT_TRUE(velmar::ReplaceFileContents(dir_ + "/" + name, text));
  }
  void SetUp() override {
    ToolkitTest::SetUp();
    WriteFile("App.Config.ini", "[APP_SECTION]\nAPP_STRING_FILE=\\Resource\\Language\\English.ini\n");
    // The doubled backslashes of these literals reach the file as single ones, so BREAK holds a
    // backslash and an r there, not a carriage return.
    WriteFile("Resource/Language/English.ini",
              "[StringTable]\nMAIN_LAB_TITLE_STR=Velmar\nBREAK=first\\r\\nsecond\nPLAIN=no pairs here\n"
              "DOUBLE=a\\\\rb\nLONE=a\\n\\rb\\x\n");
    WriteFile("Resource/Language/German.ini", "[StringTable]\nMAIN_LAB_TITLE_STR=Velmar DE\n");
  }
};

}  // namespace

TEST_F(ResManagerTest, FindsTextsOfTheConfiguredFile) {
  CResManager res;
  EXPECT_EQ(res.GetString(u"MAIN_LAB_TITLE_STR"), u"Velmar");
  EXPECT_EQ(res.GetStringFilePath(), CString(dir_.c_str()) + u"\\Resource\\Language\\English.ini");
}

TEST_F(ResManagerTest, LineBreakPairsBecomeControlCharacters) {
  CResManager res;
  EXPECT_EQ(res.GetString(u"BREAK"), u"first\r\nsecond");
  EXPECT_EQ(res.GetString(u"PLAIN"), u"no pairs here");
  // A backslash does not escape another: of the two in the file the first stays and the second
  // pairs with the r.
  EXPECT_EQ(res.GetString(u"DOUBLE"), u"a\\\rb");
  EXPECT_EQ(res.GetString(u"LONE"), u"a\n\rb\\x");
}

TEST_F(ResManagerTest, MissingKeySectionOrFileGivesEmptyText) {
  CResManager res;
  EXPECT_EQ(res.GetString(u"NO_SUCH_KEY"), u"");
  EXPECT_EQ(res.GetString(u""), u"");
  // From here each step breaks the chain one link earlier: the section, the language file, the
  // setting that names it, then the settings file itself.
  Rewrite("Resource/Language/English.ini", "[Other]\nMAIN_LAB_TITLE_STR=Velmar\n");
  EXPECT_EQ(res.GetString(u"MAIN_LAB_TITLE_STR"), u"");
  Rewrite("App.Config.ini", "[APP_SECTION]\nAPP_STRING_FILE=\\Resource\\Language\\Missing.ini\n");
  EXPECT_EQ(res.GetString(u"MAIN_LAB_TITLE_STR"), u"");
  Rewrite("App.Config.ini", "[APP_SECTION]\n");
  EXPECT_EQ(res.GetString(u"MAIN_LAB_TITLE_STR"), u"");
  std::filesystem::remove(dir_ + "/App.Config.ini");
  EXPECT_EQ(res.GetString(u"MAIN_LAB_TITLE_STR"), u"");
}

TEST_F(ResManagerTest, LongTextsAreCut) {
  WriteFile("Resource/Language/English.ini", "[StringTable]\nLONG=" + std::string(1500, 't') + "\n");
  EXPECT_EQ(CResManager().GetString(u"LONG").GetLength(), 1023);
}

TEST_F(ResManagerTest, SettingsChangeIsSeenByTheNextLookup) {
  CResManager res;
  CString before = res.GetStringFilePath();
  EXPECT_EQ(res.GetString(u"MAIN_LAB_TITLE_STR"), u"Velmar");
  Rewrite("App.Config.ini", "[APP_SECTION]\nAPP_STRING_FILE=\\Resource\\Language\\German.ini\n");
  EXPECT_EQ(res.GetString(u"MAIN_LAB_TITLE_STR"), u"Velmar DE");
  EXPECT_EQ(res.GetStringFilePath(), CString(dir_.c_str()) + u"\\Resource\\Language\\German.ini");
}

TEST_F(ResManagerTest, LanguageSwitchOfAnotherProcessIsSeenByTheNextLookup) {
  CResManager res;
  // This lookup makes the parent read the English file first, so the German title below proves a
  // refresh.
  ASSERT_EQ(res.GetString(u"MAIN_LAB_TITLE_STR"), u"Velmar");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CResManager other;
    other.SetLanguage(u"German.ini", u"de-DE");
    // The exit status carries the child's verdict, as a failed expectation would be recorded only
    // in the child's copy of memory. _exit also skips the exit handlers inherited from the parent.
    _exit(other.GetString(u"MAIN_LAB_TITLE_STR") == u"Velmar DE" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(res.GetString(u"MAIN_LAB_TITLE_STR"), u"Velmar DE");
  std::string config = ReadFile("App.Config.ini");
  EXPECT_NE(config.find("APP_STRING_FILE=\\Resource\\Language\\German.ini"), std::string::npos);
  EXPECT_NE(config.find("APP_LOCALE_NAME=de-DE"), std::string::npos);
}

TEST_F(ResManagerTest, OverlongLanguageNamesAreRefused) {
  CResManager res;
  res.SetLanguage(CString(u'x', 241) + u".ini", u"en");
  // The file name is good here, so the English title below shows that an overlong locale name
  // refuses the whole call.
  res.SetLanguage(u"German.ini", CString(u'l', 128));
  EXPECT_EQ(res.GetString(u"MAIN_LAB_TITLE_STR"), u"Velmar");
  res.SetLanguage(u"German.ini", u"de");
  EXPECT_EQ(res.GetString(u"MAIN_LAB_TITLE_STR"), u"Velmar DE");
}

// The settings and language files installed with the suite work together.
TEST_F(ResManagerTest, InstalledFilesFindTheEnglishTexts) {
  const std::string resources = velmar::test::SourceDir().string() + "/resources";
  // SetUp has already written both targets, and copy_file fails on an existing file without this
  // option.
  std::filesystem::copy_file(resources + "/App.Config.ini", dir_ + "/App.Config.ini",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(resources + "/Resource/Language/English.ini", dir_ + "/Resource/Language/English.ini",
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(CResManager().GetString(u"MAIN_LAB_TITLE_STR"), u"Velmar");
}
