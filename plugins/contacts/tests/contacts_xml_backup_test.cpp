// The XML backup and restore of the contacts window: the file one contact
// with every kind of field gives, what an ITEM restores to, the restore's
// question, progress, counts and stops against the simulated phone, the
// refusal of a file that names no side, and a large PC store through a file
// and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device/protocol/RecordWire.h"
#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/ctl_testing.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/XmlBackup.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace contacts;
using namespace contacts::test;
namespace vt = velmar::testing;

namespace {

// The window with its notice boxes recorded and answered.
class XmlWindow : public CContactsPaneDlg {
 public:
  std::vector<std::string> told;
  int answer = 1;         // the restore's question
  int cancelAtPoll = 0;   // the progress box reads as cancelled at this poll (from 1)
  int polls = 0;
  int Notice(const CString& text, int style, int operation, int total) override {
    if (style == 8) told.push_back("progress " + std::to_string(operation) + "/" + std::to_string(total));
    else if (style == 2) told.push_back("ask " + Utf8(text));
    else told.push_back("tell " + Utf8(text));
    return style == 8 ? 0 : style == 2 ? answer : 1;
  }
  void ProgressStep(int step) override { told.push_back("step " + std::to_string(step)); }
  void ProgressClose() override { told.push_back("close"); }
  int ProgressCancelled() override { return ++polls == cancelAtPoll ? 1 : 0; }
  void Reset(int answerWith = 1, int cancelAt = 0) {
    told.clear();
    answer = answerWith;
    cancelAtPoll = cancelAt;
    polls = 0;
  }
};

// Field nodes made by hand, with the names the card formats give them (a
// test's own constants: the field id is found by the name's text).
TC_PBK_FIELD* Plain(const char* name, const char* text) { return xmlbackup::NewTextNode(name, text); }
TC_PBK_FIELD* Composite(const char* name, std::vector<TC_PBK_FIELD*> parts) {
  TC_PBK_FIELD* node = xmlbackup::NewTextNode(name, "");
  std::free(node->pValue->pData);
  node->pValue->pData = nullptr;
  node->pValue->nLength = 16;
  node->bComposite = 1;
  TC_PBK_FIELD** tail = reinterpret_cast<TC_PBK_FIELD**>(&node->pValue->pData);
  for (TC_PBK_FIELD* part : parts) {
    *tail = part;
    tail = &part->pNext;
  }
  return node;
}

// A contact holding `nodes` in this order, as the window caches it.
ContactRef Contact(int location, uint32_t id, std::vector<TC_PBK_FIELD*> nodes, int mode = 0) {
  TC_PBK_ENTRY entry{static_cast<_MEC_LOCATION>(location), nullptr, id, mode};
  TC_PBK_FIELD** tail = &entry.pFieldList;
  for (TC_PBK_FIELD* node : nodes) {
    *tail = node;
    tail = &node->pNext;
  }
  auto contact = std::make_shared<const StoredContact>(StoredFromEntry(entry));
  cards::CardLibrary::Get().FreeFields(entry.pFieldList);
  return contact;
}

// "NAME=text" per field, the plain text of a plain node and the display
// text of a composite one, sorted: two contacts with the same fields give
// the same list whatever their order.
std::vector<std::string> FieldsOf(const StoredContact& contact) {
  std::vector<std::string> fields;
  for (const ContactField& f : contact.fields) {
    const TC_PBK_FIELD* node = f.node.get();
    const std::string text = node && !node->bComposite ? static_cast<const char*>(node->pValue->pData)
                                                       : velmar::Utf16ToUtf8(f.text);
    fields.push_back(f.name + "=" + text);
  }
  std::sort(fields.begin(), fields.end());
  return fields;
}

// The contact one ITEM restores to.
StoredContact Restored(const std::string& itemXml) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(itemXml.c_str())) << itemXml;
  TC_PBK_ENTRY entry{};
  xmlbackup::ReadItem(document.document_element(), entry);
  StoredContact contact = StoredFromEntry(entry);
  cards::CardLibrary::Get().FreeFields(entry.pFieldList);
  return contact;
}

bool ReadByXmllint(const std::filesystem::path& file) {
  return std::system(("xmllint --noout '" + file.string() + "' 2>/dev/null").c_str()) == 0;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A backup of `count` contacts "Row;<i>" with a mobile number, backed up
// from `location` ("1" the phone).
void WriteRows(const std::filesystem::path& file, int count, const char* location = "1") {
  std::ofstream out(file, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\n";
  for (int i = 1; i <= count; ++i)
    out << "<ITEM><eLocation>" << location << "</eLocation><uIndex>" << i << "</uIndex><szName>Row;" << i
        << ";;;</szName><TEL:CELL>+4917000" << i << "</TEL:CELL></ITEM>\n";
  out << "</root>\n";
}

}  // namespace

class XmlBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
  }
  ProgramWithSkin program_;
};

