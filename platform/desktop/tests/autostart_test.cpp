// The autostart entries, checked by the desktop's own validator
// (desktop-file-validate) and read back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/desktop/autostart.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace velmar::desktop;

// Points XDG_CONFIG_HOME at a temporary folder for each test. The order of the two fields matters:
// env_ takes its value from config_, so config_ has to be constructed first.
class AutostartTest : public ::testing::Test {
 protected:
  velmar::test::TempDir config_{"config"};
  velmar::test::ScopedEnv env_{"XDG_CONFIG_HOME", config_.path().string()};
  std::string Entry() const { return config_.File("autostart/velmar-test.desktop"); }
};

TEST_F(AutostartTest, ProgramPathsThatNeedQuotingStartThatProgram) {
  struct Row {
    const char* program;
    const char* exec;  // the Exec value as the file holds it
  };
  // Two layers of escaping meet in these rows. Inside a quoted Exec argument a double quote,
  // dollar, backtick or backslash gets a backslash before it, and the file's string format then
  // doubles each backslash. So a quote is stored with two backslashes before it, and one backslash
  // becomes four. A percent sign is doubled because a single one starts a field code.
  const Row rows[] = {
      {"/opt/velmar/StartHelper", R"("/opt/velmar/StartHelper")"},
      {"/home/a b/Velmar Suite/StartHelper", R"("/home/a b/Velmar Suite/StartHelper")"},
      {"/tmp/it's \"here\"/StartHelper", R"("/tmp/it's \\"here\\"/StartHelper")"},
      {"/tmp/$HOME;`id`|&/StartHelper", R"("/tmp/\\$HOME;\\`id\\`|&/StartHelper")"},
      {"/tmp/back\\slash/StartHelper", R"("/tmp/back\\\\slash/StartHelper")"},
      {"/tmp/100%/StartHelper", R"("/tmp/100%%/StartHelper")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    ASSERT_TRUE(WriteAutostartEntry("velmar-test", "Velmar", row.program));
    const std::string text = velmar::test::ReadFile(Entry());
    // The newlines on both sides make this match a whole line, so extra text after the closing
    // quote fails the test.
    EXPECT_NE(text.find(std::string("\nExec=") + row.exec + "\n"), std::string::npos) << text;
    std::string out;
    EXPECT_EQ(velmar::test::RunProgram({"desktop-file-validate", Entry()}, out), 0) << out;
    // Reading has to undo both layers and give back the plain path.
    EXPECT_EQ(ReadAutostartEntry("velmar-test"), std::optional<std::string>(row.program));
  }
}

TEST_F(AutostartTest, MissingHiddenAndRemovedEntriesStartNothing) {
  EXPECT_EQ(ReadAutostartEntry("velmar-test"), std::nullopt);
  // Removing an entry that does not exist counts as success.
  EXPECT_TRUE(RemoveAutostartEntry("velmar-test"));

  ASSERT_TRUE(WriteAutostartEntry("velmar-test", "Velmar", "/opt/velmar/StartHelper"));
  EXPECT_TRUE(ReadAutostartEntry("velmar-test").has_value());
  // The desktop's own way of switching an entry off.
  velmar::test::WriteFile(Entry(), velmar::test::ReadFile(Entry()) + "Hidden=true\n");
  EXPECT_EQ(ReadAutostartEntry("velmar-test"), std::nullopt);

  EXPECT_TRUE(RemoveAutostartEntry("velmar-test"));
  EXPECT_FALSE(fs::exists(Entry()));
  // A relative program is no Exec line the desktop could start.
  EXPECT_FALSE(WriteAutostartEntry("velmar-test", "Velmar", "StartHelper"));
  EXPECT_FALSE(fs::exists(Entry()));
}

TEST_F(AutostartTest, FolderIsMadeForTheUserAloneAndHomeServesWithoutXdgConfigHome) {
  velmar::test::TempDir home("home");
  // The fixture has set this variable, so it must be unset here for the HOME fallback to be used
  // at all.
  velmar::test::ScopedEnv noConfig("XDG_CONFIG_HOME", velmar::test::ScopedEnv::Unset{});
  velmar::test::ScopedEnv homeEnv("HOME", home.path().string());
  EXPECT_EQ(AutostartFolder(), home.File(".config/autostart"));
  ASSERT_TRUE(WriteAutostartEntry("velmar-test", "Velmar", "/opt/velmar/StartHelper"));
  // The temporary home starts without .config, so both levels are made by the write and both are
  // checked.
  for (const char* folder : {".config", ".config/autostart"}) {
    struct stat st{};
    ASSERT_EQ(stat(home.File(folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(AutostartTest, AnEntryThatCannotBeReplacedFailsAndStays) {
  ASSERT_TRUE(WriteAutostartEntry("velmar-test", "Velmar", "/opt/old/StartHelper"));
  velmar::test::FrozenFile frozen(Entry());
  // If the file could still be written, the calls below would succeed and the test would fail for
  // no fault of theirs.
  if (!frozen.frozen()) GTEST_SKIP() << "no way to make the entry unwritable here";
  EXPECT_FALSE(WriteAutostartEntry("velmar-test", "Velmar", "/opt/new/StartHelper"));
  EXPECT_FALSE(RemoveAutostartEntry("velmar-test"));
  // The old program is still read back, so neither failed call may leave the entry empty or half
  // written.
  EXPECT_EQ(ReadAutostartEntry("velmar-test"), std::optional<std::string>("/opt/old/StartHelper"));
}

}  // namespace
