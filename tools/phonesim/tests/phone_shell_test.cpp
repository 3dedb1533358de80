// The Android phone's shell and the state it reads and changes.
#include <algorithm>
#include <gtest/gtest.h>

#include "tools/phonesim/PhoneShell.h"

using namespace phonesim;

// Runs command lines through a PhoneShell and compares the text they print, their exit status and
// what they leave in the PhoneState behind it. The shell works on the state it is given, so a test
// can prepare files there first and read the results back with ReadFile. Changes last from one Run
// to the next, and the later tests depend on that order. The table of single lines starts from a
// new state each time.
TEST(PhoneShell, CommandLines) {
  // The output holds error messages as well as normal text, in the order they were printed. The
  // status is that of the last command run: "cat /data/oma/nothing; echo ..." prints rc:1 for the
  // failed cat, yet the whole line ends with 0 because the echo succeeded.
  struct Case {
    const char* line;
    const char* output;
    int status;
  };
  const Case cases[] = {
      {"getprop ro.product.model", "QA8_CN1\n", 0},
      {"getprop no.such.prop", "\n", 0},
      {"cat '/data/oma/did'; echo \"rc:$?\"", "864211030455551\nrc:0\n", 0},
      {"cat /data/oma/nothing; echo \"rc:$?\"", "cat: /data/oma/nothing: No such file or directory\nrc:1\n", 0},
      {"cat /data/oma/nothing && echo yes || echo no", "cat: /data/oma/nothing: No such file or directory\nno\n", 0},
      {"echo 'it'\\''s' \"a \\\"b\\\"\" c\\ d", "it's a \"b\" c d\n", 0},
      {"echo '$?' \"$?\"", "$? 0\n", 0},
      {"ls -l '/data/app/qev.com.duduzu-1.apk'",
       "-rw-r--r-- system   system     102400 2012-05-06 12:34 qev.com.duduzu-1.apk\n", 0},
      {"ls /sdcard/DCIM", "photo one.jpg\n", 0},
      {"ls /nowhere", "/nowhere: No such file or directory\n", 1},
      {"am broadcast -a android.intent.action.START_PCSUITE_SERVER",
       "Broadcasting: Intent { act=android.intent.action.START_PCSUITE_SERVER }\nBroadcast completed: result=0\n", 0},
      {"pm path com.example.notes", "package:/data/app/com.example.notes-1.apk\n", 0},
      {"reboot", "/system/bin/sh: reboot: not found\n", 127},
      {"getprop x | sh", "/system/bin/sh: syntax error: '|' unexpected\n", 2},
      {"echo 'open", "/system/bin/sh: syntax error: unterminated quoted string\n", 2},
      {"rm /nowhere; rm -f /nowhere", "rm failed for /nowhere, No such file or directory\n", 0},
  };
  for (const Case& c : cases) {
    // Loaded anew for each line, so that no command can change what a later case sees.
    PhoneState state(Fixture("android.phone"));
    ShellResult r = PhoneShell(state).Run(c.line);
    EXPECT_EQ(r.output, c.output) << c.line;
    EXPECT_EQ(r.status, c.status) << c.line;
  }
}

// A redirection takes the output away from the result, so only the second command's "rc:0" is
// returned. When the target cannot be created the command does not print either: the error and
// rc:1 are all that is left.
TEST(PhoneShell, RedirectWritesOnlyIntoFoldersThatExist) {
  PhoneState state(Fixture("android.phone"));
  PhoneShell sh(state);
  const char* bridge = "/sys/devices/platform/android_usb/modem_bridge";
  EXPECT_EQ(sh.Run(std::string("echo '0' > '") + bridge + "'; echo \"rc:$?\"").output, "rc:0\n");
  EXPECT_EQ(state.ReadFile(bridge)->bytes, "0\n");
  // Appending keeps the "0" line written before, so the file then holds both lines.
  EXPECT_EQ(sh.Run(std::string("echo 1 >> ") + bridge).status, 0);
  EXPECT_EQ(state.ReadFile(bridge)->bytes, "0\n1\n");
  ShellResult r = sh.Run("echo 1 > /no/folder/file; echo \"rc:$?\"");
  EXPECT_EQ(r.output, "/system/bin/sh: can't create /no/folder/file: No such file or directory\nrc:1\n");
  EXPECT_FALSE(state.ReadFile("/no/folder/file"));
  // A quoted ">" is text, not a redirection.
  EXPECT_EQ(sh.Run("echo '1 > /data/x'").output, "1 > /data/x\n");
  EXPECT_FALSE(state.ReadFile("/data/x"));
}

TEST(PhoneShell, InstallAndUninstallKeepThePackageListTrue) {
  PhoneState state(Fixture("android.phone"));
  std::string why;
  // The package must be on the phone before pm can install it. These four bytes hold no package
  // name, so com.example.mail can only come from the file's name.
  ASSERT_TRUE(state.WriteFile("/data/local/tmp/com.example.mail.apk", "PK\x03\x04", 0644, kFixtureFileTime, false, why));
  PhoneShell sh(state);
  // The fixture's list: its packages in the file's order, nested ones not.
  const std::string listed = sh.Run("pm list packages").output;
  EXPECT_EQ(listed.rfind("package:com.example.notes\npackage:qev.com.duduzu\npackage:com.android.phone\n", 0), 0u) << listed;
  // One line for each package, counted before anything is installed. A package added to the
  // fixture changes this number.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 60);
  EXPECT_EQ(listed.find("not.a.package.entry"), std::string::npos);
  EXPECT_EQ(sh.Run("pm 'install' '-r' '/data/local/tmp/com.example.mail.apk'").output,
            "\tpkg: /data/local/tmp/com.example.mail.apk\nSuccess\n");
  EXPECT_EQ(sh.Run("pm path com.example.mail").output, "package:/data/app/com.example.mail-1.apk\n");
  // Read again after the install, since the list must show the new package without losing the
  // older entries.
  std::string list = state.ReadFile("/data/system/packages.xml")->bytes;
  EXPECT_NE(list.find("name=\"com.example.mail\""), std::string::npos) << list;
  EXPECT_NE(list.find("<sigs count=\"1\">"), std::string::npos) << "other packages keep what they carry";

  EXPECT_EQ(sh.Run("pm uninstall com.example.notes").output, "Success\n");
  // The same command a second time must fail, which shows that the first one really removed the
  // entry.
  EXPECT_EQ(sh.Run("pm uninstall com.example.notes").output, "Failure [DELETE_FAILED_INTERNAL_ERROR]\n");
  EXPECT_FALSE(state.ReadFile("/data/app/com.example.notes-1.apk")) << "its apk goes too";
  EXPECT_EQ(state.ReadFile("/data/system/packages.xml")->bytes.find("com.example.notes"), std::string::npos);
  EXPECT_EQ(sh.Run("pm install /data/local/tmp/none.apk").output,
            "\tpkg: /data/local/tmp/none.apk\nFailure [INSTALL_FAILED_INVALID_URI]\n");
}