// One contact with a field of every kind the backup writes, and beside it
// the fields it writes nothing for, a reserved contact and a second-SIM one.
TEST_F(XmlBackupTest, TheFileOfOneContactWithEveryKindOfField) {
  std::vector<TC_PBK_FIELD*> nodes = {
      Composite("N", {Plain("FAMILYNAME", "Doe"), Plain("GIVENNAME", "John"), Plain("MIDDLENAME", "Q")}),
      Plain("BDAY", "19800102"),
      Plain("TEL", "100"),
      Plain("TEL;CELL", "101"),
  };
  for (const char* tel : {"TEL;WORK", "TEL;HOME", "TEL;VOICE", "TEL;VIDEO", "TEL;FAX", "TEL;PREF", "TEL;PAGER",
                          "TEL;CELL;WORK", "TEL;CELL;HOME", "TEL;FAX;WORK", "TEL;FAX;HOME", "TEL;VIDEO;WORK",
                          "TEL;VIDEO;HOME", "TEL;VIDEO;CELL"})
    nodes.push_back(Plain(tel, tel + 4));
  nodes.push_back(Composite("ADR;HOME", {Plain("COUNTRY", "DE"), Plain("PROVINCE", "BY"), Plain("CITY", "München"),
                                         Plain("STREET", "Hauptstr. 1"), Plain("POSTBOX", "PF 7"),
                                         Plain("POSTCODE", "80331"), Plain("LABEL", "Home")}));
  nodes.push_back(Composite("ADR;WORK", {Plain("STREET", "Work Rd; Unit 3")}));
  for (const char* mail : {"EMAIL;CELL", "EMAIL;HOME", "EMAIL;WORK", "EMAIL;INTERNET"}) nodes.push_back(Plain(mail, mail + 6));
  nodes.push_back(Composite("ORG", {Plain("ORG;NAME", "A;B"), Plain("ORG;UNIT", "C")}));
  for (const char* other : {"URL", "URL;WORK", "URL;HOME", "IM;YAHOO", "IM;QQ", "IM;MSN", "IM;AIM", "IM;SKYPE",
                            "IM;GOOGLETALK", "IM;ICQ", "IM;JABBER"})
    nodes.push_back(Plain(other, other));
  nodes.push_back(Plain("PHOTO", "/9j/4AAQSkZJRg=="));
  nodes.push_back(Plain("X-GROUP", "Family"));
  nodes.push_back(Plain("NOTE", "one\r\ntwo <&> \"3\""));
  for (const char* tel : {"TEL;CAR", "TEL;OTHER", "TEL;ASSISTANT", "TEL;MAIN;WORK", "TEL;ISDN", "TEL;MAIN",
                          "TEL;RADIO", "TEL;TELEX", "TEL;TTYTDD", "TEL;PAGER;WORK", "TEL;MMS"})
    nodes.push_back(Plain(tel, tel + 4));
  nodes.push_back(Plain("NICKNAME", "Jo"));
  nodes.push_back(Plain("TITLE", "Boss"));
  nodes.push_back(Plain("STREET", "loose part"));
  const ContactRef full = Contact(MEC_LOCATION_PHONE, 42, nodes);
  const std::vector<ContactRef> records = {
      full,
      Contact(MEC_LOCATION_PHONE, 43, {Plain("TEL", "reserved")}, 5),
      Contact(MEC_LOCATION_SIM2, 7, {Composite("N", {Plain("GIVENNAME", "Sim")}), Plain("BDAY", "1999-01-02")}),
  };
  const std::string document = xmlbackup::BackupDocument(records);
  const std::string golden =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<root>\n"
      "\t<ITEM>\n"
      "\t\t<eLocation>1</eLocation>\n"
      "\t\t<uIndex>42</uIndex>\n"
      "\t\t<szName>Doe;John;;;</szName>\n"
      "\t\t<szBirthday>1980/01/02</szBirthday>\n"
      "\t\t<TEL:CELL>100</TEL:CELL>\n"
      "\t\t<TEL:CELL>101</TEL:CELL>\n"
      "\t\t<TEL:WORK>WORK</TEL:WORK>\n"
      "\t\t<TEL:HOME>HOME</TEL:HOME>\n"
      "\t\t<TEL:VOICE>VOICE</TEL:VOICE>\n"
      "\t\t<TEL:VIDEO>VIDEO</TEL:VIDEO>\n"
      "\t\t<TEL:FAX>FAX</TEL:FAX>\n"
      "\t\t<TEL:PREF>PREF</TEL:PREF>\n"
      "\t\t<TEL:PAGER>PAGER</TEL:PAGER>\n"
      "\t\t<TEL:CELL:WORK>CELL;WORK</TEL:CELL:WORK>\n"
      "\t\t<TEL:CELL:HOME>CELL;HOME</TEL:CELL:HOME>\n"
      "\t\t<TEL:FAX:WORK>FAX;WORK</TEL:FAX:WORK>\n"
      "\t\t<TEL:FAX:HOME>FAX;HOME</TEL:FAX:HOME>\n"
      "\t\t<TEL:VIDEO:WORK>VIDEO;WORK</TEL:VIDEO:WORK>\n"
      "\t\t<TEL:VIDEO:HOME>VIDEO;HOME</TEL:VIDEO:HOME>\n"
      "\t\t<TEL:VIDEO:CELL>VIDEO;CELL</TEL:VIDEO:CELL>\n"
      "\t\t<ADR:HOME>DE;BY;München;Hauptstr. 1;PF 7;80331;Home</ADR:HOME>\n"
      "\t\t<ADR:WORK>;;;Work Rd\\; Unit 3;;;</ADR:WORK>\n"
      "\t\t<EMAIL:CELL>CELL</EMAIL:CELL>\n"
      "\t\t<EMAIL:HOME>HOME</EMAIL:HOME>\n"
      "\t\t<EMAIL:WORK>WORK</EMAIL:WORK>\n"
      "\t\t<EMAIL:INTERNET>INTERNET</EMAIL:INTERNET>\n"
      "\t\t<ORG>A\\\\;B;C</ORG>\n"
      "\t\t<URL>URL</URL>\n"
      "\t\t<URL:WORK>URL;WORK</URL:WORK>\n"
      "\t\t<IM:YAHOO>IM;YAHOO</IM:YAHOO>\n"
      "\t\t<IM:QQ>IM;QQ</IM:QQ>\n"
      "\t\t<IM:MSN>IM;MSN</IM:MSN>\n"
      "\t\t<IM:AIM>IM;AIM</IM:AIM>\n"
      "\t\t<IM:SKYPE>IM;SKYPE</IM:SKYPE>\n"
      "\t\t<IM:GOOGLETALK>IM;GOOGLETALK</IM:GOOGLETALK>\n"
      "\t\t<IM:ICQ>IM;ICQ</IM:ICQ>\n"
      "\t\t<IM:JABBER>IM;JABBER</IM:JABBER>\n"
      "\t\t<PHOTO>/9j/4AAQSkZJRg==</PHOTO>\n"
      "\t\t<X-GROUP>Family</X-GROUP>\n"
      "\t\t<NOTE>one&#13;\ntwo &lt;&amp;&gt; \"3\"</NOTE>\n"
      "\t\t<TEL:CAR>CAR</TEL:CAR>\n"
      "\t\t<TEL:OTHER>OTHER</TEL:OTHER>\n"
      "\t\t<TEL:ASSISTANT>ASSISTANT</TEL:ASSISTANT>\n"
      "\t\t<TEL:MAIN:WORK>MAIN;WORK</TEL:MAIN:WORK>\n"
      "\t\t<TEL:ISDN>ISDN</TEL:ISDN>\n"
      "\t\t<TEL:MAIN>MAIN</TEL:MAIN>\n"
      "\t\t<TEL:RADIO>RADIO</TEL:RADIO>\n"
      "\t\t<TEL:TELEX>TELEX</TEL:TELEX>\n"
      "\t\t<TEL:TTYTDD>TTYTDD</TEL:TTYTDD>\n"
      "\t\t<TEL:PAGER:WORK>PAGER;WORK</TEL:PAGER:WORK>\n"
      "\t\t<TEL:MMS>MMS</TEL:MMS>\n"
      "\t\t<NICKNAME>Jo</NICKNAME>\n"
      "\t</ITEM>\n"
      "\t<ITEM>\n"
      "\t\t<eLocation>3</eLocation>\n"
      "\t\t<uIndex>7</uIndex>\n"
      "\t\t<szName>;Sim;;;</szName>\n"
      "\t\t<szBirthday>1999-01-02</szBirthday>\n"
      "\t</ITEM>\n"
      "</root>\n";
  EXPECT_EQ(document, golden);
  const std::filesystem::path file = program_.path() / "golden.xml";
  std::ofstream(file, std::ios::binary) << document;
  EXPECT_TRUE(ReadByXmllint(file));

  // Back again, in the file's order: every field but those the file has no
  // element for, both mobile numbers, and the video numbers, the photo and
  // the group among them.
  pugi::xml_document parsed;
  ASSERT_TRUE(parsed.load_file(file.c_str()));
  TC_PBK_ENTRY entry{};
  xmlbackup::ReadItem(parsed.document_element().child("ITEM"), entry);
  EXPECT_EQ(entry.eLocation, MEC_LOCATION_PHONE);
  EXPECT_EQ(entry.uContactId, 42u);
  const StoredContact back = StoredFromEntry(entry);
  cards::CardLibrary::Get().FreeFields(entry.pFieldList);
  std::vector<std::string> expected = FieldsOf(*full);
  for (const char* gone : {"TEL=100", "URL;HOME=URL;HOME", "TITLE=Boss", "STREET=loose part", "BDAY=19800102"})
    std::erase(expected, std::string(gone));
  expected.push_back("TEL;CELL=100");
  expected.push_back("BDAY=1980/01/02");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FieldsOf(back), expected);
  // The fields come back in the order of the file's elements.
  ASSERT_GE(back.fields.size(), 4u);
  EXPECT_EQ(back.fields[0].name, "N");
  EXPECT_EQ(back.fields[1].name, "BDAY");
  EXPECT_EQ(back.fields[2].name + "=" + velmar::Utf16ToUtf8(back.fields[2].text), "TEL;CELL=100");
  EXPECT_EQ(back.fields[3].name + "=" + velmar::Utf16ToUtf8(back.fields[3].text), "TEL;CELL=101");
  EXPECT_EQ(back.fields.back().name, "NICKNAME");
  for (const ContactField& f : back.fields)
    if (f.name == "ORG") {
      std::map<std::string, std::string> parts;
      for (auto* part = static_cast<const TC_PBK_FIELD*>(f.node->pValue->pData); part; part = part->pNext)
        parts[part->pszName] = static_cast<const char*>(part->pValue->pData);
      EXPECT_EQ(parts, (std::map<std::string, std::string>{{"ORG;NAME", "A;B"}, {"ORG;UNIT", "C"}}));
    }

  // Long texts: a name part is cut at 1024 bytes, never inside a character;
  // other texts, however long, go whole.
  const std::string part(1023, 'a');
  const std::string street(3000, 's');
  const std::string longDocument = xmlbackup::BackupDocument({Contact(
      MEC_LOCATION_PC, 1,
      {Composite("N", {Plain("FAMILYNAME", (part + "ü").c_str()), Plain("GIVENNAME", "G")}),
       Composite("ADR;HOME", {Plain("STREET", street.c_str())}), Plain("NOTE", street.c_str())})});
  EXPECT_NE(longDocument.find("<szName>" + part + ";G;;;</szName>"), std::string::npos);
  EXPECT_NE(longDocument.find("<ADR:HOME>;;;" + street + ";;;</ADR:HOME>"), std::string::npos);
  EXPECT_NE(longDocument.find("<NOTE>" + street + "</NOTE>"), std::string::npos);
}

