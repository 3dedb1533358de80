// Fixture files of the simulator.
#include <gtest/gtest.h>

#include "tools/phonesim/PhoneModel.h"

using namespace phonesim;

TEST(PhoneModel, ReadsTheShippedFixture) {
  PhoneModel m;
  std::string err;
  ASSERT_TRUE(LoadPhoneModel(VELMAR_SOURCE_DIR "/tools/phonesim/fixtures/diag_t62.phone", m, err)) << err;
  EXPECT_EQ(m.model, "WCDMA_T62_V100");
  EXPECT_EQ(m.commandSet, 1);
  EXPECT_EQ(m.imsi, "001010123456789");
  EXPECT_EQ(m.sim1, "READY");
  EXPECT_EQ(m.sim2, "ABSENT");
  std::string imei(m.nvItems.at(550).begin(), m.nvItems.at(550).end());
  EXPECT_EQ(imei, "356938035643809");
  EXPECT_EQ(m.nvItems.at(71), (std::vector<uint8_t>{0x01, 0x00, 0x0a, 0xff}));
}

TEST(PhoneModel, KeepsRepeatedSectionsInOrder) {
  PhoneModel m;
  std::string err;
  ASSERT_TRUE(ParsePhoneModel("[phone]\nmodel = X  # trailing note\n[message]\nbody = one\n[message]\nbody = two\n", m, err))
      << err;
  EXPECT_EQ(m.model, "X");
  ASSERT_EQ(m.sections.size(), 3u);
  EXPECT_EQ(*m.sections[1].Find("body"), "one");
  EXPECT_EQ(*m.sections[2].Find("body"), "two");
}

TEST(PhoneModel, MalformedLinesNameTheirLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  const std::string twelfth = std::string("[phone]\n") + std::string(10, '\n') + "colour = red\n";
  for (const Case& c : {Case{"model = X\n", "line 1: "}, Case{"[phone]\nno equals sign\n", "line 2: "},
                        Case{"[phone\n", "line 1: "}, Case{"[phone]\ncommand_set = 3\n", "line 2: "},
                        Case{"[phone]\nmodel = X\n# note\ncolour = red\n", "line 4: "},
                        Case{"[nv]\n550 = hex:zz\n", "line 2: "}, Case{"[nv]\nitem = text:a\n", "line 2: "},
                        Case{twelfth.c_str(), "line 12: "}}) {
    PhoneModel m;
    std::string err;
    EXPECT_FALSE(ParsePhoneModel(c.text, m, err)) << c.text;
    // The message begins with its line, so "line 1" never passes for "line 12".
    EXPECT_EQ(err.rfind(c.line, 0), 0u) << c.text << " -> " << err;
  }
  PhoneModel m;
  std::string err;
  EXPECT_FALSE(LoadPhoneModel("/no/such/fixture.phone", m, err));
}
