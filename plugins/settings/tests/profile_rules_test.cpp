// The dial-up profile window's rules without a window: the section chosen
// by the SIM cards, the rate codes, the addresses, the edit limit, the APN
// table read in document order, and the profile file kept owner-only.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/utf.h"
#include "plugins/settings/ProfileApnTable.h"
#include "plugins/settings/ProfileRules.h"
#include "plugins/settings/tests/ProfileFixture.h"

using namespace profile;
using profile::test::ProfileFolder;

namespace {

std::string U8(const CString& s) { return velmar::Utf16ToUtf8(s.str()); }
std::string U8(const WCHAR* s) { return velmar::Utf16ToUtf8(s); }

}  // namespace

// Without two SIMs the radio flags make no difference: the default section is named in each such
// row. With two SIMs the first one wins when both are on, and with neither on the result is an
// empty name, not the default section, so a caller has to be ready for having no section.
TEST(ProfileRules, TheSectionFollowsTheSimCardsAndTheRadios) {
  const struct {
    bool twoSims, sim1, sim2;
    const char* section;
  } rows[] = {
      {false, false, false, "STR_NETWORK_CFG_DEFAULT"}, {false, true, false, "STR_NETWORK_CFG_DEFAULT"},
      {false, false, true, "STR_NETWORK_CFG_DEFAULT"},  {true, true, false, "USIM_CARD1"},
      {true, false, true, "USIM_CARD2"},                {true, true, true, "USIM_CARD1"},
      {true, false, false, ""},
  };
  for (const auto& r : rows)
    EXPECT_EQ(U8(ProfileSection(r.twoSims, r.sim1, r.sim2)), r.section) << r.twoSims << r.sim1 << r.sim2;
}

// Walks the full grid of both lists and checks the mapping in both directions: a pair gives a
// code, and that code gives the same pair back. A pair with a slower downlink has a negative code
// and no rates to look up.
TEST(ProfileRules, EveryPairOfTheListsHasItsCodeUnlessTheDownlinkIsSlower) {
  int codes = 0;
  for (const char16_t* up : kUplinkRates) {
    for (const char16_t* down : kDownlinkRates) {
      const int code = QosCodeOf(up, down);
      // Compared as numbers, because as texts "2048" would sort before "384".
      const bool slower = std::stoi(velmar::Utf16ToUtf8(down)) < std::stoi(velmar::Utf16ToUtf8(up));
      EXPECT_EQ(code < 0, slower) << U8(up) << "/" << U8(down);
      if (code < 0) continue;
      ++codes;
      // An assertion that ends the test, since the next two lines dereference the result.
      ASSERT_NE(RatesOfQosCode(code), nullptr);
      EXPECT_EQ(CString(RatesOfQosCode(code)->uplink), CString(up));
      EXPECT_EQ(CString(RatesOfQosCode(code)->downlink), CString(down));
    }
  }
  // Each code led back to its own pair above, so no two pairs share one and this counts distinct
  // codes. A rate added to either list changes the number.
  EXPECT_EQ(codes, 9);
  EXPECT_EQ(QosCodeOf(u"128", u"2048"), 6);
  EXPECT_EQ(QosCodeOf(u"384", u"128"), -1);
  // Exact texts only.
  EXPECT_EQ(QosCodeOf(u"128 ", u"384"), -1);
  for (int code : {-1, 9, 12}) EXPECT_EQ(RatesOfQosCode(code), nullptr) << code;
}

TEST(ProfileRules, StoredAddressesAreReadAsTheSocketsReadThem) {
  const struct {
    const char16_t* text;
    const char* shown;
  } rows[] = {
      {u"10.1.2.3", "10.1.2.3"},      {u"192.168.0.254", "192.168.0.254"}, {u"10.1", "10.0.0.1"},
      {u"0x7f.1", "127.0.0.1"},       {u"300.1.1.1", "255.255.255.255"},    {u"dns.example", "255.255.255.255"},
      {u"0.0.0.0", "0.0.0.0"},
  };
  for (const auto& r : rows) EXPECT_EQ(U8(FormatAddress(ParseStoredAddress(r.text))), r.shown) << U8(r.text);
  // The number holds the first part in its highest byte, whatever the byte order of the machine:
  // 0x0A is the 10, the lowest byte the 1.
  EXPECT_EQ(U8(FormatAddress(0x0A000001)), "10.0.0.1");
}