// Where an ITEM goes, and which of its elements count.
TEST_F(XmlBackupTest, WhatAnItemRestoresTo) {
  const struct {
    const char* item;
    int location;
    bool namesASide;
  } locations[] = {
      {"<ITEM><eLocation>0</eLocation></ITEM>", MEC_LOCATION_SIM, true},
      {"<ITEM><eLocation>1</eLocation></ITEM>", MEC_LOCATION_PHONE, true},
      {"<ITEM><eLocation>2</eLocation></ITEM>", MEC_LOCATION_PC, true},
      {"<ITEM><eLocation>3</eLocation></ITEM>", MEC_LOCATION_SIM2, true},
      {"<ITEM><uIndex>5</uIndex></ITEM>", MEC_LOCATION_SIM, false},
      {"<ITEM><eLocation>x</eLocation></ITEM>", MEC_LOCATION_SIM, false},
      {"<ITEM><eLocation>4</eLocation></ITEM>", MEC_LOCATION_SIM, false},
  };
  for (const auto& c : locations) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(c.item));
    TC_PBK_ENTRY entry{};
    xmlbackup::ReadItem(document.document_element(), entry);
    EXPECT_EQ(entry.eLocation, c.location) << c.item;
    EXPECT_EQ(xmlbackup::NamesALocation(document.document_element()), c.namesASide) << c.item;
  }
  const struct {
    const char* name;
    const char* item;
    uint32_t id;
    std::vector<std::string> fields;
  } cases[] = {
      {"in order", "<ITEM><eLocation>1</eLocation><uIndex>9</uIndex><szName>Doe;Jo;;;</szName></ITEM>", 9,
       {"N=Doe;Jo;;;"}},
      // The name is looked for only after the location and the index.
      {"the name before the location", "<ITEM><szName>Doe;Jo;;;</szName><eLocation>1</eLocation><uIndex>9</uIndex></ITEM>",
       9, {}},
      {"the index before the location", "<ITEM><uIndex>9</uIndex><eLocation>1</eLocation><szName>Doe;Jo;;;</szName></ITEM>",
       0, {"N=Doe;Jo;;;"}},
      // Every element of a kind comes back.
      {"two mobile numbers", "<ITEM><TEL:CELL>1</TEL:CELL><TEL:CELL>2</TEL:CELL><NOTE>n</NOTE><NOTE>m</NOTE></ITEM>", 0,
       {"NOTE=m", "NOTE=n", "TEL;CELL=1", "TEL;CELL=2"}},
      {"a birthday keeps its slashes", "<ITEM><szBirthday>1980/01/02</szBirthday></ITEM>", 0, {"BDAY=1980/01/02"}},
      {"an index that is no number", "<ITEM><uIndex>12a</uIndex><URL:WORK>w</URL:WORK></ITEM>", 0, {"URL;WORK=w"}},
      {"unknown elements", "<ITEM><TITLE>t</TITLE><URL:HOME>h</URL:HOME><X-OTHER>o</X-OTHER></ITEM>", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StoredContact contact = Restored(c.item);
    EXPECT_EQ(contact.contactId, c.id);
    EXPECT_EQ(FieldsOf(contact), c.fields);
  }
}

