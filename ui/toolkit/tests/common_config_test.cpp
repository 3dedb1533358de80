/*
 * Checks ini settings on real files, reached in three ways: a CCommonConfig bound to one file
 * name, free functions that work on the file last chosen with SetIniFileName, and skin functions
 * that find their Config.ini through APP_SKIN_FOLDER in App.Config.ini. A test writes a file
 * through the fixture, reads it through one of these ways, or writes through them and looks at the
 * raw text. The chosen file name is state shared by the free functions, so a test that uses them
 * selects its file first.
 */
#include <thread>
#include <vector>

#include "platform/core/utf.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/tests/toolkit_fixture.h"

using CommonConfigTest = ToolkitTest;

TEST_F(CommonConfigTest, NamesWithoutSeparatorLieInTheProgramFolder) {
  CCommonConfig config(u"App.Config.ini");
  EXPECT_TRUE(config.WriteString(u"APP_SECTION", u"K", u"v"));
  EXPECT_NE(ReadFile("App.Config.ini").find("K=v"), std::string::npos);

  // A name with a separator is the path as it stands.
  std::u16string absolute = velmar::Utf8ToUtf16(dir_ + "/sub/Other.ini");
  WriteFile("sub/Other.ini", "[S]\nK=other\n");
  EXPECT_EQ(CCommonConfig(CString(absolute.c_str())).ReadString(u"S", u"K", u""), u"other");
  // Relative names with a separator are taken from the current folder, not the program folder.
  std::string cwd = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back below. The checks in
  // between are EXPECTs, which let the test run on to that line even when one fails.
  std::filesystem::current_path(dir_ + "/sub");
  WriteFile("sub/inner/x.ini", "[S]\nK=inner\n");
  EXPECT_EQ(CCommonConfig(u"inner/x.ini").ReadString(u"S", u"K", u""), u"inner");
  // A backslash works as a separator too and leads to the same file.
  EXPECT_EQ(CCommonConfig(u"inner\\x.ini").ReadString(u"S", u"K", u""), u"inner");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(CCommonConfig(u"C:\\Velmar\\x.ini").ReadString(u"S", u"K", u"def"), u"def");
}

TEST_F(CommonConfigTest, ReadsWithDefaults) {
  WriteFile("App.Config.ini", "[S]\nEmpty=\nText=  hello  \nNum=42abc\n");
  CCommonConfig config(u"App.Config.ini");
  EXPECT_EQ(config.ReadString(u"S", u"Missing", u"dflt"), u"dflt");
  EXPECT_EQ(config.ReadString(u"Nope", u"Text", u"dflt"), u"dflt");
  // A key that is present but empty counts as found: it gives the empty text, not the default.
  EXPECT_EQ(config.ReadString(u"S", u"Empty", u"dflt"), u"");
  EXPECT_EQ(config.ReadString(u"S", u"Text", u""), u"hello");
  // The number is read from the leading digits and the rest is dropped, so "42abc" gives 42.
  EXPECT_EQ(config.ReadInteger(u"S", u"Num", 0), 42);
  EXPECT_EQ(config.ReadInteger(u"S", u"Missing", -3), -3);
  EXPECT_EQ(CCommonConfig(u"NoSuchFile.ini").ReadString(u"S", u"Text", u"d"), u"d");
}

// True is exactly "1" or the word "true" in any case, with blanks ignored outside and inside a
// pair of quotes. "two=2" shows that a nonzero number is not enough, and "truex" that the whole
// word must match.
TEST_F(CommonConfigTest, ReadBoolTable) {
  WriteFile("App.Config.ini",
            "[B]\none=1\ntrue=true\nTRUE=TRUE\nmixed=  tRuE  \nquoted=\" True \"\nzero=0\nyes=yes\nempty=\n"
            "two=2\ntruex=truex\n");
  CCommonConfig config(u"App.Config.ini");
  const struct {
    const char16_t* key;
    bool value;
  } cases[] = {{u"one", true},   {u"true", true}, {u"TRUE", true},  {u"mixed", true},  {u"quoted", true},
               {u"zero", false}, {u"yes", false}, {u"empty", false}, {u"missing", false}, {u"two", false},
               {u"truex", false}};
  for (const auto& c : cases) EXPECT_EQ(config.ReadBool(u"B", c.key), c.value) << velmar::Utf16ToUtf8(c.key);
}

