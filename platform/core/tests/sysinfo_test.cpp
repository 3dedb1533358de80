// The system's version and language as the suite reads them: locale names
// to Windows language ids, uname's release to version numbers, and the
// overrides tests use.
#include <gtest/gtest.h>

#include <tuple>

#include "platform/core/sysinfo.h"
#include "tools/testsupport/TestSupport.h"

namespace {

// A language id holds the primary language in its low ten bits and the variant above them: de_AT
// gives 0x0c07, which is (3 << 10) | 7. An unknown region falls back to the language's usual id
// (de_XX gives 0x0407), while an unknown language (xx_YY) gives 0.
TEST(SysInfo, LocaleNamesGiveWindowsLanguageIds) {
  const struct {
    const char* locale;
    LANGID id;
  } cases[] = {
      {"de_DE.UTF-8", 0x0407},    {"de_AT", 0x0c07},         {"zh_CN.UTF-8", 0x0804}, {"zh_TW", 0x0404},
      {"zh_HK.UTF-8", 0x0c04},    {"zh", 0x0804},            {"pt_BR", 0x0416},       {"pt_PT.UTF-8", 0x0816},
      {"en_GB.UTF-8", 0x0809},    {"en_US", 0x0409},         {"es_ES", 0x0c0a},       {"es_MX", 0x080a},
      {"fr_FR.UTF-8@euro", 0x040c}, {"sr_RS@latin", 0x081a}, {"nn_NO", 0x0814},       {"C", 0x0409},
      {"POSIX", 0x0409},          {"C.UTF-8", 0x0409},       {"", 0x0409},            {"xx_YY", 0},
      {"de_XX", 0x0407},
  };
  for (const auto& c : cases) EXPECT_EQ(velmar::LangIdFromLocale(c.locale), c.id) << c.locale;
}

// LC_MESSAGES outranks LANG, so the id of pt_BR is expected first and not the 0x0407 of de_DE.
TEST(SysInfo, TheLanguageComesFromTheLocaleOfMessages) {
  velmar::test::ScopedEnv all("LC_ALL", "");
  velmar::test::ScopedEnv messages("LC_MESSAGES", "pt_BR.UTF-8");
  velmar::test::ScopedEnv lang("LANG", "de_DE.UTF-8");
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0416);
  velmar::test::ScopedEnv over("LC_ALL", "zh_CN.UTF-8");
  // LC_ALL outranks both, and an id cached from the first call would fail here.
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0804);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0804);
}

TEST(SysInfo, ReleaseNumbersAndTheOverride) {
  auto v = velmar::ParseSystemVersion("Linux 6.1.0-18-amd64 x86_64");
  EXPECT_EQ(v.name, "Linux");
  EXPECT_TRUE(v.numbered);
  EXPECT_EQ(std::tie(v.major, v.minor, v.patch), std::make_tuple(6, 1, 0));
  EXPECT_EQ(v.machine, "x86_64");
  // A missing patch number counts as 0, so 5.15 reads as 5, 15, 0.
  v = velmar::ParseSystemVersion("Linux 5.15 aarch64");
  EXPECT_EQ(std::tie(v.major, v.minor, v.patch), std::make_tuple(5, 15, 0));
  // A release without numbers clears only `numbered`; the machine is still taken from the last
  // word.
  v = velmar::ParseSystemVersion("Hurd unknown i686");
  EXPECT_FALSE(v.numbered);
  EXPECT_EQ(v.machine, "i686");

  // Must come before the override below, so that these checks see the running system.
  const auto real = velmar::GetSystemVersion();
  EXPECT_FALSE(real.name.empty());
  EXPECT_TRUE(real.numbered);
  EXPECT_FALSE(real.machine.empty());
  velmar::test::ScopedEnv forced("VELMAR_SYSTEM_VERSION", "Linux 4.19.3 armv7l");
  v = velmar::GetSystemVersion();
  EXPECT_EQ(std::tie(v.major, v.minor, v.patch), std::make_tuple(4, 19, 3));
  EXPECT_EQ(v.machine, "armv7l");
}

}  // namespace
