// The client information sent with each check: the language table, the
// block built from a phone and from a request of the main program, and the
// clientinfo document. The system's version and language come from the
// tests' overrides, so the block and the document are known byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"
#include "updater/ClientInfo.h"
#include "updater/link/UpdateSettings.h"

namespace {

using velmar::test::ScopedEnv;

// A LANGID holds the primary language in its low ten bits and the variant above them. 0x0409 and
// 0x0809 share the primary language 0x09, yet the second has no row, so the lookup must not fall
// back to the primary language. An id without a row gives two empty strings.
TEST(LanguageInfo, NamesAndCodesOfTheTable) {
  const struct {
    LANGID id;
    const char* name;
    const char* code;
  } cases[] = {
      {0x0409, "ENGLISH", "ENG"},
      {0x0804, "CHINESE_SIMPLIFIED", "CHS"},
      {0x0404, "CHINESE_TRADITIONAL", "BG5"},
      {0x0C04, "CHINESE_TRADITIONAL", "BG5"},
      {0x1404, "CHINESE_TRADITIONAL", "BG5"},
      {0x1004, "CHINESE_SIMPLIFIED", "CHS"},
      {0x0004, "CHINESE_SIMPLIFIED", "CHS"},
      {0x0416, "PORTUGUESE_BRAZILIAN", "POR_BR"},
      {0x0816, "PORTUGUESE", "POR"},
      {0x0C0A, "SPANISH", "ESP"},
      {0x080A, "SPANISH_MEXICAN", "ESP_MX"},
      {0x0407, "GERMAN", "GER"},
      {0x041B, "SLOVAK", "SVK"},
      {0x0809, "", ""},  // English (United Kingdom) is no row
      {0x040A, "", ""},
      {0x0000, "", ""},
  };
  const CLanguageInfo info;
  for (const auto& c : cases) {
    EXPECT_EQ(info.GetLanguageName(c.id), c.name) << std::hex << c.id;
    EXPECT_EQ(info.GetLanguageCode(c.id), c.code) << std::hex << c.id;
  }
}

// A known phone and context for the block tests. The tests change `device_` or `context_` and then
// call Build, which makes a new block from their present values.
class ClientInfoTest : public ::testing::Test {
 protected:
  // The members exist before this body runs, so the temporary program folder and both overrides
  // are in place when UpdateSettingsPath is asked. The group is longer than the five characters a
  // block keeps, and "not read" must not turn up in a block.
  ClientInfoTest() {
    context_.firmwareOnly = false;
    context_.languageId = 0x0407;
    context_.settingsFile = updater::UpdateSettingsPath();
    SetField(device_.device, "Demo Phone");
    SetField(device_.software, "SW 1.2");
    SetField(device_.firmware, "FW 3.4");
    SetField(device_.imei, "356938035643809");
    SetField(device_.group, "ABCDEFG");
    SetField(device_.unread[0], "not read");
    SetField(device_.generation, "G2");
  }
  // Lets the tests call SetField without the namespace: a char array argument does not lead the
  // compiler to look in `updater`.
  static void SetField(updater::TextField& f, const std::string& s) { updater::SetField(f, s); }
  updater::_UPDATER_CLIENT_INFO Build() const {
    updater::_UPDATER_CLIENT_INFO block;
    // A field the builder leaves alone would read as a row of "U" instead of empty, so the fill
    // shows whether the whole block is written.
    memset(&block, 0x55, sizeof block);  // whatever the caller had there
    updater::BuildClientInfoBlock(device_, context_, &block);
    return block;
  }