TEST(ProfileRules, EditsKeepSixtyFourCharactersAndNeverHalfACharacter) {
  const CString sixtyFour(u'a', 64);
  EXPECT_EQ(CutToEditLimit(sixtyFour), sixtyFour);
  EXPECT_EQ(CutToEditLimit(sixtyFour + u"b"), sixtyFour);
  // A character outside the basic plane that would straddle the limit goes
  // whole.
  const CString straddling = CString(u'a', 63) + u"\U0001F600";
  // The character takes two UTF-16 units, so the text has 65. A plain cut at 64 would keep the
  // first half of the pair, so the result is one unit shorter than the limit.
  EXPECT_EQ(CutToEditLimit(straddling), CString(u'a', 63));
  EXPECT_EQ(CutToEditLimit(u""), CString());
}

// Leading blanks are skipped and reading stops at the first character that is no digit, so "
// 262-01" gives 262. A leading zero does not mean octal, no digits at all give 0, and a number too
// large for an int stops at 2147483647.
TEST(ProfileRules, OperatorCodesAreReadAsNumbers) {
  const struct {
    const char16_t* text;
    int value;
  } rows[] = {{u"46000", 46000}, {u"046000", 46000}, {u"00101", 101},       {u" 262-01", 262},
              {u"abc", 0},       {u"", 0},           {u"99999999999", 2147483647}, {u"-5", -5}};
  for (const auto& r : rows) EXPECT_EQ(LeadingDecimal(r.text), r.value) << U8(r.text);
}

namespace {

// What one search returned. The buffers start zeroed, so a value the search never wrote reads as
// an empty text in the expectations.
struct Found {
  int rc = 0;
  bool matched = false;
  _TYPE_CFG_NETWORK record{};
  WCHAR apns[kAlternativesSize] = {};
  WCHAR names[kAlternativesSize] = {};
};

Found Find(const ProfileFolder& folder, int code) {
  Found f;
  f.rc = FindApnProfile(folder.File("ApnCfg.xml"), code, &f.record, f.apns, f.names, &f.matched);
  return f;
}

}  // namespace