TEST_F(CommonConfigTest, WritesBoolAndIntegerAsText) {
  CCommonConfig config(u"App.Config.ini");
  EXPECT_TRUE(config.WriteBool(u"S", u"On", true));
  EXPECT_TRUE(config.WriteBool(u"S", u"Off", false));
  EXPECT_TRUE(config.WriteInteger(u"S", u"Neg", -5));
  std::string text = ReadFile("App.Config.ini");
  EXPECT_NE(text.find("On=1"), std::string::npos);
  EXPECT_NE(text.find("Off=0"), std::string::npos);
  EXPECT_NE(text.find("Neg=-5"), std::string::npos);
  EXPECT_TRUE(config.ReadBool(u"S", u"On"));
  EXPECT_FALSE(config.ReadBool(u"S", u"Off"));
  EXPECT_EQ(config.ReadInteger(u"S", u"Neg", 0), -5);
  // No folder can be created under /proc, so the write has to fail and report it.
  EXPECT_FALSE(CCommonConfig(u"/proc/no-such-folder/x.ini").WriteString(u"S", u"K", u"v"));
}

// Values are cut to the reader's limit, counted in UTF-16 units: 1023 for CCommonConfig and
// GetIniString, 259 for GetSkinString. The 'L' at index 1022 is the last unit inside the larger
// limit and the 'X' at 1023 the first outside, so an error of one shows.
TEST_F(CommonConfigTest, LongValuesAreCut) {
  std::string value(2000, 'v');
  value[1022] = 'L';  // the last character kept
  value[1023] = 'X';
  WriteFile("App.Config.ini", "[APP_SECTION]\nAPP_SKIN_FOLDER=\\SKIN\\DEFAULT\\\n[S]\nK=" + value + "\n");
  WriteFile("SKIN/DEFAULT/Config.ini", "[S]\nK=" + value + "\n");
  CString read = CCommonConfig(u"App.Config.ini").ReadString(u"S", u"K", u"");
  EXPECT_EQ(read.GetLength(), 1023);
  EXPECT_EQ(read[1022], u'L');
  SetIniFileName(u"\\App.Config.ini");
  EXPECT_EQ(GetIniString(u"S", u"K", u""), read);
  CString skin = GetSkinString(u"S", u"K", u"");
  EXPECT_EQ(skin.GetLength(), 259);
  EXPECT_EQ(skin, read.Left(259));
  // A surrogate pair at the cut is dropped whole.
  std::string pair = std::string(1022, 'a') + "\xF0\x9F\x98\x80" + "b";
  WriteFile("App.Config.ini", "[S]\nK=" + pair + "\n");
  EXPECT_EQ(GetIniString(u"S", u"K", u"").GetLength(), 1022);
}

TEST_F(CommonConfigTest, ModuleSettingsFile) {
  WriteFile("App.Config.ini", "[APP_SECTION]\nAPP_HELP_FILE=old.chm\nCOUNT=7\n");
  SetIniFileName(u"\\App.Config.ini");
  EXPECT_EQ(GetIniInt(u"APP_SECTION", u"COUNT", 0), 7);
  EXPECT_EQ(GetIniInt(u"APP_SECTION", u"MISSING", 3), 3);
  EXPECT_EQ(GetIniString(u"APP_SECTION", u"APP_HELP_FILE", u""), u"old.chm");
  EXPECT_EQ(GetIniString(u"APP_SECTION", u"MISSING", u"dflt"), u"dflt");
  EXPECT_TRUE(WriteIniString(u"APP_SECTION", u"APP_HELP_FILE", u"Help\\English.chm"));
  WriteIniInt(u"APP_SECTION", u"COUNT", -12);
  EXPECT_EQ(GetIniString(u"APP_SECTION", u"APP_HELP_FILE", u""), u"Help\\English.chm");
  // WriteIniInt's result is not looked at above; this read is what shows that the value was
  // stored.
  EXPECT_EQ(GetIniInt(u"APP_SECTION", u"COUNT", 0), -12);

  // Another file selected: reads and writes follow it.
  SetIniFileName(u"\\NetWorkConfig.ini");
  EXPECT_TRUE(WriteIniString(u"STR_NETWORK_CFG_DEFAULT", u"APN", u"internet"));
  EXPECT_NE(ReadFile("NetWorkConfig.ini").find("APN=internet"), std::string::npos);
  // COUNT is -12 in the file used before, so the default 0 shows that reads have left that file.
  EXPECT_EQ(GetIniInt(u"APP_SECTION", u"COUNT", 0), 0);
  // A name without its leading backslash still lands in the program folder.
  SetIniFileName(u"Plain.ini");
  EXPECT_TRUE(WriteIniString(u"S", u"K", u"v"));
  EXPECT_TRUE(Exists("Plain.ini"));
}