  // Declared before the overrides and the context, so it is made first and removed last.
  velmar::test::ProgramFolder folder_;
  ScopedEnv version_{"VELMAR_SYSTEM_VERSION", "Linux 5.15.3-generic x86_64"};
  ScopedEnv locale_{"LC_ALL", "de_DE.UTF-8"};
  updater::_UPDATER_DEVICE_INFO device_{};
  updater::ClientContext context_;
};

TEST_F(ClientInfoTest, TheBlockHoldsEachFieldAtItsOffset) {
  const auto block = Build();
  // Offsets are the field's index times 64: OSLanguage is field 13, at 832. Its 1031 is 0x0407 in
  // decimal, from the German locale. The fields not listed below, such as auth at 576, have to be
  // 64 zero bytes.
  std::vector<uint8_t> expected(1088, 0);
  const std::vector<std::pair<size_t, std::string>> fields = {
      {0, "0"},        {64, "Linux-5.15.3-generic"}, {128, "Demo Phone"}, {192, "SW 1.2"}, {256, "FW 3.4"},
      {320, "356938035643809"}, {384, "ABCDE"},         {448, "GERMAN"},     {512, "EFS"},    {832, "1031"},
      {896, "x86_64"}, {960, sizeof(void*) == 8 ? "64bit" : "32bit"},         {1024, "G2"},
  };
  for (const auto& [at, text] : fields) memcpy(expected.data() + at, text.data(), text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
  // Compared field by field, so a failure names the offset, and whole, so that stray bytes behind
  // a text's end count as well.
  for (size_t at = 0; at < 1088; at += 64)
    EXPECT_EQ(std::vector<uint8_t>(bytes + at, bytes + at + 64),
              std::vector<uint8_t>(expected.begin() + static_cast<long>(at), expected.begin() + static_cast<long>(at) + 64))
        << "field at " << at;
}

TEST_F(ClientInfoTest, FieldsFollowTheirRules) {
  const struct {
    const char* group;
    const char* expected;
  } groups[] = {{"ABCD", ""}, {"ABCDE", "ABCDE"}, {"ABCDEFG", "ABCDE"}, {"\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC3\xA9X", "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC3\xA9"}, {"", ""}};
  // The group is cut to five characters, not bytes: the fourth row keeps five two-byte letters, 10
  // bytes, and drops the X. A group of fewer than five characters gives an empty field.
  for (const auto& g : groups) {
    SetField(device_.group, g.group);
    EXPECT_EQ(updater::GetField(Build().clientgroup), g.expected) << g.group;
  }

  // 62 bytes, then a 3-byte character that would end past byte 63.
  SetField(device_.device, std::string(62, 'n') + "\xE2\x82\xAC" + "rest");
  // 62 + 3 is 65, over the 63 bytes of text a field holds, so the character is dropped whole. The
  // cut ends the text there: "rest" does not move up into the free byte.
  EXPECT_EQ(updater::GetField(Build().device), std::string(62, 'n'));

  // The phone's record still holds "SW 1.2"; the context alone empties the field.
  context_.firmwareOnly = true;
  EXPECT_EQ(updater::GetField(Build().softwareversion), "");

  // No language of the table, or none at all: English.
  for (LANGID id : {LANGID(0x0809), LANGID(0)}) {
    context_.languageId = id;
    EXPECT_EQ(updater::GetField(Build().language), "ENGLISH");
  }

  // Written after the fixture was set up and still seen by the next Build, so the settings are
  // read when the block is built. Without this entry the field is "EFS", as the offset test
  // expects.
  folder_.Write("UpdateCfg.ini", "[CLIENT_INFO]\nEXTEND_PARAM=" + std::string(70, 'P') + "\n");
  EXPECT_EQ(updater::GetField(Build().extendParam), std::string(63, 'P'));
}

TEST_F(ClientInfoTest, TheSystemComesFromThePlatform) {
  const struct {
    const char* version;
    const char* text;
    const char* machine;
  } cases[] = {
      // The system's own name and release: no third number read as a
      // service pack.
      {"Linux 6.18.44 x86_64", "Linux-6.18.44", "x86_64"},
      {"Linux 5.15.3-generic x86_64", "Linux-5.15.3-generic", "x86_64"},
      {"Linux 6.1.0-18-amd64 aarch64", "Linux-6.1.0-18-amd64", "aarch64"},
      {"Linux unknown x86_64", "Linux-unknown", "x86_64"},
  };
  for (const auto& c : cases) {
    // Hides the fixture's override for one round. The first word and the release are joined by a
    // hyphen, and the last word becomes the architecture; hyphens within the release stay, as in
    // "6.1.0-18-amd64".
    ScopedEnv version("VELMAR_SYSTEM_VERSION", c.version);
    const auto block = Build();
    EXPECT_EQ(updater::GetField(block.operatingsystem), c.text) << c.version;
    EXPECT_EQ(updater::GetField(block.Architecture), c.machine) << c.version;
  }
  // The context's languageId stays 0x0407 here, so OSLanguage follows the locale and not the
  // program's language. 2052 is 0x0804 in decimal, and 1033, the answer for the "C" locale, is
  // 0x0409.
  ScopedEnv locale("LC_ALL", "zh_CN.UTF-8");
  EXPECT_EQ(updater::GetField(Build().OSLanguage), "2052");
  ScopedEnv c("LC_ALL", "C");
  EXPECT_EQ(updater::GetField(Build().OSLanguage), "1033");
}

TEST_F(ClientInfoTest, ARequestOfTheMainProgramBecomesABlockWithoutGeneration) {
  updater::UpdateSettings request;
  request.device = u"Demo Phone";
  request.softwareVersion = u"SW 1.2";
  request.firmwareVersion = u"FW 3.4";
  request.imeiId = u"356938035643809";
  request.clintGroup = u"GRP";
  const auto command = updater::CommandFromSettings(updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_BY_USER,
                                                    request);
  // Filled with 0x55 so that the empty generation below proves the remapping wrote that field; a
  // request has no value for it.
  updater::_UPDATER_DEVICE_INFO remapped;
  memset(&remapped, 0x55, sizeof remapped);
  // The two records order their fields differently: the IMEI moves from `unsignedid` at 320 to
  // `imei` at 192, so a plain copy of the bytes would not do.
  updater::RemapCommandBlock(&remapped, command.block);
  EXPECT_EQ(updater::GetField(remapped.device), "Demo Phone");
  EXPECT_EQ(updater::GetField(remapped.software), "SW 1.2");
  EXPECT_EQ(updater::GetField(remapped.firmware), "FW 3.4");
  EXPECT_EQ(updater::GetField(remapped.imei), "356938035643809");
  EXPECT_EQ(updater::GetField(remapped.group), "GRP");
  EXPECT_EQ(updater::GetField(remapped.generation), "");

  updater::_UPDATER_CLIENT_INFO block;
  updater::MakeClientInfoBlock(command.block, context_, &block);
  EXPECT_EQ(updater::GetField(block.device), "Demo Phone");
  // "GRP" came through the remapping unchanged, but the block applies the five-character rule and
  // leaves the group empty.
  EXPECT_EQ(updater::GetField(block.clientgroup), "");
  EXPECT_EQ(updater::GetField(block.Generation), "");
  EXPECT_EQ(updater::GetField(block.language), "GERMAN");
}

// xmllint's answer for an XPath expression over the document.
std::string XPath(const std::string& doc, const char* expression) {
  std::string output;
  const int rc = velmar::test::RunProgram({"xmllint", "--xpath", expression, "-"}, output, &doc);
  // The failure text takes the place of the answer, so the caller's comparison fails and prints
  // what xmllint said.
  if (rc != 0) return "xmllint " + std::to_string(rc) + ": " + output;
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

TEST_F(ClientInfoTest, TheDocumentHoldsTheSeventeenTagsInOrder) {
  // Empties the software version, to show that an empty value still gets its tag,
  // `<softwareversion/>`, and the count stays at 17.
  context_.firmwareOnly = true;
  SetField(device_.device, "Ph\xC3\xB6ne & Co <1>");
  CClientInfoXML info;
  info.SetValues(Build());
  const std::string xml = info.GetXml();
  EXPECT_EQ(xml,
            "<clientinfo><whetherauto>0</whetherauto><operatingsystem>Linux-5.15.3-generic</operatingsystem>"
            "<device>Ph\xC3\xB6ne &amp; Co &lt;1&gt;</device><softwareversion/><firmwareversion>FW 3.4</firmwareversion>"
            "<unsignedid>356938035643809</unsignedid><clientgroup>ABCDE</clientgroup><language>GERMAN</language>"
            "<extendParam>EFS</extendParam><auth/><WinInISOVersion/><MacInISOVersion/><LinInISOVersion/>"
            "<OSLanguage>1031</OSLanguage><Architecture>x86_64</Architecture><OSCalSize>" +
                std::string(sizeof(void*) == 8 ? "64bit" : "32bit") +
                "</OSCalSize><Generation>G2</Generation></clientinfo>");
  EXPECT_EQ(XPath(xml, "count(/clientinfo/*)"), "17");
  EXPECT_EQ(XPath(xml, "count(/clientinfo/softwareversion)"), "1");
  // A separate parser gives back the original name, so the escaping loses nothing.
  EXPECT_EQ(XPath(xml, "string(/clientinfo/device)"), "Ph\xC3\xB6ne & Co <1>");

  // A tag the document lacks changes nothing; Reset empties every value.
  info.SetValue(u"nosuchtag", u"x");
  info.SetValue(u"device", u"Other");
  // Puts the value set above into the document before GetXml is asked for it.
  info.BuildXml();
  EXPECT_EQ(XPath(info.GetXml(), "string(/clientinfo/device)"), "Other");
  EXPECT_EQ(XPath(info.GetXml(), "count(//nosuchtag)"), "0");
  info.Reset();
  // Checked first because a document without tags would also count 0 below: Reset has to keep the
  // 17 tags and empty their values.
  ASSERT_EQ(info.Pairs().size(), 17u);
  EXPECT_EQ(XPath(info.GetXml(), "count(/clientinfo/*[string() != ''])"), "0");
}

}  // namespace
