// Contacts and contact groups of the PC store, over a real keyed database and
// the real field-node builder.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/types/CardFormats.h"
#include "device/store/localstore/tests/store_fixture.h"
#include "platform/core/utf.h"

using localstore::QueryTable;

namespace {

// A contact entry that owns its field list, built through the card formats'
// own node builder.
struct Contact : PbkEntryHolder {
  // The location chosen here decides which fields the store keeps and whether it numbers the
  // contact; reads also take it from the entry.
  explicit Contact(_MEC_LOCATION location = MEC_LOCATION_PC) : PbkEntryHolder(location) {}
  // A short name for the base's entry. An implicit copy of a Contact would bind this reference to
  // the source's entry, so the tests build each one in place and pass it by reference or pointer.
  TC_PBK_ENTRY& e = entry;

  // The text is in the field's own vCard layout, with parts separated by ";". A refused append is
  // reported without stopping the test, and returning the object lets calls be chained.
  Contact& Add(int32_t kind, uint32_t bits, const std::string& text) {
    EXPECT_TRUE(Append(kind, bits, text.c_str())) << text;
    return *this;
  }
  // Fills the first two of the five name parts: "Doe" and "John" become "Doe;John;;;". Nothing is
  // escaped, so a part holding ";" has to go through Add with the escape written out.
  Contact& Name(const std::string& family, const std::string& given) {
    return Add(PBK_KIND_N, 0, family + ";" + given + ";;;");
  }
  Contact& Mobile(const std::string& number) { return Add(PBK_KIND_TEL, PBK_TYPE_CELL, number); }
  // Hangs a node the test built itself at the end of the list, which owns it from then on. Walking
  // the address of each pNext makes an empty list no special case.
  void AppendNode(TC_PBK_FIELD* node) {
    TC_PBK_FIELD** tail = &e.pFieldList;
    while (*tail) tail = &(*tail)->pNext;
    *tail = node;
  }
};

// "NAME:text" or "NAME{CHILD=text|...}" per node, in list order.
std::string Describe(const TC_PBK_FIELD* list) {
  std::string out;
  for (const TC_PBK_FIELD* node = list; node; node = node->pNext) {
    if (!out.empty()) out += " ";
    out += node->pszName;
    // The flag decides how the untyped pData is read: as text for a simple node, as the head of a
    // child list for a composite one. Reading it the wrong way would be undefined behaviour.
    if (!node->bComposite) {
      out += ":" + std::string(static_cast<const char*>(node->pValue->pData));
      continue;
    }
    out += "{";
    // Children come out in the list's order, which runs against the order of the text:
    // "Doe;John;;;" gives GIVENNAME before FAMILYNAME, and empty parts have no node. Expected
    // strings in the tests must follow that.
    for (auto* c = static_cast<const TC_PBK_FIELD*>(node->pValue->pData); c; c = c->pNext)
      out += std::string(c->pszName) + "=" + static_cast<const char*>(c->pValue->pData) + (c->pNext ? "|" : "");
    out += "}";
  }
  return out;
}

class ContactStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_ = std::make_unique<TestStore>();
    ASSERT_EQ(store_->OpenDB(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
    // The store's own handle, borrowed so that tests can look at the tables and change them behind
    // the store's interface. It is usable only while the contacts module is open.
    db_ = store_->Handle(MEC_MODULE_CONTACTS);
  }
  void TearDown() override {
    // Closes the store's side first, before the base fixture is torn down.
    store_.reset();
    StoreTest::TearDown();
  }

  // Each data row as "mimetype/type:data1", in row order.
  std::vector<std::string> DataRows() {
    std::vector<std::string> rows;
    // Ordering by the row key shows the rows in the order they were written, which is what the
    // tests compare. Result rows are counted from 1 and columns from 0.
    QueryTable t(db_, "select mimetype_id, Type, data1 from data order by _id;");
    EXPECT_TRUE(t.Ok());
    for (int r = 1; r <= t.Rows(); ++r)
      rows.push_back(std::string(t.Text(r, 0)) + "/" + t.Text(r, 1) + ":" + t.Text(r, 2));
    return rows;
  }
  // Returns the first cell of the first row as a number, so it suits queries such as "select
  // count(*)" that give exactly one row.
  int Rows(const char* sql) {
    QueryTable t(db_, sql);
    EXPECT_TRUE(t.Ok()) << sql;
    return t.Int(1, 0);
  }
  // Reads contact `id` of `location` into a fresh entry.
  std::string Read(UINT id, _MEC_LOCATION location = MEC_LOCATION_PC) {
    // A fresh entry matters: the reader leaves the field list alone for a contact without fields,
    // so a reused one would show the previous contact.
    Contact c(location);
    EXPECT_EQ(store_->GetContact(id, &c.e), MEC_ERROR_SUCCESS);
    return Describe(c.e.pFieldList);
  }
  // Hands back the given name before the family name, the other way round from Contact::Name. The
  // buffers start zeroed, so a failed lookup yields two empty strings instead of old contents.
  _MEC_ERROR Find(const std::u16string& number, std::u16string& given, std::u16string& family) {
    WCHAR g[260] = {}, f[260] = {};
    _MEC_ERROR rc = store_->FindContactByNumber(number.c_str(), g, f);
    given = g;
    family = f;
    return rc;
  }

  std::unique_ptr<TestStore> store_;
  RecordEngineHandle db_ = nullptr;
};

}  // namespace