// Codes are compared as numbers, so an entry '046000' is found by 46000. The alternatives come
// back as one text with a semicolon after each value, as in "a1;", and the main APN and profile
// name are not repeated in it.
TEST(ProfileApnTable, EntriesAreTakenInDocumentOrderAndValuesInTheirOrder) {
  ProfileFolder folder;
  const struct {
    const char* name;
    const char* entries;
    int code;
    bool matched;
    const char* apn;
    const char* apns;
    const char* profile;
    const char* names;
    const char* number;
    const char* user;
    const char* password;
    const char* auth;
  } rows[] = {
      {"the first of two equal codes",
       "<IMSI CCMNC='26201'><APN>first</APN></IMSI><IMSI CCMNC='26201'><APN>second</APN></IMSI>", 26201, true,
       "first", "", "", "", "", "", "", ""},
      {"a leading zero", "<IMSI CCMNC='046000'><APN>cmnet</APN><DialNum>*99#</DialNum></IMSI>", 46000, true, "cmnet",
       "", "", "", "*99#", "", "", ""},
      {"a run of alternatives ends at the first missing",
       "<IMSI CCMNC='1'><APN>a</APN><APN1>a1</APN1><APN3>a3</APN3><Profilename>P</Profilename>"
       "<Profilename1>p1</Profilename1><Profilename2>p2</Profilename2><Profilename3>p3</Profilename3></IMSI>",
       1, true, "a", "a1;", "P", "p1;p2;p3;", "", "", "", ""},
      {"every value",
       "<IMSI CCMNC='00101'><APN>internet</APN><APN1>i1</APN1><APN2>i2</APN2><APN3>i3</APN3>"
       "<Profilename>Demo</Profilename><DialNum>*99***1#</DialNum><UserName>guest</UserName>"
       "<UserPass>s3cret</UserPass><Authentication>PAP</Authentication></IMSI>",
       101, true, "internet", "i1;i2;i3;", "Demo", "", "*99***1#", "guest", "s3cret", "PAP"},
      // Each search goes on after the element found last: a value before
      // the APN is not seen once the APN has been found.
      {"values out of order", "<IMSI CCMNC='7'><DialNum>*98#</DialNum><APN>late</APN><UserName>u</UserName></IMSI>", 7,
       true, "late", "", "", "", "", "u", "", ""},
      {"no entry", "<IMSI CCMNC='26202'><APN>other</APN></IMSI>", 26201, false, "", "", "", "", "", "", "", ""},
      {"a code that is no number is 0", "<IMSI CCMNC='none'><APN>zero</APN></IMSI>", 0, true, "zero", "", "", "", "", "",
       "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    folder.ApnTable(std::string("<?xml version='1.0'?><ApnCfg>") + r.entries + "</ApnCfg>");
    const Found f = Find(folder, r.code);
    // A table without the operator is still a success: rc tells only whether the table could be
    // read, and matched tells whether an entry was found.
    EXPECT_EQ(f.rc, 0);
    EXPECT_EQ(f.matched, r.matched);
    EXPECT_EQ(U8(f.record.APN), r.apn);
    EXPECT_EQ(U8(f.apns), r.apns);
    EXPECT_EQ(U8(f.record.CfgName), r.profile);
    EXPECT_EQ(U8(f.names), r.names);
    EXPECT_EQ(U8(f.record.Number), r.number);
    EXPECT_EQ(U8(f.record.UserName), r.user);
    EXPECT_EQ(U8(f.record.PassWord), r.password);
    EXPECT_EQ(U8(f.record.AuthType), r.auth);
  }
}

TEST(ProfileApnTable, AMissingOrBrokenTableFillsNothing) {
  ProfileFolder folder;
  // No table has been put in the folder yet, so this search meets the missing file.
  Found f = Find(folder, 101);
  EXPECT_EQ(f.rc, kApnTableNotLoaded);
  EXPECT_FALSE(f.matched);
  // The entry and the root are never closed. The APN before the break is complete and its code
  // matches, yet it must not be taken from a document that does not parse.
  folder.ApnTable("<ApnCfg><IMSI CCMNC='00101'><APN>x</APN>");
  f = Find(folder, 101);
  EXPECT_EQ(f.rc, kApnTableNotLoaded);
  EXPECT_EQ(U8(f.record.APN), "");
}

TEST(ProfileApnTable, LongValuesAreCutAtCharactersAndListsAtWholeValues) {
  ProfileFolder folder;
  const std::string hundred(100, 'x');
  // 102 characters, then a character outside the basic plane that does not
  // fit whole into the 103 the field holds.
  const std::string apn = std::string(102, 'a') + "\xF0\x9F\x98\x80" + "tail";
  folder.ApnTable("<ApnCfg><IMSI CCMNC='1'><APN>" + apn + "</APN><APN1>" + hundred + "</APN1><APN2>" + hundred +
                  "</APN2><APN3>" + hundred + "</APN3><Authentication>CHAPX</Authentication></IMSI></ApnCfg>");
  const Found f = Find(folder, 1);
  EXPECT_EQ(U8(f.record.APN), std::string(102, 'a'));
  // Each value takes 101 characters with its semicolon. Two make 202, and the third is left out
  // whole instead of being cut to fit.
  EXPECT_EQ(U8(f.apns), hundred + ";" + hundred + ";");
  EXPECT_EQ(U8(f.record.AuthType), "CHAP");
  // The semicolon after the last value does not make an empty third piece.
  EXPECT_EQ(ListPieces(f.apns).size(), 2u);
}

TEST(ProfileFile, WritingKeepsTheFileToItsOwnerAndStopsAtTheFirstFailure) {
  ProfileFolder folder;
  const CCommonConfig file(kProfileFile);
  StoredValues v;
  v.userName = u"user";
  v.password = u"Pa55;w0rd";
  v.number = u"*99#";
  v.apn = u"internet";
  v.qosCode = 5;
  v.address = 0x0A010203;
  v.mainDns = 0x08080808;
  // A file that did not exist, and one that others could read before.
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed);
    if (existed) {
      folder.Profile("[USIM_CARD2]\nAPN=old\n");
      // Set after the file is written, so the 0600 expected below can only come from the store
      // tightening the mode.
      std::filesystem::permissions(folder.File("NetWorkConfig.ini"), std::filesystem::perms(0644));
    }
    ASSERT_TRUE(WriteProfileValues(file, kSim1Section, v));
    EXPECT_EQ(folder.ProfileMode(), 0600);
    const ProfileValues back = ReadProfileValues(file, kSim1Section);
    // The semicolon must survive the round trip: taken as the start of a comment it would cut the
    // password to "Pa55".
    EXPECT_EQ(U8(back.password), "Pa55;w0rd");
    EXPECT_EQ(back.qosCode, 5);
    EXPECT_FALSE(back.networkQos);
    EXPECT_EQ(U8(back.assignedIp), "10.1.2.3");
    EXPECT_EQ(U8(back.mainDns), "8.8.8.8");
    EXPECT_EQ(U8(back.standbyDns), "0.0.0.0");
  }
  // The second pass began with a file holding only this section, so writing SIM 1's values must
  // leave the other sections in place.
  EXPECT_EQ(folder.Key(u"USIM_CARD2", u"APN"), "old");
  // A profile file that cannot be replaced: nothing is reported as stored.
  std::filesystem::remove(folder.File("NetWorkConfig.ini"));
  // A directory under the file's name makes the write fail without relying on permissions, which
  // would not stop a privileged user.
  std::filesystem::create_directory(folder.File("NetWorkConfig.ini"));
  EXPECT_FALSE(WriteProfileValues(file, kSim1Section, v));
}

