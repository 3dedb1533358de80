// Fixture files of the simulator.
#include <algorithm>
#include <gtest/gtest.h>

#include "tools/testsupport/TestSupport.h"
#include "device/protocol/RecordWire.h"
#include "tools/phonesim/PhoneModel.h"

using namespace phonesim;

// Parses fixture text into a PhoneModel and checks what comes out, first from fixture files under
// the source tree, then from short texts written in the tests. Where the parsed record data is
// meant to be used, a RecordStore is built from the model's recordStore and asked in turn, so the
// path from text to reply is covered as well. Parses that must succeed are asserted, so a failure
// prints err and ends the test before a half-filled model is read. Parses that must fail are
// checked for the line number at the start of the message.
TEST(PhoneModel, ReadsTheShippedFixture) {
  PhoneModel m;
  std::string err;
  ASSERT_TRUE(LoadPhoneModel(velmar::test::SourceDir().string() + "/tools/phonesim/fixtures/diag_t62.phone", m, err)) << err;
  EXPECT_EQ(m.model, "WCDMA_T62_V100");
  EXPECT_EQ(m.commandSet, 1);
  EXPECT_EQ(m.imsi, "001010123456789");
  EXPECT_EQ(m.sim1, "READY");
  EXPECT_EQ(m.sim2, "ABSENT");
  // Items are kept as raw bytes, so the digits are put into a string to compare them. at() throws
  // for an item the fixture lacks, which fails the test instead of adding an empty item.
  std::string imei(m.nvItems.at(550).begin(), m.nvItems.at(550).end());
  EXPECT_EQ(imei, "356938035643809");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(m.nvItems.at(71), (std::vector<uint8_t>{0x01, 0x00, 0x0a, 0xff}));
}

// The message store of the Android fixture: boxes and messages in the order
// of the file, with their fields.
TEST(PhoneModel, ReadsTheMessageStore) {
  PhoneModel m;
  std::string err;
  ASSERT_TRUE(LoadPhoneModel(velmar::test::SourceDir().string() + "/tools/phonesim/fixtures/android.phone", m, err)) << err;
  const MessageFixture& store = m.messageStore;
  EXPECT_EQ(store.chunkBytes, 3600u);
  // The count is asserted, not just expected, because the lines below index into the boxes. The
  // messages get the same guard.
  ASSERT_EQ(store.boxes.size(), 2u);
  EXPECT_EQ(store.boxes[1].memory, 6u);
  EXPECT_EQ(store.boxes[1].id, 16u);
  EXPECT_EQ(store.boxes[1].name, u"Outbox");
  EXPECT_EQ(store.boxes[1].statuses, 0x0C);
  EXPECT_EQ(store.boxes[1].boxType, 2u);
  ASSERT_EQ(store.messages.size(), 6u);
  const SimMessage& mms = store.messages[2];
  EXPECT_EQ(mms.kind, 0u);
  EXPECT_EQ(mms.subject, "Holiday pictures");
  // The message body is the whole file, byte for byte, so the picture message can be changed
  // without touching this test.
  EXPECT_EQ(mms.data, velmar::test::ReadFile(velmar::test::SourceDir() / "tools/phonesim/fixtures/holiday.mms"));
  // The six numbers are copied into a vector so that they compare by value and a mismatch prints
  // them all.
  EXPECT_EQ((std::vector<uint16_t>(mms.time, mms.time + 6)), (std::vector<uint16_t>{2012, 3, 6, 9, 30, 0}));
  EXPECT_EQ(store.messages[3].memory, 5u);
  EXPECT_EQ(store.messages[3].address, "10086");
  EXPECT_EQ(store.messages[3].data, "Your balance is 12.50.");
  EXPECT_EQ(store.messages[5].address, "ab'c--");
}