// Each caller owns its result: readers on several threads never get each
// other's values.
TEST_F(CommonConfigTest, GetIniStringFromManyThreads) {
  std::string text = "[S]\n";
  for (int i = 0; i < 8; ++i) text += "K" + std::to_string(i) + "=value" + std::to_string(i) + "\n";
  WriteFile("App.Config.ini", text);
  SetIniFileName(u"\\App.Config.ini");
  // The threads only count mismatches here; the one check is made on the test's own thread after
  // they end.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &wrong] {
      // Each thread reads a key of its own, so a text from another thread's call, such as "value3"
      // in the reader of K5, counts as wrong.
      std::u16string key = velmar::WFromAscii("K" + std::to_string(t));
      std::u16string want = velmar::WFromAscii("value" + std::to_string(t));
      for (int i = 0; i < 300; ++i)
        if (GetIniString(u"S", key.c_str(), u"").str() != want) ++wrong;
    });
  // Joining comes before the check so that all 8 x 300 reads are counted, and a thread still
  // joinable when the vector is destroyed would end the program.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(CommonConfigTest, SkinFileFollowsTheSkinFolder) {
  // BTN.X differs in each file (1, 25, 30), so the number read tells which file answered.
  WriteFile("Config.ini", "[DLG]\nBTN.X=1\nBTN.IMAGE=root.png\n");
  WriteFile("SKIN/DEFAULT/Config.ini", "[DLG]\nBTN.X=25\nBTN.IMAGE=skin.png\n");
  WriteFile("Skin/Blue/Config.ini", "[DLG]\nBTN.X=30\n");

  // No skin folder: "Config.ini" in the program folder itself.
  EXPECT_EQ(GetSkinInt(u"DLG", u"BTN.X", 0), 1);
  EXPECT_EQ(GetSkinString(u"DLG", u"BTN.IMAGE", u""), u"root.png");

  WriteFile("App.Config.ini", "[APP_SECTION]\nAPP_SKIN_FOLDER=\\SKIN\\DEFAULT\\\n");
  EXPECT_EQ(GetSkinInt(u"DLG", u"BTN.X", 0), 25);
  EXPECT_EQ(GetSkinString(u"DLG", u"BTN.IMAGE", u""), u"skin.png");
  EXPECT_EQ(GetSkinString(u"DLG", u"BTN.MISSING", u"none"), u"none");
  EXPECT_EQ(GetSkinInt(u"DLG", u"BTN.Y", -1), -1);

  // Resolved anew at every call.
  WriteFile("App.Config.ini", "[APP_SECTION]\nAPP_SKIN_FOLDER=\\Skin\\Blue\n");
  // The folder is given without a closing backslash this time, and is found just the same.
  EXPECT_EQ(GetSkinInt(u"DLG", u"BTN.X", 0), 30);

  // Folder and file names are found without regard to case.
  WriteFile("App.Config.ini", "[APP_SECTION]\nAPP_SKIN_FOLDER=\\skin\\Default\\\n");
  // 25 can only come from SKIN/DEFAULT, though the setting spells it "skin" and "Default".
  EXPECT_EQ(GetSkinInt(u"DLG", u"BTN.X", 0), 25);
}