// 1,200 contacts of the PC through a file and back (past any batch of a
// thousand): every field of every contact as it was, each contact where it
// was, in the file's order. The store's speed at 5,000 is bench/contacts'.
TEST_F(XmlBackupTest, OverAThousandContactsRoundTripFieldByField) {
  FakeDevice device;
  XmlWindow dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  constexpr int kCount = 1200;
  std::vector<StoredContact> originals;
  originals.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    const std::string n = std::to_string(i);
    std::vector<TC_PBK_FIELD*> nodes = {
        Composite("N", {Plain("FAMILYNAME", ("Müller-" + n).c_str()), Plain("GIVENNAME", "Zoë")}),
        Plain("TEL;CELL", ("+49170" + n).c_str()),
        Plain("EMAIL;HOME", ("u" + n + "@example.com").c_str()),
    };
    if (i % 2) nodes.push_back(Composite("ADR;WORK", {Plain("CITY", "東京"), Plain("STREET", ("Ring " + n).c_str())}));
    if (i % 3) nodes.push_back(Composite("ORG", {Plain("ORG;NAME", "R&D <1>;x"), Plain("ORG;UNIT", "Lab")}));
    if (i % 5 == 0) nodes.push_back(Plain("NOTE", ("line\r\n" + n + "\ttab").c_str()));
    if (i % 7 == 0) nodes.push_back(Plain("PHOTO", "/9j/4AAQ"));
    if (i % 11 == 0) nodes.push_back(Plain("BDAY", "20000229"));
    originals.push_back(*Contact(MEC_LOCATION_PC, static_cast<uint32_t>(i + 1), nodes));
  }
  device.contacts[MEC_LOCATION_PC] = originals;
  dlg.ReloadStoreCache(MEC_LOCATION_PC);
  const std::filesystem::path file = program_.path() / "pc.xml";
  const CString path(velmar::Utf8ToUtf16(file.string()).c_str());
  ASSERT_TRUE(dlg.Xml().Write(path, MEC_LOCATION_PC));
  EXPECT_EQ(dlg.told, std::vector<std::string>{"tell The backup was written."});
  EXPECT_TRUE(ReadByXmllint(file));
  EXPECT_EQ(dlg.Xml().CheckBackupFileKind(path, MEC_LOCATION_PC), 0);
  // A backup of private data is its owner's alone.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  dlg.Reset();
  const ImportCounts counts = dlg.Xml().Read(path, MEC_LOCATION_PC);
  EXPECT_EQ(counts.stored, kCount);
  EXPECT_EQ(dlg.told.back(), "tell Restored: 1200. Not restored: 0. In total: 1200.");
  const std::vector<StoredContact>& back = device.contacts[MEC_LOCATION_PC];
  ASSERT_EQ(back.size(), originals.size());
  for (size_t i = 0; i < back.size(); ++i) {
    ASSERT_EQ(back[i].contactId, originals[i].contactId);
    // The birthday comes back with the slashes the file gives it.
    std::vector<std::string> expected = FieldsOf(originals[i]);
    for (std::string& f : expected)
      if (f == "BDAY=20000229") f = "BDAY=2000/02/29";
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(FieldsOf(back[i]), expected) << "contact " << i;
  }
  // The window lists what the store now holds.
  EXPECT_EQ(dlg.CacheOf(MEC_LOCATION_PC)->size(), static_cast<size_t>(kCount));
  dlg.ReleaseTreeData();
}