// The record stores of the Android fixture: entries built from their fields,
// capacities and each memory's field sizes.
TEST(PhoneModel, ReadsTheRecordStores) {
  PhoneModel m;
  std::string err;
  ASSERT_TRUE(LoadPhoneModel(velmar::test::SourceDir().string() + "/tools/phonesim/fixtures/android.phone", m, err)) << err;
  const RecordFixture& f = m.recordStore;
  EXPECT_EQ((f.capacities.at({1, 5})), 250u);
  // The records of the other kinds, the call log's long list, three more
  // calendar entries and the e-mail export's account and mails.
  ASSERT_EQ(f.records.size(), 821u);
  // 802 of the 821 records are calls, which leaves 19 of other kinds. A call added to the fixture
  // raises both numbers.
  EXPECT_EQ(std::count_if(f.records.begin(), f.records.end(),
                          [](const SimRecord& r) { return r.kind == recwire::kCallLog; }),
            802);
  // The expected card comes from the same ContactCard helper given the fields, so this checks that
  // the fields arrive whole, not how a card is laid out.
  EXPECT_EQ(f.records[0].data, ContactCard("Lin;Wei", {"+8613800138000"}, {"wei.lin@example.com"}));
  EXPECT_EQ(f.records[2].memory, 5u);
  // Card lines of a fuller contact go into its card as they stand.
  EXPECT_NE(f.records[3].data.find("\r\nTEL;WORK:+81355501234\r\nTEL;HOME:+81355505678\r\n"), std::string::npos);
  // The line breaks at both ends make this match a complete card line, not a part of a longer one.
  EXPECT_NE(f.records[3].data.find("\r\nADR;HOME:;;1-2-3 Dogenzaka;Tokyo;;150-0043;Japan\r\n"), std::string::npos);
  EXPECT_EQ(f.records[4].memory, 5u);
  EXPECT_NE(f.records[6].data.find("SUMMARY:Dentist\r\n"), std::string::npos);
  EXPECT_EQ(f.records[10].id, 1u);
  const SimFieldSizes& sim = f.fieldSizes.at(5);
  EXPECT_EQ(sim.contacts, 250u);
  EXPECT_EQ(sim.masks[0], 0x05);
  EXPECT_EQ(sim.lengths[0], 14u);
  EXPECT_EQ(f.fieldSizes.at(6).lengths[13], 300u);
  RecordStore store(f);
  // Of the 821 records only three answer to this pair of arguments, and the second of them has id
  // 2.
  EXPECT_EQ(store.Records(1, 6).size(), 3u);
  EXPECT_EQ(store.Records(1, 6)[1].id, 2u);
}

// A phone always tells its field sizes: without [field_sizes] it answers
// those of its device type for its memory and each SIM it holds (a type-1
// phone's SIM keeps 50 messages, not 0), an empty slot answers status 1,
// and a section the fixture names still decides.
TEST(PhoneModel, FieldSizesOfItsTypeWithoutASection) {
  // Sends a field size request for one memory and returns the raw reply. The memory goes into a
  // single byte, enough for the small numbers used here. When there is no reply the check fails,
  // and a zero-filled one of the right size is returned so that the reads that follow stay in
  // bounds.
  auto ask = [](RecordStore& store, uint32_t memory) {
    std::vector<uint8_t> req(recwire::sizesreq::kSize, 0);
    req[recwire::sizesreq::kMemory] = static_cast<uint8_t>(memory);
    auto reply = store.Handle(recwire::kCmdFieldSizes, req);
    EXPECT_TRUE(reply && reply->size() == recwire::sizesrsp::kSize);
    return reply.value_or(std::vector<uint8_t>(recwire::sizesrsp::kSize, 0));
  };
  // Reads four bytes, lowest first: e8 03 00 00 gives 0xe8 + 0x03 * 256 = 1000. The top byte is
  // cast before the shift, since as a plain int a value of 0x80 or more would run into the sign
  // bit.
  auto u32 = [](const std::vector<uint8_t>& p, size_t at) {
    return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
  };
  using namespace recwire;
  // One question and the reply it must get. A status of 1 goes with zero counts and a zero mask.
  // In the last case the section gives messages and name but no contacts, and contacts comes back
  // as 0, not 250: a section replaces the type's sizes as a whole and is not filled up from them.
  struct Case {
    const char* fixture;
    uint32_t memory;
    uint16_t status;
    uint32_t contacts, messages;
    uint8_t nameMask;
  } cases[] = {
      {"[phone]\nmodel = WCDMA_T62_V100\nsim2 = ABSENT\n", kMemorySim, 0, 250, 50, 0x05},
      {"[phone]\nmodel = WCDMA_T62_V100\nsim2 = ABSENT\n", kMemoryPhone, 0, 1000, 1000, 0x05},
      {"[phone]\nmodel = WCDMA_T62_V100\nsim2 = ABSENT\n", kMemorySim2, 1, 0, 0, 0},
      {"[phone]\nmodel = WCDMA_T62_V100\nsim2 = READY\n", kMemorySim2, 0, 250, 50, 0x05},
      {"[phone]\nmodel = WCDMA_T62_V100\nsim1 = ABSENT\n", kMemorySim, 1, 0, 0, 0},
      {"[properties]\ngsm.sim.state = READY\n", kMemoryPhone, 0, 5000, 5000, 0x08},
      {"[properties]\ngsm.sim.state = READY\n", kMemorySim, 0, 250, 50, 0x05},
      {"[properties]\ngsm.sim.state = READY\n", kMemorySim2, 1, 0, 0, 0},
      {"[phone]\nmodel = X\n[field_sizes]\nmemory = sim\nmessages = 20\nname = 0x01/10\n", kMemorySim, 0, 0, 20,
       0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " memory " + std::to_string(c.memory));
    PhoneModel m;
    std::string err;
    ASSERT_TRUE(ParsePhoneModel(c.fixture, m, err)) << err;
    RecordStore store(m.recordStore);
    std::vector<uint8_t> reply = ask(store, c.memory);
    EXPECT_EQ(reply[sizesrsp::kStatus], c.status);
    EXPECT_EQ(u32(reply, sizesrsp::kContacts), c.contacts);
    EXPECT_EQ(u32(reply, sizesrsp::kMessages), c.messages);
    EXPECT_EQ(reply[sizesrsp::kKinds], c.nameMask);
    store.Clear();  // emptying the phone's stores leaves what it is
    EXPECT_EQ(ask(store, c.memory)[sizesrsp::kStatus], c.status);
  }
}

