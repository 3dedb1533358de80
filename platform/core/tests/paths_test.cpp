// Paths as settings and skin files spell them: any case, found as on disk.
#include <gtest/gtest.h>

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