// The PC store is replaced whole or stays as it was: a contact it refuses
// half way, or a cancel, takes back what the restore wrote and puts back
// what it deleted; a delete that fails stops the restore before anything is
// written. The store's contacts are compared field by field before and after.
TEST_F(XmlBackupTest, ThePcStoreIsReplacedWholeOrStaysAsItWas) {
  const std::filesystem::path file = program_.path() / "rows.xml";
  WriteRows(file, 3, "2");
  const CString path(velmar::Utf8ToUtf16(file.string()).c_str());
  auto dump = [](const std::vector<StoredContact>& store) {
    std::vector<std::string> out;
    for (const StoredContact& c : store) {
      std::string line;
      for (const std::string& f : FieldsOf(c)) line += f + "|";
      out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const struct {
    const char* name;
    std::vector<_MEC_ERROR> newResults;
    std::map<uint32_t, _MEC_ERROR> deleteResults;
    int cancelAtPoll;
    std::vector<std::string> log;
    std::string told;
  } cases[] = {
      {"the second contact refused", {MEC_ERROR_SUCCESS, MEC_ERROR_FAILURE}, {}, 0,
       {"delete 2:1", "delete 2:2", "new 2", "new 2", "delete 2:1", "new 2", "new 2"},
       "tell Contact 2 of the backup could not be stored, so the backup was not restored. The contacts are stored as "
       "before."},
      {"cancelled after the first", {}, {}, 1,
       {"delete 2:1", "delete 2:2", "new 2", "delete 2:1", "new 2", "new 2"},
       "tell The restore was cancelled. The contacts are stored as before."},
      {"the second delete fails", {}, {{2, MEC_ERROR_DATABASE}}, 0, {"delete 2:1", "delete 2:2", "new 2"},
       "tell The contacts stored now could not all be deleted, so the backup was not restored. The contacts are "
       "stored as before."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device;
    device.countStored = true;
    device.contacts[MEC_LOCATION_PC] = {
        *Contact(MEC_LOCATION_PC, 1, {Composite("N", {Plain("FAMILYNAME", "Kept"), Plain("GIVENNAME", "One")}),
                                      Plain("NOTE", "first\r\nnote"), Plain("PHOTO", "/9j/4AAQ")}),
        *Contact(MEC_LOCATION_PC, 2, {Composite("N", {Plain("FAMILYNAME", "Kept"), Plain("GIVENNAME", "Two")}),
                                      Composite("ADR;HOME", {Plain("STREET", "Flat 2; Main St"), Plain("POSTBOX", "7")})})};
    const std::vector<std::string> before = dump(device.contacts[MEC_LOCATION_PC]);
    XmlWindow dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    dlg.Reset(1, c.cancelAtPoll);
    device.newResults = c.newResults;
    device.deleteResults = c.deleteResults;
    const ImportCounts counts = dlg.Xml().Read(path, MEC_LOCATION_PC);
    EXPECT_EQ(counts.stored, 0);
    EXPECT_EQ(device.log, c.log);
    EXPECT_EQ(dlg.told.back(), c.told);
    EXPECT_EQ(dump(device.contacts[MEC_LOCATION_PC]), before);
    // The window lists what the store holds.
    EXPECT_EQ(dlg.CacheOf(MEC_LOCATION_PC)->size(), 2u);
    dlg.ReleaseTreeData();
  }
}

// A backup that cannot be written says so under the error caption; an
// older file of that name stays as it was.
TEST_F(XmlBackupTest, AFailedWriteIsToldAndKeepsTheOlderFile) {
  FakeDevice device;
  device.contacts[MEC_LOCATION_PC] = {*Contact(MEC_LOCATION_PC, 1, {Plain("NOTE", "n")})};
  XmlWindow dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  dlg.ReloadStoreCache(MEC_LOCATION_PC);
  // A folder stands where the file would go: the rename over it fails.
  const std::filesystem::path taken = program_.path() / "taken.xml";
  std::filesystem::create_directory(taken);
  std::ofstream(taken / "inside") << "kept";
  for (const std::filesystem::path& target : {program_.path() / "no-such-folder" / "x.xml", taken}) {
    SCOPED_TRACE(target.string());
    std::u16string seen, title;
    vt::Answer a;
    a.threadId = GetCurrentThreadId();
    a.drive = [&](HWND box) {
      title = velmar::Utf8ToUtf16(TextOf(box));
      for (const auto& c : vt::ReadControls(box)) seen += c.text + u"\n";
      PostMessageW(box, WM_CLOSE, 0, 0);
    };
    vt::AnswerNext(a);
    EXPECT_FALSE(dlg.Xml().Write(CString(velmar::Utf8ToUtf16(target.string()).c_str()), MEC_LOCATION_PC));
    EXPECT_NE(seen.find(u"The backup could not be written"), std::u16string::npos) << velmar::Utf16ToUtf8(seen);
    EXPECT_NE((title + seen).find(u"Error"), std::u16string::npos);
    EXPECT_TRUE(dlg.told.empty());
  }
  EXPECT_EQ(ReadFile(taken / "inside"), "kept");
  EXPECT_FALSE(std::filesystem::exists(program_.path() / "no-such-folder"));
  // No temporary file is left beside the target.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(program_.path()))
    files += e.path().extension() == ".xml" || e.path().filename().string().find("taken") != std::string::npos;
  EXPECT_EQ(files, 1u);
  vt::ClearAnswers();
  dlg.ReleaseTreeData();
}

// The phone's side backed up through the command and restored into the
// simulated phone: the question, the emptying, the progress box, a cancel,
// a lost link and files that name no side.
TEST(XmlBackupWithThePhone, BackUpEmptyAndRestoreThePhoneSide) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForThePhone(link);
  {
    XmlWindow dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    ASSERT_NO_FATAL_FAILURE(OpenThePhoneStore(dlg, link));
    auto cards = [&](uint32_t memory) {
      std::vector<std::string> data;
      for (const auto& r : link.Phone().Records().Records(recwire::kContacts, memory)) data.push_back(r.data);
      return data;
    };
    auto holding = [&](uint32_t memory, const char* text) {
      int n = 0;
      for (const std::string& d : cards(memory)) n += d.find(text) != std::string::npos;
      return n;
    };
    const std::vector<std::string> phoneBefore = cards(recwire::kMemoryPhone);
    const std::vector<std::string> simBefore = cards(recwire::kMemorySim);
    ASSERT_EQ(phoneBefore.size(), 3u);
    ASSERT_EQ(simBefore.size(), 2u);
    const std::filesystem::path folder = link.Folder().path();
    auto pick = [](const std::filesystem::path& file) {
      vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, velmar::Utf8ToUtf16(file.string()), {}});
    };
    auto command = [&](UINT id) { SendMessageW(w, WM_COMMAND, id, 0); };

    // The backup: the phone's three and the SIM's two, read anew.
    const std::filesystem::path backup = folder / "phone.xml";
    dlg.Reset();
    pick(backup);
    command(kCmdBackupPhone);
    EXPECT_EQ(dlg.told, std::vector<std::string>{"tell The backup was written."});
    EXPECT_TRUE(ReadByXmllint(backup));
    const std::string text = ReadFile(backup);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>", 0), 0u);
    size_t items = 0;
    for (size_t at = text.find("<ITEM>"); at != std::string::npos; at = text.find("<ITEM>", at + 1)) ++items;
    EXPECT_EQ(items, 5u);
    EXPECT_NE(text.find("<ORG>Example Trading;Export</ORG>"), std::string::npos);

    // Declined: nothing is deleted, and no progress box ever showed.
    dlg.Reset(2);
    pick(backup);
    command(kCmdRestorePhone);
    EXPECT_EQ(dlg.told,
              (std::vector<std::string>{"ask Restoring replaces what is stored now with the backup.\nGo on?"}));
    EXPECT_EQ(cards(recwire::kMemoryPhone), phoneBefore);

    // Damaged backups, restored into either side: each refused with the
    // fault named, before anything is asked or deleted; the phone's cards
    // and every store of the PC (SQLCipher through the facade) as they were.
    const std::vector<StoredContact> pcBefore = {
        *Contact(MEC_LOCATION_PC, 0, {Composite("N", {Plain("FAMILYNAME", "On"), Plain("GIVENNAME", "Pc")})})};
    for (const StoredContact& c : pcBefore) {
      TC_PBK_ENTRY e{MEC_LOCATION_PC, CopyNodes(c, nullptr), 0, 0};
      ASSERT_EQ(contacts::Device().NewContact(e), MEC_ERROR_SUCCESS);
      cards::CardLibrary::Get().FreeFields(e.pFieldList);
    }
    auto dump = [&] {
      std::string out;
      for (uint32_t memory : {recwire::kMemoryPhone, recwire::kMemorySim})
        for (const std::string& d : cards(memory)) out += d + "\n";
      for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM})
        for (const StoredContact& c : contacts::Device().ReadContacts(static_cast<_MEC_LOCATION>(location))) {
          out += std::to_string(location) + ":" + std::to_string(c.contactId) + ":" + std::to_string(c.mode);
          for (const std::string& f : FieldsOf(c)) out += "|" + f;
          out += "\n";
        }
      return out;
    };
    const std::string storesBefore = dump();
    const std::string item = "<eLocation>1</eLocation><uIndex>4</uIndex><szName>A;B;;;</szName>";
    const struct {
      const char* name;
      std::string body;
      const char* phoneFault;  // what restoring it into the phone's side says
      const char* pcFault;     // and into the PC's
    } damaged[] = {
        {"root only", "<root/>", "it holds no contact.", "it holds no contact."},
        {"a location that is no number",
         "<root><ITEM>" + item + "</ITEM><ITEM><eLocation>x</eLocation><uIndex>5</uIndex></ITEM></root>",
         "contact 2 names no store, or a store that is no number.",
         "contact 1 belongs to another side than the one restored (the PC, or the phone with its SIM cards)."},
        {"no location", "<root><ITEM><uIndex>5</uIndex><szName>A;B;;;</szName></ITEM></root>",
         "contact 1 names no store, or a store that is no number.",
         "contact 1 names no store, or a store that is no number."},
        // The last ITEM says PC, an earlier one the phone.
        {"both sides", "<root><ITEM>" + item + "</ITEM><ITEM><eLocation>2</eLocation><uIndex>5</uIndex></ITEM></root>",
         "contact 2 belongs to another side than the one restored (the PC, or the phone with its SIM cards).",
         "contact 1 belongs to another side than the one restored (the PC, or the phone with its SIM cards)."},
        {"an index that is no number", "<root><ITEM><eLocation>0</eLocation><uIndex>12a</uIndex></ITEM></root>",
         "the index of contact 1 is missing or no number.",
         "contact 1 belongs to another side than the one restored (the PC, or the phone with its SIM cards)."},
        {"no index", "<root><ITEM>" + item + "</ITEM><ITEM><eLocation>3</eLocation></ITEM></root>",
         "the index of contact 2 is missing or no number.",
         "contact 1 belongs to another side than the one restored (the PC, or the phone with its SIM cards)."},
        {"a renamed name element",
         "<root><ITEM><eLocation>2</eLocation><uIndex>4</uIndex><szNom>A;B;;;</szNom></ITEM></root>",
         "contact 1 belongs to another side than the one restored (the PC, or the phone with its SIM cards).",
         "contact 1 holds an element a contacts backup never has: <szNom>"},
    };
    for (const auto& d : damaged) {
      SCOPED_TRACE(d.name);
      const std::filesystem::path file = folder / "damaged.xml";
      std::ofstream(file, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" << d.body << "\n";
      const CString path(velmar::Utf8ToUtf16(file.string()).c_str());
      const struct {
        int kind;
        const char* fault;
      } sides[] = {{MEC_LOCATION_PHONE, d.phoneFault}, {MEC_LOCATION_PC, d.pcFault}};
      for (const auto& side : sides) {
        dlg.Reset();
        dlg.Xml().Read(path, side.kind);
        EXPECT_EQ(dlg.told, std::vector<std::string>{std::string("tell This backup was not restored, and nothing was "
                                                                 "changed: ") + side.fault})
            << side.kind;
      }
      // Through the command too: told, nothing asked.
      dlg.Reset();
      pick(file);
      command(kCmdRestorePhone);
      ASSERT_EQ(dlg.told.size(), 1u);
      EXPECT_EQ(dlg.told[0].rfind("tell ", 0), 0u);
      EXPECT_EQ(dump(), storesBefore);
    }
    for (const StoredContact& c : contacts::Device().ReadContacts(MEC_LOCATION_PC))
      contacts::Device().DeleteContact(c.contactId, MEC_LOCATION_PC);

    // Two contacts deleted on the phone, then the backup restored: the
    // side emptied, all five back where they were.
    for (int i = 0; i < 2; ++i) {
      const ContactRef gone = dlg.CacheOf(MEC_LOCATION_PHONE)->front();
      ASSERT_EQ(contacts::Device().DeleteContact(gone->contactId, MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
      dlg.CacheOf(MEC_LOCATION_PHONE)->erase(dlg.CacheOf(MEC_LOCATION_PHONE)->begin());
    }
    ASSERT_EQ(cards(recwire::kMemoryPhone).size(), 1u);
    dlg.Reset();
    pick(backup);
    command(kCmdRestorePhone);
    EXPECT_EQ(dlg.told, (std::vector<std::string>{
                            "ask Restoring replaces what is stored now with the backup.\nGo on?", "progress 4/5",
                            "step 1", "step 2", "step 3", "step 4", "step 5",
                            "tell Restored: 5. Not restored: 0. In total: 5."}));
    EXPECT_EQ(cards(recwire::kMemoryPhone).size(), 3u);
    EXPECT_EQ(cards(recwire::kMemorySim).size(), 2u);
    for (const char* name : {"Lin;Wei", "Schmidt;Anna", "Ito;Ken", "TEL;FAX;WORK", "Example Trading"})
      EXPECT_EQ(holding(recwire::kMemoryPhone, name), 1) << name;
    for (const char* name : {"Mobile Service", "Hansen"}) EXPECT_EQ(holding(recwire::kMemorySim, name), 1) << name;
    EXPECT_EQ(dlg.CacheOf(MEC_LOCATION_PHONE)->size(), 3u);
    EXPECT_EQ(dlg.CacheOf(MEC_LOCATION_SIM)->size(), 2u);
    // The list, the store's count and its summary show what came back.
    EXPECT_EQ(dlg.List().GetItemCount(), 3);
    EXPECT_EQ(RootLabels(dlg.Tree())[1], "Phone(3)");

    // One contact: no progress box, but the question.
    const std::filesystem::path rows = folder / "rows.xml";
    WriteRows(rows, 1);
    dlg.Reset();
    pick(rows);
    command(kCmdRestorePhone);
    EXPECT_EQ(dlg.told, (std::vector<std::string>{"ask Restoring replaces what is stored now with the backup.\nGo on?",
                                                  "tell Restored: 1. Not restored: 0. In total: 1."}));
    EXPECT_EQ(cards(recwire::kMemoryPhone).size(), 1u);
    EXPECT_EQ(cards(recwire::kMemorySim).size(), 0u);

    // Cancelled after the fifth of ten.
    WriteRows(rows, 10);
    dlg.Reset(1, 5);
    pick(rows);
    command(kCmdRestorePhone);
    EXPECT_EQ(dlg.told.back(), "tell Restored: 5. Not restored: 5. In total: 10.");
    EXPECT_EQ(std::count(dlg.told.begin(), dlg.told.end(), "step 4"), 1);
    EXPECT_EQ(std::count(dlg.told.begin(), dlg.told.end(), "step 5"), 0);
    EXPECT_EQ(holding(recwire::kMemoryPhone, "Row;"), 5);
    EXPECT_EQ(cards(recwire::kMemoryPhone).size(), 5u);

    // The phone stops answering at the fourth: three stay, the box is run
    // to its end, which closes it.
    std::atomic<int> writes{0};
    link.Phone().SetHandler(recwire::kCmdWrite, [&](const phoneproto::Frame& f) -> std::optional<phonesim::Reply> {
      if (++writes == 4) return phonesim::Reply{0, {}};
      auto payload = link.Phone().Records().Handle(recwire::kCmdWrite, f.payload);
      return phonesim::Reply{1, payload ? *payload : std::vector<uint8_t>{}};
    });
    dlg.Reset();
    pick(rows);
    command(kCmdRestorePhone);
    EXPECT_EQ(dlg.told, (std::vector<std::string>{
                            "ask Restoring replaces what is stored now with the backup.\nGo on?", "progress 4/10",
                            "step 1", "step 2", "step 3", "step 10",
                            "tell Restored: 3. Not restored: 7. In total: 10."}));
    EXPECT_EQ(writes.load(), 4);
    EXPECT_EQ(holding(recwire::kMemoryPhone, "Row;"), 3);
    EXPECT_EQ(dlg.CacheOf(MEC_LOCATION_PHONE)->size(), 3u);
    MEC_Disconnect();
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}
