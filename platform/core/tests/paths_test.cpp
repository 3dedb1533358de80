// Paths as settings and skin files spell them: any case, found as on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "tools/testsupport/TestSupport.h"

TEST(Paths, NamesAreMatchedWithoutRegardToCase) {
  velmar::test::TempDir dir;
  dir.Write("SKIN/Default/Button.png", "x");
  dir.Write("SKIN/Default/Config.ini", "y");
  const std::string root = dir.path().string();

  struct Case {
    std::string asked, found;
  } cases[] = {
      {"/SKIN/Default/Button.png", "/SKIN/Default/Button.png"},  // as on disk
      {"/skin/DEFAULT/button.PNG", "/SKIN/Default/Button.png"},
      {"/Skin/Default/config.ini", "/SKIN/Default/Config.ini"},
      {"/Skin/Default/", "/SKIN/Default"},
      {"/skin/default/missing.png", "/skin/default/missing.png"},  // nothing matches: as asked
      {"/skin/Other/Button.png", "/skin/Other/Button.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(velmar::MatchPathCase(root + c.asked), root + c.found) << c.asked;
}

TEST(Paths, AnExactSpellingWinsOverAnotherCase) {
  velmar::test::TempDir dir;
  dir.Write("a/Logo.png", "upper");
  dir.Write("a/logo.png", "lower");
  const std::string root = dir.path().string();
  EXPECT_EQ(velmar::MatchPathCase(root + "/a/logo.png"), root + "/a/logo.png");
  EXPECT_EQ(velmar::MatchPathCase(root + "/A/Logo.png"), root + "/a/Logo.png");
}

TEST(Paths, EveryFolderThatMatchesIsTried) {
  velmar::test::TempDir dir;
  dir.Write("Skin/Blue/Config.ini", "blue");
  dir.Write("SKIN/DEFAULT/Config.ini", "default");
  const std::string root = dir.path().string();
  EXPECT_EQ(velmar::MatchPathCase(root + "/skin/Default/config.ini"), root + "/SKIN/DEFAULT/Config.ini");
  EXPECT_EQ(velmar::MatchPathCase(root + "/skin/blue/config.ini"), root + "/Skin/Blue/Config.ini");
}

// New files never take the place of one that exists: the next name is
// taken, and what is written arrives whole; nothing is left behind when no
// file can be made.
TEST(Paths, NewFilesNeverReplaceOneAnother) {
  velmar::test::TempDir dir;
  const std::string folder = dir.path().string();
  auto name = [](int n) { return "note-" + std::to_string(n) + ".bin"; };
  dir.Write("note-0.bin", "there first");
  EXPECT_EQ(velmar::WriteNewFile(folder, name, "second", 6), folder + "/note-1.bin");
  EXPECT_EQ(velmar::WriteNewFile(folder, name, "", 0), folder + "/note-2.bin");
  EXPECT_EQ(dir.Read("note-0.bin"), "there first");
  EXPECT_EQ(dir.Read("note-1.bin"), "second");
  EXPECT_EQ(dir.Read("note-2.bin"), "");
  EXPECT_EQ(velmar::WriteNewFile(folder + "/missing", name, "x", 1), "");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 3u);
}