TEST_F(ContactStoreTest, NameNumberAndTitleStoreTwoRowsAndReadBackInTheirOrder) {
  Contact c;
  c.Name("Doe", "John").Mobile("13912345678").Add(PBK_KIND_TITLE, 0, "Boss");
  ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(c.e.uContactId, 1u);
  // Three fields give two rows, since the title is not kept. In "6/0" and "5/2" the first number
  // tells a name from a phone number and the second is the field's type, here 2 for the mobile
  // number.
  EXPECT_EQ(DataRows(), (std::vector<std::string>{"6/0:Doe;John;;;", "5/2:13912345678"}));

  Contact read(MEC_LOCATION_PC);
  // The walk takes its location from the entry passed in, which is why the entry is built for the
  // PC.
  ASSERT_EQ(store_->GetFirstContact(&read.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(read.e.uContactId, 1u);
  EXPECT_EQ(read.e.eLocation, MEC_LOCATION_PC);
  EXPECT_EQ(Describe(read.e.pFieldList), "N{GIVENNAME=John|FAMILYNAME=Doe} TEL;CELL:13912345678");
  EXPECT_EQ(store_->GetNextContact(&read.e), MEC_ERROR_NO_MORE_RECORDS);
}

TEST_F(ContactStoreTest, PcContactsAreNumberedAndOtherLocationsKeepTheirIds) {
  Contact a, b, phone(MEC_LOCATION_PHONE);
  a.Name("A", "a");
  b.Name("B", "b");
  phone.Name("P", "p");
  // Away from the PC the caller supplies the id, and the store keeps it as it is.
  phone.e.uContactId = 77;
  phone.e.nModeId = 5;
  ASSERT_EQ(store_->NewContact(&a.e), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->NewContact(&phone.e), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->NewContact(&b.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(a.e.uContactId, 1u);
  EXPECT_EQ(b.e.uContactId, 2u);  // the phone's 77 does not count on the PC
  EXPECT_EQ(phone.e.uContactId, 77u);

  Contact read(MEC_LOCATION_PHONE);
  ASSERT_EQ(store_->GetContact(77, &read.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(read.e.nModeId, 5);
  // Reading a single contact leaves nothing for GetNextContact to go on to.
  EXPECT_EQ(store_->GetNextContact(&read.e), MEC_ERROR_NO_MORE_RECORDS);
  Contact none(MEC_LOCATION_PC);
  // An id counts only within its location: 77 exists on the phone, yet the PC does not find it,
  // and the entry's list stays empty.
  EXPECT_EQ(store_->GetContact(77, &none.e), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(none.e.pFieldList, nullptr);
}

// Which fields each location keeps: the SIM keeps the name, the basic numbers
// and the mobile e-mail; phone and PC keep everything but the title.
TEST_F(ContactStoreTest, EachLocationKeepsItsFields) {
  struct Case {
    _MEC_LOCATION location;
    const char* expected;  // read back, in the order written
  };
  // The home fax, home e-mail, note and later fields are missing from the SIM rows. The birthday
  // goes in as "20000102" and comes back as "2000/01/02".
  const Case cases[] = {
      {MEC_LOCATION_SIM,
       "N{GIVENNAME=G|FAMILYNAME=F} TEL;CELL:1 TEL;FAX;WORK:2 EMAIL;CELL:e@x"},
      {MEC_LOCATION_SIM2,
       "N{GIVENNAME=G|FAMILYNAME=F} TEL;CELL:1 TEL;FAX;WORK:2 EMAIL;CELL:e@x"},
      {MEC_LOCATION_PHONE,
       "N{GIVENNAME=G|FAMILYNAME=F} TEL;CELL:1 TEL;FAX;WORK:2 TEL;FAX;HOME:3 EMAIL;CELL:e@x "
       "EMAIL;HOME:h@x NOTE:n BDAY:2000/01/02 ADR;HOME{LABEL=L|STREET=S} ORG{ORG;UNIT=U|ORG;NAME=O} "
       "URL:http://x IM;QQ:123 NICKNAME:Nick TEL:6"},
      {MEC_LOCATION_PC,
       "N{GIVENNAME=G|FAMILYNAME=F} TEL;CELL:1 TEL;FAX;WORK:2 TEL;FAX;HOME:3 EMAIL;CELL:e@x "
       "EMAIL;HOME:h@x NOTE:n BDAY:2000/01/02 ADR;HOME{LABEL=L|STREET=S} ORG{ORG;UNIT=U|ORG;NAME=O} "
       "URL:http://x IM;QQ:123 NICKNAME:Nick TEL:6"},
  };
  UINT id = 100;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.location);
    Contact c(k.location);
    // Ids run from 101 to 104, but the last case is the PC, which ignores its 104 and starts at 1.
    c.e.uContactId = ++id;
    c.Name("F", "G").Mobile("1");
    c.Add(PBK_KIND_TEL, PBK_TYPE_FAX | PBK_TYPE_WORK, "2").Add(PBK_KIND_TEL, PBK_TYPE_FAX | PBK_TYPE_HOME, "3");
    c.Add(PBK_KIND_EMAIL, PBK_TYPE_CELL, "e@x").Add(PBK_KIND_EMAIL, PBK_TYPE_HOME, "h@x");
    c.Add(PBK_KIND_NOTE, 0, "n").Add(PBK_KIND_BDAY, 0, "20000102").Add(PBK_KIND_ADR, PBK_TYPE_HOME, ";;;S;;;L");
    c.Add(PBK_KIND_ORG, 0, "O;U").Add(PBK_KIND_URL, 0, "http://x").Add(PBK_KIND_IM, PBK_TYPE_QQ, "123");
    c.Add(PBK_KIND_NICKNAME, 0, "Nick").Add(PBK_KIND_TITLE, 0, "Boss");
    // A video number is kept, and comes back under the name its map row builds.
    TC_PBK_FIELD* video = nullptr;
    // Built as a plain number and then renamed, so the store sees "TEL;VIDEO". It reads back as
    // "TEL:6" on the phone and the PC, while both SIMs drop it.
    ASSERT_EQ(emit_vcard_content(PBK_KIND_TEL, 0, "6", &video), 1);
    video->pszName = "TEL;VIDEO";
    c.AppendNode(video);
    ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
    if (k.location == MEC_LOCATION_SIM || k.location == MEC_LOCATION_SIM2) {
      EXPECT_EQ(Read(id, k.location), k.expected);
    } else {
      // The PC location was empty until this case, so its contact has the number 1; the phone's
      // has the id given above.
      EXPECT_EQ(Read(k.location == MEC_LOCATION_PC ? 1 : id, k.location), k.expected);
    }
  }
}

TEST_F(ContactStoreTest, BirthdayForms) {
  struct Case {
    const char* text;
    const char* stored;  // null: no row
  };
  // The eight-character form is rewritten with slashes. The dashed form and the seven-digit one
  // are stored as they came, and an empty birthday leaves no field row although the contact itself
  // is saved.
  const Case cases[] = {{"19800102", "4/1:1980/01/02"}, {"1980-01-02", "4/1:1980-01-02"}, {"", nullptr},
                        {"1980010", "4/1:1980010"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // Clears the previous case's contact together with its field rows, so that DataRows shows this
    // case alone.
    ASSERT_EQ(store_->DeleteAllContact(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
    Contact c;
    c.Add(PBK_KIND_BDAY, 0, k.text);
    ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
    EXPECT_EQ(DataRows(), k.stored ? std::vector<std::string>{k.stored} : std::vector<std::string>{});
  }
}

TEST_F(ContactStoreTest, OrganisationAndAddressTextsRoundTrip) {
  Contact c;
  // In the C++ literal four backslashes stand for two, so the builder is given two backslashes
  // before the first ";". It reads them and the ";" as part of the organisation's name.
  c.Add(PBK_KIND_ORG, 0, "Smith\\\\;Sons;Sales").Add(PBK_KIND_ADR, PBK_TYPE_WORK, "CN;GD;SZ;Main St 1;PO 9;518000;Lbl");
  // Follows the ORG node to its child list and takes the second child, because the unit comes
  // before the name there.
  ASSERT_EQ(std::string(static_cast<const char*>(
                static_cast<TC_PBK_FIELD*>(c.e.pFieldList->pValue->pData)->pNext->pValue->pData)),
            "Smith;Sons");  // the builder's own reading of the escaped name
  ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
  // The stored text has its escape back: without it the ";" in the name would split the
  // organisation into three parts on the next read.
  EXPECT_EQ(DataRows(), (std::vector<std::string>{"3/1:Smith\\\\;Sons;Sales", "2/3:CN;GD;SZ;Main St 1;PO 9;518000;Lbl"}));
  // The address is stored country first and label last, and the child list shows the same seven
  // parts in reverse.
  EXPECT_EQ(Read(1),
            "ORG{ORG;UNIT=Sales|ORG;NAME=Smith;Sons} "
            "ADR;WORK{LABEL=Lbl|POSTCODE=518000|POSTBOX=PO 9|STREET=Main St 1|CITY=SZ|PROVINCE=GD|COUNTRY=CN}");
}

TEST_F(ContactStoreTest, QuotesAndNonAsciiTextsRoundTrip) {
  Contact c;
  // Two adjacent quotes in the note must stay two; a store that undid its own quoting once too
  // often would return one.
  c.Name("O'Neil", "Zoë 李").Add(PBK_KIND_NOTE, 0, "it's '' done");
  ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Read(1), "N{GIVENNAME=Zoë 李|FAMILYNAME=O'Neil} NOTE:it's '' done");
}

TEST_F(ContactStoreTest, NamePartsAreCutOnAddButNotOnReplace) {
  std::string family(200, 'f');
  // Two-byte characters after one byte: 180 bytes would end inside a character.
  std::string given = "g";
  // One byte plus 100 two-byte characters makes 201 bytes, well over the limit of 180.
  for (int i = 0; i < 100; ++i) given += "é";
  Contact c;
  c.Name(family, given);
  ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
  std::string cutGiven = "g";
  // 1 + 89 * 2 = 179 bytes. A 90th character would need bytes 180 and 181, so the cut falls one
  // byte short of the limit to keep the text valid UTF-8.
  for (int i = 0; i < 89; ++i) cutGiven += "é";
  EXPECT_EQ(DataRows(), std::vector<std::string>{"6/0:" + family.substr(0, 180) + ";" + cutGiven + ";;;"});

  // The same entry is stored whole this time. It also shows that adding cut only the stored text
  // and left the caller's nodes at full length.
  ASSERT_EQ(store_->SetContact(c.e.uContactId, &c.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(DataRows(), std::vector<std::string>{"6/0:" + family + ";" + given + ";;;"});
}

TEST_F(ContactStoreTest, ReaderLeavesTheListOfAContactWithoutFields) {
  Contact empty;
  // An entry without fields is still a contact: it gets a number and can be read, but has no data
  // rows.
  ASSERT_EQ(store_->NewContact(&empty.e), MEC_ERROR_SUCCESS);
  EXPECT_TRUE(DataRows().empty());

  Contact zeroed;
  ASSERT_EQ(store_->GetContact(1, &zeroed.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(zeroed.e.pFieldList, nullptr);
  Contact held;
  held.Mobile("5");
  TC_PBK_FIELD* before = held.e.pFieldList;
  ASSERT_EQ(store_->GetContact(1, &held.e), MEC_ERROR_SUCCESS);
  // Compares the pointer itself: the old list is neither freed nor replaced. Callers that reuse an
  // entry must therefore clear it first, or a contact without fields will seem to have the
  // previous one's.
  EXPECT_EQ(held.e.pFieldList, before);
}

TEST_F(ContactStoreTest, ReplaceMakesTheStoredFieldsExactlyTheEntrys) {
  Contact c;
  c.Name("Old", "Name").Mobile("111").Add(PBK_KIND_NOTE, 0, "gone");
  ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
  Contact other;
  other.Name("Other", "One").Mobile("999");
  ASSERT_EQ(store_->NewContact(&other.e), MEC_ERROR_SUCCESS);

  Contact edit;
  edit.Name("New", "Name").Add(PBK_KIND_EMAIL, PBK_TYPE_HOME, "new@x").Add(PBK_KIND_TITLE, 0, "not kept");
  // The contact is chosen by the id argument; the entry's own uContactId is still 0 here.
  ASSERT_EQ(store_->SetContact(1, &edit.e), MEC_ERROR_SUCCESS);
  // A replace does not merge: the number and the note are gone because the new entry has neither,
  // and the title is dropped as it is on adding.
  EXPECT_EQ(Read(1), "N{GIVENNAME=Name|FAMILYNAME=New} EMAIL;HOME:new@x");
  EXPECT_EQ(Read(2), "N{GIVENNAME=One|FAMILYNAME=Other} TEL;CELL:999");
  EXPECT_EQ(store_->GetContactCount(MEC_LOCATION_PC), 2);
  std::u16string given, family;
  EXPECT_EQ(Find(u"111", given, family), MEC_ERROR_NO_MORE_RECORDS);

  // An id that is not stored changes nothing.
  EXPECT_EQ(store_->SetContact(42, &edit.e), MEC_ERROR_SUCCESS);
  // Success from SetContact therefore does not prove that the contact exists; no row is created
  // for an unknown id.
  EXPECT_EQ(store_->GetContactCount(MEC_LOCATION_PC), 2);
  // Two rows for contact 1, name and e-mail, and two for contact 2, name and number. Rows written
  // for the unknown id 42 would raise this.
  EXPECT_EQ(Rows("select count(*) from data;"), 4);

  // The location's rules hold for a replaced contact too.
  Contact sim(MEC_LOCATION_SIM);
  sim.e.uContactId = 3;
  sim.Name("S", "s");
  ASSERT_EQ(store_->NewContact(&sim.e), MEC_ERROR_SUCCESS);
  Contact simEdit(MEC_LOCATION_SIM);
  simEdit.Name("S", "t").Add(PBK_KIND_NOTE, 0, "no note on a SIM");
  ASSERT_EQ(store_->SetContact(3, &simEdit.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Read(3, MEC_LOCATION_SIM), "N{GIVENNAME=t|FAMILYNAME=S}");
}

TEST_F(ContactStoreTest, DeletingAContactTakesItsFieldRows) {
  Contact a, b;
  a.Name("Doe", "John").Mobile("5550001");
  b.Name("Roe", "Jane").Mobile("5550002");
  ASSERT_EQ(store_->NewContact(&a.e), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->NewContact(&b.e), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->DeleteContact(1, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->GetContactCount(MEC_LOCATION_PC), 1);
  // Only the second contact's rows are left. Rows that stayed behind would let the number lookup
  // name a deleted contact.
  EXPECT_EQ(DataRows(), (std::vector<std::string>{"6/0:Roe;Jane;;;", "5/2:5550002"}));
  std::u16string given, family;
  EXPECT_EQ(Find(u"5550001", given, family), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(Find(u"5550002", given, family), MEC_ERROR_SUCCESS);
  // The editor saves by delete and new: no rows pile up.
  ASSERT_EQ(store_->DeleteContact(2, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  // The entry still holds its fields after the delete, so it can be stored again as it is, and the
  // store writes a number into it afresh.
  ASSERT_EQ(store_->NewContact(&b.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows("select count(*) from data;"), 2);
}

TEST_F(ContactStoreTest, PcContactsBelongToTheirUser) {
  // Changes the current user and leaves it changed, so each check below sets the name it needs.
  // The name is also the family name, which puts the apostrophe of O'Brien into the row twice.
  auto add = [&](const char* user, _MEC_LOCATION location, const char* number) {
    CBI_DBOP::SetName(user);
    Contact c(location);
    c.Name(user, "x").Mobile(number);
    ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
  };
  add("", MEC_LOCATION_PC, "1000001");
  add("O'Brien", MEC_LOCATION_PC, "1000002");
  add("bob", MEC_LOCATION_PC, "1000003");
  add("bob", MEC_LOCATION_PHONE, "1000004");

  CBI_DBOP::SetName("O'Brien");
  // O'Brien sees the contact of no user and his own, but not bob's.
  EXPECT_EQ(store_->GetContactCount(MEC_LOCATION_PC), 2);
  EXPECT_EQ(store_->GetContactCount(MEC_LOCATION_PHONE), 1);  // no user filter away from the PC
  std::vector<UINT> seen;
  Contact c(MEC_LOCATION_PC);
  for (_MEC_ERROR rc = store_->GetFirstContact(&c.e); rc == MEC_ERROR_SUCCESS; rc = store_->GetNextContact(&c.e)) {
    seen.push_back(c.e.uContactId);
    // The next read would otherwise find the old list still in the entry; each contact has to
    // start from an empty one.
    c.Clear();
  }
  EXPECT_EQ(seen, (std::vector<UINT>{1, 2}));

  // Deletes what O'Brien can see: his own contact and the one of no user. Bob's PC contact and his
  // phone contact remain.
  ASSERT_EQ(store_->DeleteAllContact(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  CBI_DBOP::SetName("bob");
  EXPECT_EQ(store_->GetContactCount(MEC_LOCATION_PC), 1);
  EXPECT_EQ(Rows("select count(*) from raw_contacts;"), 2);
  EXPECT_EQ(Rows("select count(*) from data;"), 4);  // bob's two contacts keep their fields
}

// A listing reads every contact's fields in one pass when it starts; each
// contact still gets its own fields, whatever order the ids and rows were
// written in, a contact without fields gets none, and a change this process
// makes to a later contact during the walk is what that contact shows.
TEST_F(ContactStoreTest, AWalkGivesEachContactItsOwnFieldsAndSeesChangesMadeMeanwhile) {
  // Contact ids against the order of writing, so the listing (by id) and the
  // field rows (by when they were written) run in different orders.
  for (UINT id : {3u, 1u, 4u, 2u}) {
    Contact c(MEC_LOCATION_PHONE);
    c.e.uContactId = id;
    // Contact 4 gets no fields, to show that it does not inherit those of a neighbour in the
    // listing.
    if (id != 4) c.Name("F" + std::to_string(id), "G" + std::to_string(id)).Mobile(std::to_string(id) + "00");
    ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
  }
  auto walk = [&](const std::function<void(UINT)>& during) {
    std::map<UINT, std::string> seen;
    Contact c(MEC_LOCATION_PHONE);
    for (_MEC_ERROR rc = store_->GetFirstContact(&c.e); rc == MEC_ERROR_SUCCESS; rc = store_->GetNextContact(&c.e)) {
      // The text must be taken before Clear, which frees the list that Describe walks.
      seen[c.e.uContactId] = Describe(c.e.pFieldList);
      c.Clear();
      // Runs between two contacts: the current one is already recorded and the next is not yet
      // asked for. The id is read after Clear, so Clear must leave it in place.
      during(c.e.uContactId);
    }
    return seen;
  };
  const std::map<UINT, std::string> stored = {
      {1, "N{GIVENNAME=G1|FAMILYNAME=F1} TEL;CELL:100"},
      {2, "N{GIVENNAME=G2|FAMILYNAME=F2} TEL;CELL:200"},
      {3, "N{GIVENNAME=G3|FAMILYNAME=F3} TEL;CELL:300"},
      {4, ""},
  };
  // First a walk without changes, as the baseline: the ids were written as 3, 1, 4, 2, and each
  // must still get its own rows.
  EXPECT_EQ(walk([](UINT) {}), stored);

  // Another store object of this process replaces contact 3 and removes the
  // fields of 2 while the walk is at contact 1.
  TestStore other;
  ASSERT_EQ(other.OpenDB(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  auto changed = walk([&](UINT id) {
    // Changes are made once, at contact 1, when the walk has already read all fields but has not
    // handed out contacts 2 and 3. Fields kept from the start of the walk would be out of date for
    // both.
    if (id != 1) return;
    Contact replaced(MEC_LOCATION_PHONE);
    replaced.Name("New", "Three");
    ASSERT_EQ(other.SetContact(3, &replaced.e), MEC_ERROR_SUCCESS);
    Contact none(MEC_LOCATION_PHONE);
    // Replacing with an entry that has no fields removes the rows of contact 2 but keeps the
    // contact, so the walk still reaches it.
    ASSERT_EQ(other.SetContact(2, &none.e), MEC_ERROR_SUCCESS);
  });
  // Contact 1 was handed out before the change and keeps its fields as they were.
  EXPECT_EQ(changed[1], stored.at(1));
  EXPECT_EQ(changed[2], "");
  EXPECT_EQ(changed[3], "N{GIVENNAME=Three|FAMILYNAME=New}");
  other.CloseDB(MEC_MODULE_CONTACTS);
}

TEST_F(ContactStoreTest, NumberLookup) {
  Contact a, b, c, d, e, f;
  a.Name("Short", "Five").Mobile("12345");
  b.Name("Li", "Lei").Mobile("+8613912345678");
  c.Name("Shorter", "ByOne").Mobile("3912345678");
  d.Name("NoSeparators", "").Add(PBK_KIND_TEL, 0, "7654321");
  e.Name("Hansen", "Ole").Mobile("+4791234567");
  f.Name("Local", "Kim").Mobile("0291234568");
  for (Contact* k : {&a, &b, &c, &d, &e, &f}) ASSERT_EQ(store_->NewContact(&k->e), MEC_ERROR_SUCCESS);
  // Contact::Name cannot leave out the separators: it stores "NoSeparators;;;;". The row is
  // therefore rewritten by hand to get a name without ";".
  ASSERT_EQ(store_->ExecSql(db_, "update data set data1 = 'Plain' where data1 = 'NoSeparators;;;;';"), 0);

  struct Case {
    std::u16string number;
    _MEC_ERROR rc;
    std::u16string given, family;
  };
  // "+61291234568" finds "0291234568" because the number after the code 61 may be stored with a
  // leading 0. "+4413912345678" passes over the entry stored under +86 and finds "3912345678",
  // which has no code to contradict it. "03912345678" finds neither, since its extra 0 is in no
  // stored number.
  const Case cases[] = {
      {u"12345", MEC_ERROR_SUCCESS, u"Five", u"Short"},
      {u"1234", MEC_ERROR_NO_MORE_RECORDS, u"", u""},   // short numbers match exactly
      {u"2345", MEC_ERROR_NO_MORE_RECORDS, u"", u""},
      {u"13912345678", MEC_ERROR_SUCCESS, u"Lei", u"Li"},  // a suffix of the stored number
      {u"+8613912345678", MEC_ERROR_SUCCESS, u"Lei", u"Li"},
      {u"03912345678", MEC_ERROR_NO_MORE_RECORDS, u"", u""},
      {u"7654321", MEC_ERROR_SUCCESS, u"Plain", u"Plain"},  // a name without ";" goes to both
      // A whole number with its country code: the same line stored with the
      // same code ("+" or "00") or without one, never one stored with
      // another code that ends in the same digits.
      {u"91234567", MEC_ERROR_SUCCESS, u"Ole", u"Hansen"},
      {u"+4791234567", MEC_ERROR_SUCCESS, u"Ole", u"Hansen"},
      {u"+61291234567", MEC_ERROR_NO_MORE_RECORDS, u"", u""},
      {u"+61291234568", MEC_ERROR_SUCCESS, u"Kim", u"Local"},
      {u"+4413912345678", MEC_ERROR_SUCCESS, u"ByOne", u"Shorter"},
      // Pattern characters from a sender match only themselves.
      {u"%%%%%%%%", MEC_ERROR_NO_MORE_RECORDS, u"", u""},
      {u"%2345678", MEC_ERROR_NO_MORE_RECORDS, u"", u""},
      {u"1391234567_", MEC_ERROR_NO_MORE_RECORDS, u"", u""},
      {u"\\3912345678", MEC_ERROR_NO_MORE_RECORDS, u"", u""},
      {u"'; drop table data; --", MEC_ERROR_NO_MORE_RECORDS, u"", u""},
      {u"", MEC_ERROR_NO_MORE_RECORDS, u"", u""},
  };
  for (const Case& k : cases) {
    // Puts the number into the failure message, in UTF-8 so that it can be printed.
    SCOPED_TRACE(velmar::Utf16ToUtf8(k.number));
    std::u16string given, family;
    EXPECT_EQ(Find(k.number, given, family), k.rc);
    // For the numbers that are not found both names must be empty, so nothing of a near match
    // leaks out.
    EXPECT_EQ(given, k.given);
    EXPECT_EQ(family, k.family);
  }
  // None of the numbers above changed the table, not even the one that reads as SQL.
  EXPECT_EQ(store_->GetContactCount(MEC_LOCATION_PC), 6);
  // Stored as "00" and the country code: the same line.
  ASSERT_EQ(store_->ExecSql(db_, "update data set data1 = '004791234567' where data1 = '+4791234567';"), 0);
  std::u16string given, family;
  EXPECT_EQ(Find(u"+4791234567", given, family), MEC_ERROR_SUCCESS);
  EXPECT_EQ(given, u"Ole");
  // The digits after the code are the same, but 33 is not 47, and a code stored as "00" counts
  // just as one stored with "+".
  EXPECT_EQ(Find(u"+3391234567", given, family), MEC_ERROR_NO_MORE_RECORDS);
}

// Every window names a caller alike: after this user's own PC contact, else
// the phone's copy, else the SIM's, else the second SIM's; never after
// another user's PC contact. The copies are written in the order that puts
// each losing one first in the engine's way.
TEST_F(ContactStoreTest, NumberLookupNamesThisUsersPcContactThenThePhonesThenTheSims) {
  auto add = [&](const char* user, _MEC_LOCATION location, const std::string& family, const std::string& number) {
    CBI_DBOP::SetName(user);
    Contact c(location);
    // Every SIM and phone contact here shares the id 7, while the PC gives its own numbers. The
    // lookup must still join each number to its own name, so it cannot treat this id as unique.
    c.e.uContactId = 7;
    c.Name(family, "x").Mobile(number);
    ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
  };
  // Held by every store.
  add("bob", MEC_LOCATION_PC, "Bob's", "+4930123456");
  add("ann", MEC_LOCATION_SIM2, "Sim2", "+4930123456");
  add("ann", MEC_LOCATION_SIM, "Sim", "+4930123456");
  add("ann", MEC_LOCATION_PHONE, "Phone", "+4930123456");
  add("ann", MEC_LOCATION_PC, "Schmidt-Größ ☕", "+4930123456");
  // Held by the phone and the SIMs, by the SIMs, by the second SIM alone.
  add("ann", MEC_LOCATION_SIM, "SimToo", "5550001");
  add("ann", MEC_LOCATION_PHONE, "OnlyOnThePhone", "5550001");
  add("ann", MEC_LOCATION_SIM2, "Sim2Too", "+4791234567");
  // Stored without a country code, while the second SIM holds the full "+4791234567". The first
  // SIM must still win for the full number: the place of a copy outranks how closely its number
  // matches.
  add("ann", MEC_LOCATION_SIM, "OnlyOnTheSim", "91234567");
  add("ann", MEC_LOCATION_SIM2, "OnlyOnTheSecondSim", "5550003");
  // Another user's PC contact beside the SIM's copy, and alone.
  add("bob", MEC_LOCATION_PC, "Bob's", "5550004");
  // Bob gets his own PC contact for this number, while ann gets the SIM's: the hidden PC copy must
  // not win the ranking and then leave her with no name.
  add("ann", MEC_LOCATION_SIM, "SimNotBob", "5550004");
  add("bob", MEC_LOCATION_PC, "Bob's", "5550005");

  // The same number gives different names by user: "+4930123456" is ann's contact for ann, Bob's
  // for bob, and for carl, who has no PC contact, the phone's copy. "5550005" exists only on bob's
  // PC, so ann and carl find nothing.
  const struct {
    const char* user;
    std::u16string number;
    _MEC_ERROR rc;
    std::u16string family;
  } cases[] = {
      {"ann", u"+4930123456", MEC_ERROR_SUCCESS, u"Schmidt-Größ ☕"},
      {"ann", u"30123456", MEC_ERROR_SUCCESS, u"Schmidt-Größ ☕"},
      {"ann", u"5550001", MEC_ERROR_SUCCESS, u"OnlyOnThePhone"},
      {"ann", u"+4791234567", MEC_ERROR_SUCCESS, u"OnlyOnTheSim"},
      {"ann", u"91234567", MEC_ERROR_SUCCESS, u"OnlyOnTheSim"},
      {"ann", u"5550003", MEC_ERROR_SUCCESS, u"OnlyOnTheSecondSim"},
      {"ann", u"5550004", MEC_ERROR_SUCCESS, u"SimNotBob"},
      {"ann", u"5550005", MEC_ERROR_NO_MORE_RECORDS, u""},
      {"bob", u"+4930123456", MEC_ERROR_SUCCESS, u"Bob's"},
      {"bob", u"5550004", MEC_ERROR_SUCCESS, u"Bob's"},
      {"carl", u"+4930123456", MEC_ERROR_SUCCESS, u"Phone"},
      {"carl", u"5550005", MEC_ERROR_NO_MORE_RECORDS, u""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.user) + " " + velmar::Utf16ToUtf8(k.number));
    // Must be set before each lookup: the filling above left bob as the current user, and the
    // cases switch between users.
    CBI_DBOP::SetName(k.user);
    std::u16string given, family;
    EXPECT_EQ(Find(k.number, given, family), k.rc);
    EXPECT_EQ(family, k.family);
  }
}

// A copy without a name, or whose name is only blanks (a first name of one
// space), gives way to the next copy that has one; blanks around a name do
// not make it blank.
TEST_F(ContactStoreTest, NumberLookupPassesOverACopyWithoutAName) {
  // The SIM ranks below the PC, so its name can appear only when the PC copy is passed over.
  Contact sim(MEC_LOCATION_SIM);
  sim.e.uContactId = 3;
  sim.Name("", "Ole Hansen").Mobile("+4791234567");
  ASSERT_EQ(store_->NewContact(&sim.e), MEC_ERROR_SUCCESS);
  // An absent name is told apart from one with empty parts: a null family skips the name field
  // altogether, while "" stores a name row with nothing in it.
  const struct {
    const char* what;
    const char* family;  // null: no name at all
    const char* given;
    std::u16string found;
  } cases[] = {
      {"no name", nullptr, nullptr, u"Ole Hansen"},
      {"a first name of one space", "", " ", u"Ole Hansen"},
      {"empty parts", "", "", u"Ole Hansen"},
      {"tabs, no-break and ideographic spaces", "\t\xC2\xA0", "\xE3\x80\x80 ", u"Ole Hansen"},
      {"blanks around a name", " ", " Per ", u" Per "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Contact pc(MEC_LOCATION_PC);
    if (c.family) pc.Name(c.family, c.given);
    pc.Mobile("+4791234567");
    ASSERT_EQ(store_->NewContact(&pc.e), MEC_ERROR_SUCCESS);
    std::u16string given, family;
    ASSERT_EQ(Find(u"+4791234567", given, family), MEC_ERROR_SUCCESS);
    // " Per " comes back with its blanks: they are ignored in deciding whether there is a name,
    // not trimmed from the result.
    EXPECT_EQ(given, c.found);
    // Without this the PC contact of one case would still hold the number in the next. NewContact
    // wrote the number used here into the entry.
    ASSERT_EQ(store_->DeleteContact(pc.e.uContactId, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  }
}

TEST_F(ContactStoreTest, NumberLookupNamesFitTheCallersBuffers) {
  std::string longPart(300, 'n');
  Contact c;
  c.Name(longPart, "x" + longPart).Mobile("5551234");
  ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
  // Adding cuts each name part at 180 bytes, too short to fill the buffers. A replace keeps all
  // 300 characters, which is what the lookup has to cut.
  ASSERT_EQ(store_->SetContact(1, &c.e), MEC_ERROR_SUCCESS);  // keeps the parts whole

  // Ten elements longer than the 260 the lookup may use. The "#" filling makes a write past that
  // limit visible without running off the array.
  WCHAR given[270], family[270];
  std::fill(std::begin(given), std::end(given), u'#');
  std::fill(std::begin(family), std::end(family), u'#');
  ASSERT_EQ(store_->FindContactByNumber(u"5551234", given, family), MEC_ERROR_SUCCESS);
  // 259 characters and the terminator fill the 260 elements exactly. The given name keeps its
  // leading "x" and so has room for 258 of the others.
  EXPECT_EQ(std::u16string(family), std::u16string(259, u'n'));
  EXPECT_EQ(std::u16string(given), u"x" + std::u16string(258, u'n'));
  for (int i = 260; i < 270; ++i) {
    EXPECT_EQ(given[i], u'#');
    EXPECT_EQ(family[i], u'#');
  }
}

TEST_F(ContactStoreTest, AFailingFieldRowLeavesNoContact) {
  // The trigger makes the engine refuse one chosen field row, so that a save fails halfway through
  // a contact and not at its start.
  ASSERT_EQ(store_->ExecSql(db_, "CREATE TRIGGER refuse BEFORE INSERT ON data WHEN NEW.data1 = 'boom' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            0);
  Contact kept;
  kept.Name("Kept", "k").Mobile("1");
  ASSERT_EQ(store_->NewContact(&kept.e), MEC_ERROR_SUCCESS);

  Contact c;
  // The refused note stands between the name and the number, so there is already something to undo
  // when the failure comes.
  c.Name("Doe", "John").Add(PBK_KIND_NOTE, 0, "boom").Mobile("2");
  EXPECT_EQ(store_->NewContact(&c.e), MEC_ERROR_DATABASE);
  // The caller's id stays 0: a number is written back only for a contact that was really stored.
  EXPECT_EQ(c.e.uContactId, 0u);
  EXPECT_EQ(Rows("select count(*) from raw_contacts;"), 1);
  // Only the name and number of the first contact are left; the name row of the refused one was
  // rolled back with it.
  EXPECT_EQ(Rows("select count(*) from data;"), 2);

  // A replace that fails keeps the contact as it was.
  EXPECT_EQ(store_->SetContact(1, &c.e), MEC_ERROR_DATABASE);
  // A replace has to remove the old rows as well as write new ones, so both steps must be undone
  // together for this to read as before.
  EXPECT_EQ(Read(1), "N{GIVENNAME=k|FAMILYNAME=Kept} TEL;CELL:1");

  // And the store is usable afterwards: no transaction was left open.
  Contact next;
  next.Mobile("3");
  ASSERT_EQ(store_->NewContact(&next.e), MEC_ERROR_SUCCESS);
  // The failed contact used up no number, so the next one follows directly on 1.
  EXPECT_EQ(next.e.uContactId, 2u);
}

// A contact is stored whole however many fields it has and however long its
// statements are; only a field beyond kMaxStoredFieldBytes is cut.
TEST_F(ContactStoreTest, LargeContactsAreStoredWhole) {
  Contact many;
  for (int i = 0; i < 250; ++i) many.Mobile(std::to_string(i));
  ASSERT_EQ(store_->NewContact(&many.e), MEC_ERROR_SUCCESS);
  // One row for each of the numbers "0" to "249", without a limit on the fields of one contact.
  EXPECT_EQ(Rows("select count(*) from data;"), 250);

  // About 650 CJK characters: a statement of some 2 KB.
  std::string note;
  // 700 characters of three bytes each make 2100 bytes for the note alone.
  for (int i = 0; i < 700; ++i) note += "\xE4\xB8\xAD";
  Contact cjk;
  cjk.Name("Long", "Note").Add(PBK_KIND_NOTE, 0, note);
  ASSERT_EQ(store_->NewContact(&cjk.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Read(cjk.e.uContactId), "N{GIVENNAME=Note|FAMILYNAME=Long} NOTE:" + note);

  // Quotes double when escaped and are kept all the same.
  Contact quoted;
  // Doubled for the statement these become 10,000 characters, so space reckoned from the unescaped
  // length would be too small.
  quoted.Add(PBK_KIND_NOTE, 0, std::string(5000, '\''));
  ASSERT_EQ(store_->NewContact(&quoted.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Read(quoted.e.uContactId), "NOTE:" + std::string(5000, '\''));

  // Beyond the cap a text is cut, at a character boundary.
  std::string huge = "x";
  while (huge.size() < kMaxStoredFieldBytes + 10) huge += "\xE4\xB8\xAD";
  Contact big;
  big.Add(PBK_KIND_NOTE, 0, huge);
  ASSERT_EQ(store_->NewContact(&big.e), MEC_ERROR_SUCCESS);
  // One byte for the "x" and then as many whole three-byte characters as fit. With a cap of 12,
  // for example, 11 / 3 * 3 = 9 and the text keeps 10 bytes, as the next character would end at
  // byte 13.
  std::string kept = huge.substr(0, 1 + (kMaxStoredFieldBytes - 1) / 3 * 3);
  EXPECT_EQ(Read(big.e.uContactId), "NOTE:" + kept);

  // A replace takes the same road.
  ASSERT_EQ(store_->SetContact(cjk.e.uContactId, &many.e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->GetContactCount(MEC_LOCATION_PC), 4);
  // The first contact's 250 numbers, the same 250 now in the replaced contact, and one note each
  // for the other two. The replaced contact's former name and note are gone.
  EXPECT_EQ(Rows("select count(*) from data;"), 250 + 250 + 1 + 1);
}

// A ";" inside a name part survives the store and the number lookup.
TEST_F(ContactStoreTest, SemicolonsInsideNamePartsRoundTrip) {
  Contact c;
  // The backslash marks a ";" that belongs to a part; the unmarked ones separate the parts.
  c.Add(PBK_KIND_N, 0, "Smith\\; Jones;Ann\\;Marie;;;").Mobile("5550001");
  ASSERT_EQ(Describe(c.e.pFieldList), "N{GIVENNAME=Ann;Marie|FAMILYNAME=Smith; Jones} TEL;CELL:5550001");
  ASSERT_EQ(store_->NewContact(&c.e), MEC_ERROR_SUCCESS);
  // The row keeps the escapes although the nodes hold plain text, so the writer must put them
  // back. Otherwise "Smith; Jones" would split and shift the given name into the wrong part.
  EXPECT_EQ(DataRows(), (std::vector<std::string>{"6/0:Smith\\; Jones;Ann\\;Marie;;;", "5/2:5550001"}));
  EXPECT_EQ(Read(1), "N{GIVENNAME=Ann;Marie|FAMILYNAME=Smith; Jones} TEL;CELL:5550001");
  std::u16string given, family;
  ASSERT_EQ(Find(u"5550001", given, family), MEC_ERROR_SUCCESS);
  // The lookup takes the name from the stored text, so it has to undo the escapes just as the
  // reader does.
  EXPECT_EQ(family, u"Smith; Jones");
  EXPECT_EQ(given, u"Ann;Marie");
}

TEST_F(ContactStoreTest, ClosedDatabaseAndMissingRecords) {
  Contact c;
  _MEC_GROUP g{};
  WCHAR out[260] = {};
  // The database is still open here, so these codes come from the missing arguments alone.
  EXPECT_EQ(store_->GetFirstContact(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->NewContact(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SetContact(1, nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetFirstGroup(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->FindContactByNumber(nullptr, out, out), MEC_ERROR_MISSING_ARGUMENT);
  // A search by name is refused even with an open database and valid arguments.
  EXPECT_EQ(store_->FindContactByName("x", &c.e), MEC_ERROR_NOT_SUPPORTED);

  store_->CloseDB(MEC_MODULE_CONTACTS);
  // The counts return the number itself and have no room for an error code, so callers must check
  // for -1 before using the result.
  EXPECT_EQ(store_->GetContactCount(MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetGroupCount(MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetFirstContact(&c.e), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetNextContact(&c.e), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetContact(1, &c.e), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->NewContact(&c.e), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SetContact(1, &c.e), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteContact(1, MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteAllContact(MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->FindContactByNumber(u"123", out, out), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetFirstGroup(&g), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetGroup(1, &g), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SaveGroup(&g), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SetGroup(&g), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteGroup(1, MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteAllGroup(MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
}

TEST_F(ContactStoreTest, EngineErrorsAnswerTheirCodes) {
  // The handle stays open and the data table stays in place, so the calls below fail in the engine
  // on the missing tables, not on the check for a closed database.
  ASSERT_EQ(store_->ExecSql(db_, "DROP TABLE raw_contacts; DROP TABLE PBGroup;"), 0);
  Contact c;
  c.Mobile("1");
  _MEC_GROUP g{};
  g.eLocation = MEC_LOCATION_PC;
  EXPECT_EQ(store_->GetContactCount(MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetFirstContact(&c.e), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->NewContact(&c.e), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SetContact(1, &c.e), MEC_ERROR_DATABASE);
  // Contact deletes turn an engine error into this code, while deleting all groups, further down,
  // answers MEC_ERROR_DATABASE. Callers cannot treat the two alike.
  EXPECT_EQ(store_->DeleteContact(1, MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->DeleteAllContact(MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->GetGroupCount(MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetFirstGroup(&g), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SaveGroup(&g), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->DeleteAllGroup(MEC_LOCATION_PC), MEC_ERROR_DATABASE);
}

TEST_F(ContactStoreTest, GroupsOfALocationForTheCurrentUser) {
  auto save = [&](UINT id, const char* name, _MEC_LOCATION location) {
    _MEC_GROUP g{};
    g.uSize = sizeof g;
    g.uGroupId = id;
    // snprintf cuts a long name to the field and always terminates it.
    std::snprintf(g.szGroupName, sizeof g.szGroupName, "%s", name);
    g.eLocation = location;
    ASSERT_EQ(store_->SaveGroup(&g), MEC_ERROR_SUCCESS);
  };
  save(1, "Friends", MEC_LOCATION_PC);
  save(65282, "Family's", MEC_LOCATION_PC);
  save(3, "Phone mates", MEC_LOCATION_PHONE);
  // The owned groups are inserted directly, so that one belongs to alice and one to another user.
  // Location 2 is the PC.
  ASSERT_EQ(store_->ExecSql(db_, "insert into PBGroup(GroupID, GroupName, Location, Username) values"
                                 "(9, 'Alice only', 2, 'alice'), (10, 'Bob only', 2, 'bob');"),
            0);
  CBI_DBOP::SetName("alice");

  // The count and the listing disagree on purpose: it includes bob's group, which alice's listing
  // below leaves out.
  EXPECT_EQ(store_->GetGroupCount(MEC_LOCATION_PC), 4);  // every user's rows
  EXPECT_EQ(store_->GetGroupCount(MEC_LOCATION_PHONE), 1);
  std::vector<std::string> listed;
  _MEC_GROUP g{};
  g.eLocation = MEC_LOCATION_PC;
  for (_MEC_ERROR rc = store_->GetFirstGroup(&g); rc == MEC_ERROR_SUCCESS; rc = store_->GetNextGroup(&g)) {
    EXPECT_EQ(g.eLocation, MEC_LOCATION_PC);
    listed.push_back(std::to_string(g.uGroupId) + ":" + g.szGroupName);
    // Wipes the record before the next call, which shows that GetNextGroup relies on the store's
    // own walk and not on what the caller hands back. The location checked at the top of the loop
    // is therefore written by the store each time.
    g = _MEC_GROUP{};
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"1:Friends", "65282:Family's", "9:Alice only"}));

  _MEC_GROUP one{};
  one.eLocation = MEC_LOCATION_PC;
  // Reading by id applies the user filter too: group 10 exists but is bob's.
  EXPECT_EQ(store_->GetGroup(10, &one), MEC_ERROR_NO_MORE_RECORDS);
  ASSERT_EQ(store_->GetGroup(65282, &one), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(one.szGroupName, "Family's");
  std::snprintf(one.szGroupName, sizeof one.szGroupName, "Kin 'n' kith");
  // SetGroup takes the id from the record just read, so only the name differs. The quotes in it
  // must survive the update as they did the insert.
  ASSERT_EQ(store_->SetGroup(&one), MEC_ERROR_SUCCESS);
  _MEC_GROUP again{};
  again.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetGroup(65282, &again), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(again.szGroupName, "Kin 'n' kith");

  ASSERT_EQ(store_->DeleteGroup(1, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->GetGroupCount(MEC_LOCATION_PC), 3);
  // Four groups less the one deleted leaves three, and bob's is among them. It goes as well,
  // although alice can neither list nor read it.
  ASSERT_EQ(store_->DeleteAllGroup(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);  // no user filter
  EXPECT_EQ(store_->GetGroupCount(MEC_LOCATION_PC), 0);
  EXPECT_EQ(store_->GetGroupCount(MEC_LOCATION_PHONE), 1);
  _MEC_GROUP none{};
  none.eLocation = MEC_LOCATION_PC;
  EXPECT_EQ(store_->GetFirstGroup(&none), MEC_ERROR_NO_MORE_RECORDS);
}

TEST_F(ContactStoreTest, GroupNamesAreBoundedBothWays) {
  // A stored name longer than the record's field.
  std::string longName(1500, 'g');
  ASSERT_EQ(store_->ExecSql(db_, ("insert into PBGroup(GroupID, GroupName, Location) values(1, '" + longName + "', 2);")
                                     .c_str()),
            0);
  _MEC_GROUP g{};
  g.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstGroup(&g), MEC_ERROR_SUCCESS);
  // The field holds 1024 bytes, so 1023 characters fit beside the terminator; the remaining 477 of
  // the stored name are dropped.
  EXPECT_EQ(std::string(g.szGroupName), longName.substr(0, 1023));

  // A caller's name that fills the whole field without a terminator.
  _MEC_GROUP full{};
  full.uGroupId = 2;
  full.eLocation = MEC_LOCATION_PC;
  // With no terminator in the field, the save must stop at the field's size; a plain string read
  // would run on into whatever follows it.
  std::memset(full.szGroupName, 'h', sizeof full.szGroupName);
  ASSERT_EQ(store_->SaveGroup(&full), MEC_ERROR_SUCCESS);
  QueryTable t(db_, "select length(GroupName) from PBGroup where GroupID = 2;");
  // All 1024 characters are stored, one more than the reader can return, because the record needs
  // its last byte for the terminator.
  EXPECT_EQ(t.Int(1, 0), 1024);
}
