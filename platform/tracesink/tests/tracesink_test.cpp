/*
 * Runs the log and settings functions against real files in the fixture's program folder and
 * checks them by reading the log back or through the same functions. Each test writes the INI
 * files it needs; settings are looked up at every call, so a rewritten file counts at once. The
 * selected file is process-wide state, which the fixture resets before each test. The last test
 * goes through the loaded library and its ordinals instead of the linked functions.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <atomic>
#include <cctype>
#include <thread>
#include <vector>

#include "platform/core/module.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/tracesink/TraceSinkConfig.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class TraceSinkTest : public ::testing::Test {
 protected:
  void SetUp() override { TraceSinkSetConfigFile(u"\\App.Config.ini"); }
  void WriteFile(const std::string& name, const std::string& text) { program_.Write(name, text); }
  // The log is named after the running executable, so this path holds only while the test binary
  // is called tracesink_tests.
  std::string LogPath() const { return dir_ + "/log/tracesink_tests.log"; }
  // A log file that does not exist gives an empty list. A stray line break inside a message would
  // show up as an extra entry.
  std::vector<std::string> LogLines() const {
    std::ifstream in(LogPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  velmar::test::ProgramFolder program_;
  // Initialised from program_, which must therefore stay declared before it.
  const std::string dir_ = program_.path().string();
};

// The default "none" marks a missing key. The result is built from the returned length, so a wrong
// count fails the comparison even if the buffer is right.
std::u16string ReadSelected(const char16_t* section, const char16_t* key, DWORD size = 64) {
  std::u16string buf(size, u'\0');
  DWORD n = TraceSinkReadConfigString(section, key, u"none", buf.data(), size);
  return buf.substr(0, n);
}

}  // namespace

// The first call runs before the switch is set, and not even an empty log file may appear.
TEST_F(TraceSinkTest, LogLinesOnlyWhileTheSwitchIsOn) {
  TraceSinkWriteLog(0, "[DEVICEFACADE]", "\n[Velmar][%d][%s:%d][%s]off %d", 0, "MEC_Startup", 10, "t", 1);
  EXPECT_FALSE(fs::exists(LogPath()));

  WriteFile("App.Config.ini", "[APP_SECTION]\nAPP_LOG_WRITE_ON=1\n");
  TraceSinkWriteLog(0, "[DEVICEFACADE]", "\n[Velmar][%d][%s:%d][%s]meState=%d", 0, "OnMeStateChangedCallback_BI", 42,
                    "2024-01-02 03:04:05.006", 2);
  TraceSinkWriteLog(4, "network", "\n[Velmar][%d][%s:%d][%s]network enter Getmodem!", 4, "GetCurrentModem", 7, "t");

  // Only the value 1 turns logging on, so 2 must leave the log at two lines.
  WriteFile("App.Config.ini", "[APP_SECTION]\nAPP_LOG_WRITE_ON=2\n");
  TraceSinkWriteLog(0, "[PhoneTransport]", "\n[Velmar][%d][%s:%d][%s]not written", 0, "f", 1, "t");

  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  // The format's leading line break is gone, and the tag joins the text directly.
  EXPECT_EQ(lines[0], "[DEVICEFACADE][Velmar][0][OnMeStateChangedCallback_BI:42][2024-01-02 03:04:05.006]meState=2");
  EXPECT_EQ(lines[1], "network[Velmar][4][GetCurrentModem:7][t]network enter Getmodem!");
}

// Eight threads with 100 lines each must give exactly 800 lines; a torn or merged line would
// change the count or fail a check below.
TEST_F(TraceSinkTest, LinesOfManyThreadsStayWhole) {
  WriteFile("App.Config.ini", "[APP_SECTION]\nAPP_LOG_WRITE_ON=1\n");
  const std::string payload(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &payload] {
      for (int i = 0; i < 100; ++i)
        TraceSinkWriteLog(0, "[MESSAGESERVICE]", "\n[Velmar][%d][%s:%d][%s]%s", t, "worker", i, TraceSinkTimeText(),
                          payload.c_str());
    });
  for (auto& th : threads) th.join();
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 800u);
  for (const auto& line : lines) {
    ASSERT_EQ(line.rfind("[MESSAGESERVICE][Velmar][", 0), 0u) << line;
    ASSERT_NE(line.find("][worker:"), std::string::npos) << line;
    // The payload has no closing bracket, so whatever follows the last one must be exactly the 300
    // x characters.
    ASSERT_EQ(line.size() - line.rfind(']') - 1, payload.size()) << line;
    ASSERT_EQ(line.find_first_not_of('x', line.rfind(']') + 1), std::string::npos) << line;
  }
}

TEST_F(TraceSinkTest, LongLinesAreCutOnACharacterBoundary) {
  WriteFile("App.Config.ini", "[APP_SECTION]\nAPP_LOG_WRITE_ON=1\n");
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "\xE4\xB8\xAD";  // 6000 bytes
  // The buffer keeps 4095 of the 6000 bytes, which is 1365 characters of three bytes, behind the
  // three bytes of the tag.
  TraceSinkWriteLog(3, "[T]", "%s", text.c_str());
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LE(lines[0].size(), 3u + 4095u);
  EXPECT_EQ((lines[0].size() - 3) % 3, 0u);
  // The trip to UTF-16 and back checks that the cut left whole characters.
  EXPECT_EQ(velmar::Utf16ToUtf8(velmar::Utf8ToUtf16(lines[0])), lines[0]);
  // A missing format writes nothing and does not fail.
  TraceSinkWriteLog(0, nullptr, nullptr);
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(TraceSinkTest, TimeTextIsLocalTimeWithMilliseconds) {
  std::string text = TraceSinkTimeText();
  ASSERT_EQ(text.size(), 23u) << text;
  // Each d stands for a digit and other characters must match as they are. The 23 characters are
  // 10 for the date, a space and 12 for the time.
  const std::string shape = "dddd-dd-dd dd:dd:dd.ddd";
  for (size_t i = 0; i < shape.size(); ++i)
    EXPECT_TRUE(shape[i] == 'd' ? isdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == shape[i]) << text;
}

TEST_F(TraceSinkTest, SelectedFileReadsAndWrites) {
  WriteFile("App.Config.ini",
            "[CREATE_DATABASE_SECTION]\nCREATE_SMS_DATABASE=create table sms(a)\n"
            "[UI_SMS_SECTION]\nUI_SMS_PUREASCII_MAX_NUM=150\n");
  WriteFile("Other.ini", "[UI_SMS_SECTION]\nUI_SMS_PUREASCII_MAX_NUM=7\n");
  WriteFile("NetWorkConfig.ini", "[STR_NETWORK_CFG_DEFAULT]\nAPN=internet\nAuthType=2\n");

  // The initial selection is the shared settings file.
  EXPECT_EQ(ReadSelected(u"CREATE_DATABASE_SECTION", u"CREATE_SMS_DATABASE"), u"create table sms(a)");
  // The defaults differ from the stored values, so 150 can only come from the file, while the
  // absent key below must give its default of 70.
  EXPECT_EQ(TraceSinkReadConfigInt(u"UI_SMS_SECTION", u"UI_SMS_PUREASCII_MAX_NUM", 160), 150);
  EXPECT_EQ(TraceSinkReadConfigInt(u"UI_SMS_SECTION", u"UI_SMS_NO_PUREASCII_MAX_NUM", 70), 70);
  EXPECT_EQ(ReadSelected(u"CREATE_DATABASE_SECTION", u"CREATE_CAL_DATABASE"), u"none");

  // A key the newly selected file lacks gives the default; there is no fallback to the file
  // selected before.
  TraceSinkSetConfigFile(u"\\Other.ini");
  EXPECT_EQ(TraceSinkReadConfigInt(u"UI_SMS_SECTION", u"UI_SMS_PUREASCII_MAX_NUM", 160), 7);
  EXPECT_EQ(ReadSelected(u"CREATE_DATABASE_SECTION", u"CREATE_SMS_DATABASE"), u"none");

  TraceSinkSetConfigFile(u"\\App.Config.ini");
  EXPECT_TRUE(TraceSinkWriteConfigInt(u"USIM_SECTION", u"USIM1_STATUS", 1));
  // A negative value checks that the sign survives both the write and the read.
  EXPECT_TRUE(TraceSinkWriteConfigInt(u"ANDROID_PROP_SECTION", u"ANDROID_SDK", -19));
  EXPECT_EQ(TraceSinkReadConfigInt(u"USIM_SECTION", u"USIM1_STATUS", 0), 1);
  EXPECT_EQ(TraceSinkReadConfigInt(u"ANDROID_PROP_SECTION", u"ANDROID_SDK", 0), -19);
  // Adding new sections must leave the existing entries of the file in place.
  EXPECT_EQ(ReadSelected(u"CREATE_DATABASE_SECTION", u"CREATE_SMS_DATABASE"), u"create table sms(a)");

  WCHAR apn[32];
  // The dial-up file is read without being selected. The count of 8 is the length of "internet"
  // without its terminator.
  EXPECT_EQ(TraceSinkReadNetConfigString(u"STR_NETWORK_CFG_DEFAULT", u"APN", u"", apn, 32), 8u);
  EXPECT_EQ(std::u16string(apn), u"internet");
  EXPECT_EQ(TraceSinkReadNetConfigInt(u"STR_NETWORK_CFG_DEFAULT", u"AuthType", 0), 2);
  EXPECT_EQ(TraceSinkReadNetConfigInt(u"STR_NETWORK_CFG_DEFAULT", u"NetSetValue", 0), 0);
}

TEST_F(TraceSinkTest, StringReadsAreBoundedAndTerminated) {
  // The four escaped bytes are one character beyond U+FFFF, so the value is five UTF-16 units: a,
  // b, a pair and z. Size 4 leaves room for three units and size 5 for four.
  WriteFile("App.Config.ini", "[S]\nK=ab\xF0\x9F\x98\x80z\n");
  EXPECT_EQ(ReadSelected(u"S", u"K", 4), u"ab");  // the pair does not fit and is not split
  EXPECT_EQ(ReadSelected(u"S", u"K", 5), u"ab\U0001F600");
  // Size 1 has room for the terminator alone; the buffer starts as x to prove that it gets
  // written.
  WCHAR one[1] = {u'x'};
  EXPECT_EQ(TraceSinkReadConfigString(u"S", u"K", u"", one, 1), 0u);
  EXPECT_EQ(one[0], u'\0');
  EXPECT_EQ(TraceSinkReadConfigString(u"S", u"K", u"", nullptr, 8), 0u);
  EXPECT_EQ(TraceSinkReadConfigInt(nullptr, u"K", 9), 9);
}

// A thread that keeps switching the selection must not disturb reads that
// name their file.
TEST_F(TraceSinkTest, ExplicitReadsIgnoreOtherThreadsSelection) {
  WriteFile("A.ini", "[S]\nV=1\nT=from A\n");
  WriteFile("B.ini", "[S]\nV=2\nT=from B\n");
  std::u16string a = u"\\A.ini";
  std::atomic<bool> stop{false};
  // Selected before the thread starts, so that the first selected read already finds one of the
  // two files and not App.Config.ini.
  TraceSinkSetConfigFile(u"\\B.ini");
  std::thread switcher([&] {
    while (!stop) {
      TraceSinkSetConfigFile(u"\\A.ini");
      TraceSinkSetConfigFile(u"\\B.ini");
    }
  });
  // Mismatches are counted and checked after the join, since leaving the test with the thread
  // still joinable would end the process.
  int wrong = 0;
  for (int i = 0; i < 2000; ++i) {
    WCHAR text[16];
    TraceSinkReadConfigStringFrom(a.c_str(), u"S", u"T", u"", text, 16);
    if (TraceSinkReadConfigIntFrom(a.c_str(), u"S", u"V", 0) != 1 || std::u16string(text) != u"from A") ++wrong;
    // A select-then-read sees one whole file name or the other.
    int selected = TraceSinkReadConfigInt(u"S", u"V", 0);
    if (selected != 1 && selected != 2) ++wrong;
  }
  stop = true;
  switcher.join();
  EXPECT_EQ(wrong, 0);

  // Writing by absolute path and reading by short name must meet in the same file, and the
  // resolved name must equal that path.
  std::u16string absolute = velmar::Utf8ToUtf16(dir_ + "/B.ini");
  EXPECT_TRUE(TraceSinkWriteConfigIntTo(absolute.c_str(), u"S", u"V", 5));
  EXPECT_EQ(TraceSinkReadConfigIntFrom(u"\\B.ini", u"S", u"V", 0), 5);
  WCHAR path[512];
  TraceSinkResolveConfigFile(u"\\B.ini", path, 512);
  EXPECT_EQ(std::u16string(path), absolute);
}

TEST_F(TraceSinkTest, IniClassReadsAndWritesIntegers) {
  std::u16string path = velmar::Utf8ToUtf16(dir_ + "/rasphone.pbk");
  tracesink::CCommonConfig pbk(CString(path.c_str()));
  // The phone book does not exist yet, so the default of 1 comes back. After the write the same
  // default must lose to the stored 0.
  EXPECT_EQ(pbk.ReadInteger(u"Velmar", u"IpPrioritizeRemote", 1), 1);
  EXPECT_TRUE(pbk.WriteInteger(u"Velmar", u"IpPrioritizeRemote", 0));
  EXPECT_EQ(pbk.ReadInteger(u"Velmar", u"IpPrioritizeRemote", 1), 0);
  // No folder can be created under /proc, so the write has to report failure.
  tracesink::CCommonConfig unwritable(u"/proc/no-such-folder/x.pbk");
  EXPECT_FALSE(unwritable.WriteInteger(u"S", u"K", 1));
}

TEST_F(TraceSinkTest, ExportsByOrdinal) {
  HMODULE h = nullptr;
  {
    // Lives only for the load; the settings and the log below belong to the fixture's folder
    // again.
    velmar::test::BuildProgramFolder build;
    h = LoadLibraryW(u"TraceSink.dll");
  }
  ASSERT_NE(h, nullptr) << LastLoadError();
  WriteFile("App.Config.ini", "[APP_SECTION]\nAPP_LOG_WRITE_ON=1\n[UI_SMS_SECTION]\nUI_SMS_PUREASCII_MAX_NUM=140\n");
  // GetProcAddress gives an untyped pointer, so each cast must repeat the exported signature
  // exactly, including the variable arguments of ordinal 16.
  auto readInt = reinterpret_cast<int (*)(LPCWSTR, LPCWSTR, int)>(GetProcAddress(h, MAKEINTRESOURCEA(3)));
  auto timeText = reinterpret_cast<const char* (*)()>(GetProcAddress(h, MAKEINTRESOURCEA(11)));
  auto writeLog = reinterpret_cast<void (*)(int, const char*, const char*, ...)>(GetProcAddress(h, MAKEINTRESOURCEA(16)));
  ASSERT_TRUE(readInt && timeText && writeLog);
  EXPECT_EQ(readInt(u"UI_SMS_SECTION", u"UI_SMS_PUREASCII_MAX_NUM", 160), 140);
  writeLog(0, "[X]", "\n[Velmar][%d][%s:%d][%s]by ordinal", 0, "f", 1, timeText());
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("by ordinal"), std::string::npos);
  FreeLibrary(h);
}