// Sections with the same name must not be merged, nor the later one win. The three headers give
// three sections, with [phone] at index 0 and the two [call] sections at 1 and 2. The model line
// also shows that a note after a value is cut off together with the blanks before it.
TEST(PhoneModel, KeepsRepeatedSectionsInOrder) {
  PhoneModel m;
  std::string err;
  ASSERT_TRUE(ParsePhoneModel("[phone]\nmodel = X  # trailing note\n[call]\nbody = one\n[call]\nbody = two\n", m, err))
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
                        Case{"[message]\nindex = 1\nmemory = moon\n", "line 3: "},
                        Case{"[message]\ntime = yesterday\n", "line 2: "}, Case{"[messages]\nchunk = 0\n", "line 2: "},
                        Case{"[box]\ntypes = 0x100\n", "line 2: "},
                        Case{"[record]\nkind = notes\n", "line 2: "}, Case{"[record]\nname = x\n", "line 1: "},
                        Case{"[record]\nkind = calllog\ntime = noon\n", "line 1: "},
                        Case{"[record]\nkind = calendar\nallday = yes\n", "line 1: "},
                        Case{"[record]\nkind = calendar\nalarm = soon\n", "line 1: "},
                        Case{"[record]\nkind = calendar\nalarm = 1\nalarm = 5\nalarm = 10\nalarm = 15\nalarm = 20\nalarm = 25\n",
                             "line 1: "},
                        Case{"[record_store]\nkind = contacts\ncapacity = -1\n", "line 3: "},
                        Case{"[field_sizes]\nmemory = sim\nname = 14\n", "line 3: "},
                        Case{"[field_sizes]\nname = 1/14\n", "line 1: "}, Case{"[records]\nbatch = x\n", "line 2: "},
                        Case{twelfth.c_str(), "line 12: "}}) {
    PhoneModel m;
    std::string err;
    EXPECT_FALSE(ParsePhoneModel(c.text, m, err)) << c.text;
    // The message begins with its line, so "line 1" never passes for "line 12".
    EXPECT_EQ(err.rfind(c.line, 0), 0u) << c.text << " -> " << err;
  }
  PhoneModel m;
  std::string err;
  // A file that cannot be opened is reported by the return value, like a malformed one.
  EXPECT_FALSE(LoadPhoneModel("/no/such/fixture.phone", m, err));
}
