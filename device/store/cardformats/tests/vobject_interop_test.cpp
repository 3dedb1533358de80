// Our vCard files as an outside reader (python3-vobject) sees them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/testsupport/TestSupport.h"
#include "device/types/CardFormats.h"
#include "device/store/cardformats/tests/card_test_util.h"

namespace {

// Also the address: each part where the vCard standard puts it, a ";" inside
// a part kept there.
TEST(VcardVobject, OutsideReaderGetsNamesNumbersAddressAndMultiLineNote) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  cardtest::Contact c(MEC_LOCATION_PC, {{1, 0x20, "M\xC3\xBCller;J\xC3\xBCrgen;;;"},
                                        {2, 0x2, "+49 170 1234567"},
                                        {2, 0x4, "030 123"},
                                        {2, 0x1, "030 456"},
                                        {8, 0, "first line\r\nsecond = line\r\n\xC3\xA4 " + std::string(120, 'x') + " "},
                                        {7, 0, "Acme\\\\; Inc;Research"},
                                        {6, 0x1, "Germany;Bavaria;Munich;Flat 2\\; Main St 1;PO 7;80331;c/o Lee"}});
  cardtest::TempDir dir;
  std::string card = dir.File("card.vcf");
  ASSERT_EQ(EncodeContactToVcardFile(&c.entry, card.c_str()), 0);
  std::string json;
  int status = velmar::test::RunProgram(
      {"/usr/bin/python3", (velmar::test::SourceDir() / "device/store/cardformats/tests/vobject_read.py").string(), card},
      json);
  ASSERT_EQ(status, 0) << json;
  // vobject reads the organisation's "\\;" as an escaped backslash followed by
  // a separator, so it sees three parts ("Acme\", " Inc", "Research") where
  // our reader sees the name "Acme; Inc" and the unit "Research".
  EXPECT_EQ(json,
            "{\"adr\": [{\"box\": \"PO 7\", \"city\": \"Munich\", \"code\": \"80331\", \"country\": \"Germany\", "
            "\"extended\": \"c/o Lee\", \"region\": \"Bavaria\", \"street\": \"Flat 2; Main St 1\"}], "
            "\"family\": \"M\\u00fcller\", \"given\": \"J\\u00fcrgen\", "
            "\"note\": \"first line\\r\\nsecond = line\\r\\n\\u00e4 " +
                std::string(120, 'x') +
                " \", \"org\": [\"Acme\\\\\", \" Inc\", \"Research\"], "
                "\"tel\": [[\"+49 170 1234567\", [\"CELL\"]], [\"030 123\", [\"WORK\"]], [\"030 456\", [\"HOME\"]]]}\n");
}

}  // namespace