// Fixed DNS servers need a server: with both fields blank (0.0.0.0 as the
// controls give them) nothing is written; one server is enough.
TEST(ProfileFile, AFixedDnsWithoutAServerIsNeverWritten) {
  ProfileFolder folder;
  folder.Profile("[USIM_CARD1]\nAPN=kept\nAutoGetDNS=1\n");
  const CCommonConfig file(kProfileFile);
  StoredValues v;
  v.apn = u"typed";
  v.qosCode = kQosNetworkDefault;
  v.networkAddress = true;
  v.networkDns = false;
  const std::string before = folder.ProfileText();
  EXPECT_TRUE(FixedDnsWithoutServer(v));
  // The whole record is refused, not just its DNS part: the typed APN must not reach the file
  // either. Both ways of storing are tried, and the text is then compared with the one read before
  // them.
  EXPECT_FALSE(WriteProfileValues(file, kSim1Section, v));
  EXPECT_FALSE(StoreUserProfile(file, kSim1Section, v));
  EXPECT_EQ(folder.ProfileText(), before);
  v.standbyDns = 0x08080404;
  EXPECT_FALSE(FixedDnsWithoutServer(v));
  ASSERT_TRUE(WriteProfileValues(file, kSim1Section, v));
  EXPECT_EQ(folder.Key(u"USIM_CARD1", u"AutoGetDNS"), "0");
  EXPECT_EQ(folder.Key(u"USIM_CARD1", u"MainDNS"), "0.0.0.0");
  EXPECT_EQ(folder.Key(u"USIM_CARD1", u"StandbyDNS"), "8.8.4.4");
  // With the servers left to the network, two blank fields are no longer a reason to refuse.
  v.networkDns = true;
  v.standbyDns = 0;
  EXPECT_FALSE(FixedDnsWithoutServer(v));
}
