// The desktop address-book exchange: the field mapping both ways, its
// remembered choices and dialogs, the vdir address book read and written
// beside the desktop's card tool (khard), and the export and import
// commands of the contacts window against the test's device layer and a
// scriptable address book that fails where a test asks.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/AddressBookDialogs.h"
#include "plugins/contacts/exchange/FieldMapping.h"
#include "plugins/contacts/exchange/VdirAddressBook.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"

using namespace contacts;
using namespace contacts::test;
namespace vt = velmar::testing;
using P = BookProperty;

namespace {

// Gives the property's spelling for the log lines and for the refusal message. The table is
// indexed by the enum's value, so its entries must stand in the enum's order; Count itself has no
// entry and must not be passed.
const char* Name(P p) {
  static const char* kNames[] = {
      "FullName", "FirstName", "LastName", "MiddleName", "AssistantTelephoneNumber", "BusinessTelephoneNumber",
      "Business2TelephoneNumber", "CallbackTelephoneNumber", "CarTelephoneNumber", "CompanyMainTelephoneNumber",
      "HomeTelephoneNumber", "Home2TelephoneNumber", "ISDNNumber", "MobileTelephoneNumber", "OtherTelephoneNumber",
      "PagerNumber", "PrimaryTelephoneNumber", "RadioTelephoneNumber", "TelexNumber", "TTYTDDTelephoneNumber",
      "HomeFaxNumber", "BusinessFaxNumber", "OtherFaxNumber", "Email1Address", "Email2Address", "Email3Address",
      "HomeAddressCountry", "HomeAddressState", "HomeAddressCity", "HomeAddressStreet", "HomeAddressPostalCode",
      "CompanyName", "Body", "Nickname", "Email1AddressType"};
  // This catches a property added without a name, but not two names that changed places: the sizes
  // would still agree and the log would simply show the wrong property.
  static_assert(std::size(kNames) == static_cast<size_t>(P::Count));
  return kNames[static_cast<int>(p)];
}

// ------------------------------------------------------------ the test's book

// What the scripted book does and records, shared by all its objects.
struct Script {
  bool createFails = false;
  bool noFolder = false;
  // Counted over all items together, because the counter lives here and not in the item. With four
  // sets for each contact, 5 hits the first set of the second contact. Zero turns it off, since
  // the counter is raised to 1 before it is first compared.
  int failAtSet = 0;     // the n-th property set (from 1) of the whole run fails
  // Zero turns this off as well: the walk's numbers start at 1.
  int notContactAt = 0;  // the n-th item (from 1) of the walk is no contact
  std::vector<std::map<P, std::string>> items;  // what the walk gives
  int count = -1;                                // the count told (-1: the items')
  // What happened, in order: "set Prop=text", "birthday y-m-d", "save".
  std::vector<std::string> log;
  // One copy of the item's texts for each Save, in the order of the saves; birthdays appear in the
  // log but not here.
  std::vector<std::map<P, std::string>> saved;
  // A refused set is counted too, so only one set of a run can hit failAtSet.
  int sets = 0;
  // Equal numbers after a command mean that each session, folder, item list and item it was handed
  // has been destroyed, also when an exception ended the work.
  int released = 0, made = 0;
};

// Base of the book's objects that keeps the made and released counts. It holds a reference, so the
// Script must outlive every object made from it. Assigning a fresh Script{} to the same variable
// keeps the reference valid but sets both counts to zero, so that belongs between runs, when no
// object is alive.
struct Counted {
  explicit Counted(Script& s) : script(s) { ++script.made; }
  ~Counted() { ++script.released; }
  Script& script;
};

// One class plays both sides of the interface: the walk hands it out as a BookItem, and AsContact
// turns it into the ContactItem that the mapping reads or writes. Items from Add start without
// texts, items from the walk with those of the script.
class ScriptItem : public ContactItem, public BookItem, Counted {
 public:
  ScriptItem(Script& s, std::map<P, std::string> texts, bool contact)
      : Counted(s), texts_(std::move(texts)), contact_(contact) {}
  // The counter is raised and compared before anything is recorded, so a refused property leaves
  // neither a log line nor a text behind.
  void SetText(P p, const std::string& text) override {
    if (++script.sets == script.failAtSet) throw AddressBookError("The property " + std::string(Name(p)) + " was refused.");
    script.log.push_back(std::string("set ") + Name(p) + "=" + text);
    texts_[p] = text;
  }
  // A property that was never set reads as empty text, so a caller cannot tell it from one set to
  // "".
  std::string Text(P p) const override {
    auto it = texts_.find(p);
    return it == texts_.end() ? "" : it->second;
  }
  void SetBirthday(const BookDate& d) override {
    script.log.push_back("birthday " + std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
                         std::to_string(d.day));
    birthday_ = d;
  }
  BookDate Birthday() const override { return birthday_; }
  // Takes a copy of the texts as they are now; what is set on the item afterwards does not change
  // the saved record.
  void Save() override {
    script.log.push_back("save");
    script.saved.push_back(texts_);
  }
  // The result points into this same object, so it is valid only as long as the BookItem it was
  // asked from is held.
  ContactItem* AsContact() override { return contact_ ? this : nullptr; }
  // Public so that a test can give an item its birthday directly; SetBirthday would leave a line
  // in the log.
  BookDate birthday_;

 private:
  std::map<P, std::string> texts_;
  bool contact_;
};

class ScriptItems : public BookItems, Counted {
 public:
  using Counted::Counted;
  // A count of zero or more overrides the number of items, so the told count and the walk can be
  // made to differ.
  int Count() override { return script.count >= 0 ? script.count : static_cast<int>(script.items.size()); }
  std::unique_ptr<ContactItem> Add() override { return std::make_unique<ScriptItem>(script, std::map<P, std::string>{}, true); }
  // Rewinds first, so a second GetFirst on the same object starts the walk again.
  std::unique_ptr<BookItem> GetFirst() override {
    next_ = 0;
    return GetNext();
  }
  // Raises next_ before making the item, so next_ is then the item's number from 1. With
  // notContactAt = 3 the third call compares 3 with 3 and gives an item whose AsContact is null.
  // Past the last item the result is null, and stays so until GetFirst rewinds.
  std::unique_ptr<BookItem> GetNext() override {
    if (next_ >= script.items.size()) return nullptr;
    ++next_;
    auto item = std::make_unique<ScriptItem>(script, script.items[next_ - 1], script.notContactAt != static_cast<int>(next_));
    auto bday = script.items[next_ - 1].find(P::Count);  // "y-m-d" under Count: the birthday
    if (bday != script.items[next_ - 1].end()) {
      int y = 0, m = 0, d = 0;
      std::sscanf(bday->second.c_str(), "%d-%d-%d", &y, &m, &d);
      item->birthday_ = {y, m, d};
    }
    return item;
  }

 private:
  size_t next_ = 0;
};

class ScriptFolder : public BookFolder, Counted {
 public:
  using Counted::Counted;
  // Each call gives a new walk with a position of its own; the items and the log behind it are
  // shared through the script.
  std::unique_ptr<BookItems> Items() override { return std::make_unique<ScriptItems>(script); }
};

class ScriptSession : public AddressBookSession, Counted {
 public:
  using Counted::Counted;
  std::unique_ptr<BookFolder> DefaultContactsFolder() override {
    // A session without a contacts folder is a failure of its own, apart from a session that could
    // not be made at all; the commands must handle both.
    if (script.noFolder) return nullptr;
    return std::make_unique<ScriptFolder>(script);
  }
};

// Puts the scripted book in the desktop's place while it lives.
struct ScriptedBook {
  Script script;
  ScriptedBook() {
    // The factory captures this object and not a copy of the script, so settings changed between
    // two commands apply the next time the book is opened. For the same reason the object must
    // stay at its address while the factory is set.
    SetAddressBookFactory([this]() -> std::unique_ptr<AddressBookSession> {
      if (script.createFails) return nullptr;
      return std::make_unique<ScriptSession>(script);
    });
  }
  // The factory holds a pointer to this object, so it has to be taken away before the object is
  // gone.
  ~ScriptedBook() { SetAddressBookFactory(nullptr); }
};

StoredContact With(std::vector<std::pair<uint32_t, std::u16string>> fields) {
  return FakeDevice::Contact(MEC_LOCATION_PC, std::move(fields));
}

// Choices with a single row set, everything else left at its default. As default flags are
// unchecked, whatever gets written comes from this one row.
MappingChoices Only(int row, int index, int flag = 1) {
  MappingChoices c;
  c.flags[row] = flag;
  c.indices[row] = index;
  return c;
}

// Walks the contact's fields, applies the choices to an empty scripted item and returns what was
// written, in order. Save is not called here, so the log holds property sets and birthdays alone.
// The script is declared before the item because the item's destructor still counts in it.
std::vector<std::string> Applied(const StoredContact& contact, const MappingChoices& choices) {
  Script s;
  ScriptItem item(s, {}, true);
  ApplyRows(WalkFields(contact), choices, item);
  return s.log;
}

}  // namespace

// ------------------------------------------------------------ the mapping out

// Which property each row writes, by its index; nothing for an index out of
// its list or an unchecked row; the last of several source fields wins.
TEST(FieldMappingTest, EachRowWritesThePropertyItsIndexPicks) {
  // The order matters for the telephone cases: the plain number 111 stands before the mobile
  // number 222, both belong to the second row, and the later one is written.
  const StoredContact doe = With({{FIELD_ID_N, u"Doe;John;;;"},
                                  {FIELD_ID_TEL, u"111"},
                                  {FIELD_ID_TEL_CELL, u"222"},
                                  {FIELD_ID_TEL_HOME, u"333"},
                                  {FIELD_ID_TEL_FAX_HOME, u"444"},
                                  {FIELD_ID_TEL_WORK, u"555"},
                                  {FIELD_ID_EMAIL_HOME, u"h@x.org"},
                                  {FIELD_ID_EMAIL_WORK, u"w@x.org"},
                                  {FIELD_ID_EMAIL_CELL, u"c@x.org"},
                                  {FIELD_ID_TEL_CAR, u"666"},
                                  {FIELD_ID_BDAY, u"1980/05/17"},
                                  {FIELD_ID_ADR_HOME, u"Germany;BE;Berlin;Main St 1;PO 7;10115;label"}});
  // A name of one part: it is expected as the full name and as the first name, while LastName is
  // not touched.
  const StoredContact cher = With({{FIELD_ID_N, u"Cher;;;"}});
  // The first semicolon is escaped and belongs to the last name. Splitting must skip it and then
  // remove the backslash, giving "O;Neil".
  const StoredContact odd = With({{FIELD_ID_N, u"O\\;Neil;Pat;;;"}});
  const StoredContact bare = With({});
  struct Case {
    const StoredContact* contact;
    int row, index, flag;
    // The complete log, order included; an empty list means that the row must write nothing. The
    // telephone rows share one list of 16 properties that runs from AssistantTelephoneNumber at 0
    // to TTYTDDTelephoneNumber at 15, so 9 is the mobile number, 6 the home number, and 20 lies
    // outside. The fax and e-mail rows have shorter lists of their own.
    std::vector<std::string> log;
  } cases[] = {
      {&doe, 0, 0, 1, {"set FullName=Doe;John", "set FirstName=John", "set LastName=Doe"}},
      {&doe, 0, 1, 1, {"set LastName=Doe", "set FullName=Doe"}},
      {&doe, 0, 2, 1, {"set FirstName=John", "set FullName=John"}},
      {&doe, 0, 3, 1, {"set MiddleName=Doe;John", "set FirstName=John", "set LastName=Doe"}},
      // An empty part writes nothing: it would blank what another row wrote.
      {&cher, 0, 0, 1, {"set FullName=Cher", "set FirstName=Cher"}},
      {&odd, 0, 1, 1, {"set LastName=O;Neil", "set FullName=O;Neil"}},
      {&doe, 0, 4, 1, {}},
      {&doe, 0, 0, 0, {}},
      {&doe, 1, 9, 1, {"set MobileTelephoneNumber=222"}},  // TEL;CELL comes after TEL
      {&doe, 1, 0, 1, {"set AssistantTelephoneNumber=222"}},
      {&doe, 1, 20, 1, {}},
      {&doe, 1, -1, 1, {}},
      {&bare, 1, 9, 1, {}},
      {&doe, 2, 6, 1, {"set HomeTelephoneNumber=333"}},
      {&doe, 3, 1, 1, {"set BusinessFaxNumber=444"}},
      {&doe, 3, 3, 1, {}},
      {&doe, 4, 15, 1, {"set TTYTDDTelephoneNumber=555"}},
      {&doe, 5, 0, 1, {"set Email1Address=h@x.org"}},
      {&doe, 6, 1, 1, {"set Email2Address=w@x.org"}},
      {&doe, 7, 4, 1, {"set CarTelephoneNumber=666"}},
      {&doe, 8, 2, 1, {"set Email3Address=c@x.org"}},
      {&doe, 9, 0, 1, {"birthday 1980-5-17"}},
      {&doe, 9, 1, 1, {}},
      {&bare, 9, 0, 1, {}},
      {&doe, 10, 0, 1,
       {"set HomeAddressCountry=Germany", "set HomeAddressState=BE", "set HomeAddressCity=Berlin",
        "set HomeAddressStreet=Main St 1", "set HomeAddressPostalCode=10115"}},
      // An unchecked address row keeps the address out.
      {&doe, 10, 0, 0, {}},
      {&doe, 10, 1, 1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Applied(*c.contact, Only(c.row, c.index, c.flag)), c.log)
        << "row " << c.row + 1 << " index " << c.index << " flag " << c.flag;
  }
  // A fresh settings file checks nothing: nothing is written.
  EXPECT_TRUE(Applied(doe, MappingChoices{}).empty());
}

// Year, month and day are taken from fixed places, with "/" or "-" between them. The day is
// checked against the calendar: 2000 is a leap year because 400 divides it, 1900 is not, April has
// no 31st, and there is no year 0. A short text such as "17.05.80" and ten letters both give no
// date.
TEST(FieldMappingTest, BirthdaysAreReadAtTheirPlacesAndOnlyRealDatesCount) {
  const struct {
    const char16_t* text;
    std::optional<BookDate> date;
  } cases[] = {
      {u"1980/05/17", BookDate{1980, 5, 17}}, {u"2000-02-29", BookDate{2000, 2, 29}}, {u"", std::nullopt},
      {u"17.05.80", std::nullopt},          {u"1980/13/40", std::nullopt},        {u"abc", std::nullopt},
      {u"1900/02/29", std::nullopt},        {u"1980/04/31", std::nullopt},        {u"0000/01/01", std::nullopt},
      {u"abcdefghij", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBirthdayText(c.text), c.date) << velmar::Utf16ToUtf8(c.text);
}

// ------------------------------------------------------------ the mapping back

TEST(FieldMappingTest, AnAddressBookContactBecomesTheseFields) {
  // Builds a walk item with the given texts and birthday and returns the fields the import would
  // make of it. The list is compared in order: the last case expects the third e-mail address
  // before the first and second, and the other telephone number at the very end.
  auto fields = [](std::map<P, std::string> texts, BookDate birthday = {}) {
    Script s;
    ScriptItem item(s, std::move(texts), true);
    item.birthday_ = birthday;
    return ImportedFields(item);
  };
  // A name field comes first even when the book has no name: four semicolons for five empty parts.
  // That is why the checks below find the field they look for at index 1.
  const ImportedField noName{PBK_KIND_N, 0, ";;;;"};
  EXPECT_EQ(fields({}), std::vector<ImportedField>{noName});
  EXPECT_EQ(fields({}, {1975, 3, 3}), (std::vector<ImportedField>{noName, {PBK_KIND_BDAY, 0x20, "19750303"}}));
  // This date counts as no birthday, just as the default date of the first case does, so no
  // birthday field is made.
  EXPECT_EQ(fields({}, {4501, 1, 1}), std::vector<ImportedField>{noName});
  // The fax: business first, then home, then other.
  EXPECT_EQ(fields({{P::HomeFaxNumber, "2"}, {P::OtherFaxNumber, "3"}})[1], (ImportedField{PBK_KIND_TEL, 0x29, "2"}));
  // The contact gets a single fax field. With all three numbers present the business number "1" is
  // taken and the other two are not imported.
  EXPECT_EQ(fields({{P::BusinessFaxNumber, "1"}, {P::HomeFaxNumber, "2"}, {P::OtherFaxNumber, "3"}}),
            (std::vector<ImportedField>{noName, {PBK_KIND_TEL, 0x29, "1"}}));
  EXPECT_EQ(fields({{P::OtherFaxNumber, "3"}})[1], (ImportedField{PBK_KIND_TEL, 0x29, "3"}));
  // The company's main number twice.
  EXPECT_EQ(fields({{P::CompanyMainTelephoneNumber, "0800"}}),
            (std::vector<ImportedField>{noName, {PBK_KIND_TEL, 0x200024, "0800"}, {PBK_KIND_TEL, 0x200020, "0800"}}));
  // An address text has seven parts, parted by six semicolons, and empty parts keep their place.
  // The street is the fourth part, so three semicolons stand before it and three after it.
  EXPECT_EQ(fields({{P::HomeAddressStreet, "Street"}})[1], (ImportedField{PBK_KIND_ADR, 0x21, ";;;Street;;;"}));
  // Everything, in the order the fields are made.
  EXPECT_EQ(fields({{P::LastName, "Doe"}, {P::FirstName, "Jo;hn"}, {P::MobileTelephoneNumber, "m"},
                    {P::BusinessTelephoneNumber, "b"}, {P::HomeTelephoneNumber, "h"}, {P::PagerNumber, "p"},
                    {P::CarTelephoneNumber, "c"}, {P::RadioTelephoneNumber, "r"}, {P::AssistantTelephoneNumber, "a"},
                    {P::HomeAddressCountry, "DE"}, {P::HomeAddressPostalCode, "10115"}, {P::Email1Address, "e1"},
                    {P::Email2Address, "e2"}, {P::Email3Address, "e3"}, {P::OtherTelephoneNumber, "o"}}),
            (std::vector<ImportedField>{{PBK_KIND_N, 0, "Doe;Jo\\;hn;;;"},
                                        {PBK_KIND_TEL, 0x22, "m"},
                                        {PBK_KIND_TEL, 0x24, "b"},
                                        {PBK_KIND_TEL, 0x21, "h"},
                                        {PBK_KIND_TEL, 0x220, "p"},
                                        {PBK_KIND_TEL, 0x420, "c"},
                                        {PBK_KIND_TEL, 0x800020, "r"},
                                        {PBK_KIND_TEL, 0x1020, "a"},
                                        {PBK_KIND_ADR, 0x21, "DE;;;;;10115;"},
                                        {PBK_KIND_EMAIL, 0x22, "e3"},
                                        {PBK_KIND_EMAIL, 0x21, "e1"},
                                        {PBK_KIND_EMAIL, 0x24, "e2"},
                                        {PBK_KIND_TEL, 0x820, "o"}}));
}

// ------------------------------------------------------------ settings

class MappingSettingsTest : public ::testing::Test {
 protected:
  // Links the built card library into the test's program folder and names the settings file there.
  // Both must be done before a test reads a setting or builds a field.
  void SetUp() override {
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
    SetIniFileName(u"\\App.Config.ini");
  }
  // An answer left over from a test that failed midway would otherwise be given to the first
  // dialog of the next test.
  void TearDown() override { vt::ClearAnswers(); }
  // The settings file with its line ends as "\n".
  std::string ConfigText() const {
    std::string text = velmar::test::ReadFile(program_.File("App.Config.ini"));
    // The tests look for a key and its value followed by "\n", which a carriage return before the
    // line end would hide.
    std::erase(text, '\r');
    return text;
  }
  ProgramWithSkin program_;
};

TEST_F(MappingSettingsTest, TheChoicesAreKeptUnderTheirKeysAndReadInEveryForm) {
  // The dialog and the export read the settings through forms of their own, so both have to agree
  // on an empty file here and on the written one further down.
  for (KeyForm form : {KeyForm::DialogRead, KeyForm::Export}) {
    const MappingChoices fresh = ReadMappingChoices(form);
    // The expected array is zero-initialised: no row is checked until the user checks it.
    EXPECT_EQ(fresh.flags, (std::array<int, kMappingRows>{}));
    // Each row starts at its own field's property.
    EXPECT_EQ(fresh.indices, (std::array<int, kMappingRows>{0, 9, 6, 0, 1, 0, 1, 4, 2, 0, 0}));
  }
  MappingChoices c;
  // Flags alternate and each index differs from the others, so two rows that shared or swapped a
  // key would be noticed. The last index, 11, lies outside its row's list, yet it must come back
  // unchanged: range is a matter for the mapping, not for the settings.
  for (int row = 0; row < kMappingRows; ++row) c.flags[row] = row % 2, c.indices[row] = row + 1;
  WriteMappingChoices(c);
  for (KeyForm form : {KeyForm::DialogRead, KeyForm::Export}) {
    const MappingChoices read = ReadMappingChoices(form);
    EXPECT_EQ(read.flags, c.flags);
    EXPECT_EQ(read.indices, c.indices);
  }
  // The file holds each key once, without blanks.
  const std::string text = ConfigText();
  // The line end is part of the search so that a value of 1 is not found in a line that ends in
  // 11.
  for (const char* key : {"OUTLOOK_EXPORT_TEL_HOME=0", "OUTLOOK_EXPORT_MOBILE=1", "OUTLOOK_EXPORT_COMBO1=1",
                          "OUTLOOK_EXPORT_COMBO11=11", "OUTLOOK_EXPORT_HOME_ADDRESS=0"})
    EXPECT_NE(text.find(std::string(key) + "\n"), std::string::npos) << key;
  // A key followed by a blank would be a second spelling of the same setting.
  EXPECT_EQ(text.find("OUTLOOK_EXPORT_TEL_HOME "), std::string::npos);
}

// The fields the import makes are fields the card formats build.
TEST_F(MappingSettingsTest, TheImportedFieldsAreFieldsOfTheCardFormats) {
  Script s;
  ScriptItem item(s, {{P::LastName, "Doe"}, {P::FirstName, "John"}, {P::CompanyMainTelephoneNumber, "1"},
                      {P::HomeAddressStreet, "S"}, {P::Email3Address, "e"}}, true);
  item.birthday_ = {1975, 3, 3};
  // The entry starts zeroed, so the first AppendField begins with an empty field list, which then
  // grows with each call.
  TC_PBK_ENTRY entry{};
  for (const ImportedField& f : ImportedFields(item))
    ASSERT_TRUE(AppendField(entry, f.kind, f.typeBits, f.text.c_str())) << f.kind << " " << f.text;
  // The stored contact is read after the list has been freed, so it must hold its own copies.
  // Freeing has to wait until this conversion is done.
  const StoredContact made = StoredFromEntry(entry);
  cards::CardLibrary::Get().FreeFields(entry.pFieldList);
  std::vector<std::string> names;
  // Name and text together show what the type bits turned into: 0x200024 becomes TEL;MAIN;WORK and
  // 0x200020 TEL;MAIN, and the birthday handed over as 19750303 comes back as 1975/03/03.
  for (const ContactField& f : made.fields) names.push_back(f.name + "=" + velmar::Utf16ToUtf8(f.text));
  EXPECT_EQ(names, (std::vector<std::string>{"N=Doe;John;;;", "BDAY=1975/03/03", "TEL;MAIN;WORK=1", "TEL;MAIN=1",
                                             "ADR;HOME=;;;S;;;", "EMAIL;CELL=e"}));
}

// The dialog shows the remembered choices, checks all on request, and only
// its start button writes them back.
TEST_F(MappingSettingsTest, TheMappingDialogShowsAndKeepsTheChoices) {
  program_.SetInt(kMappingSection, u"OUTLOOK_EXPORT_MOBILE", 1);
  // 20 is beyond the telephone list, so the dialog opens with no selection in the second row.
  program_.SetInt(kMappingSection, u"OUTLOOK_EXPORT_COMBO2", 20);
  program_.SetInt(kMappingSection, u"OUTLOOK_EXPORT_COMBO4", 2);
  // Filled while the dialog is open, because its controls are gone by the time DoModal returns.
  std::vector<vt::ControlInfo> seen;
  // Shows the dialog once, lets `drive` work on it and returns whether the export was started. The
  // answer has to be queued before DoModal, which returns only when the dialog has closed; that no
  // answer is left pending proves the dialog did appear.
  auto run = [&](std::function<void(HWND)> drive) {
    CFrmFieldMapping dlg;
    vt::Answer a;
    a.threadId = GetCurrentThreadId();
    a.drive = std::move(drive);
    vt::AnswerNext(a);
    dlg.DoModal();
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    return dlg.IsExportStarted();
  };
  // Close and Cancel leave the file alone.
  const std::string before = ConfigText();
  // Checks all rows first and then leaves without Start, so an unchanged file shows that the boxes
  // are not written as they are clicked. The closing command is posted, not sent, so it is handled
  // after this function has returned.
  EXPECT_EQ(run([&](HWND dlg) {
              seen = vt::ReadControls(dlg);
              SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(1083, BN_CLICKED), 0);
              PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(1120, BN_CLICKED), 0);
            }),
            0);
  EXPECT_EQ(ConfigText(), before);
  // An id that was not seen gives a default record instead of an error; the checks of text and
  // checked state are what show a control is missing.
  auto control = [&](int id) {
    for (const vt::ControlInfo& c : seen)
      if (c.id == id) return c;
    return vt::ControlInfo{};
  };
  // The second row's box was set in the file and appears checked, while the name row's box had no
  // entry and appears unchecked.
  EXPECT_EQ(control(1086).check, BST_CHECKED);
  EXPECT_EQ(control(1084).check, BST_UNCHECKED);
  EXPECT_EQ(velmar::Utf16ToUtf8(control(1084).text), "Name");
  EXPECT_EQ(velmar::Utf16ToUtf8(control(1099).text), "Export");

  // Start: every row checked by the check-all box but the first, which is
  // unchecked again; the list without a selection is kept as -1.
  int selections[kMappingRows] = {};
  EXPECT_EQ(run([&](HWND dlg) {
              // The selections are read before anything is clicked, so they show what the file
              // gave and not what the clicks did.
              for (int row = 0; row < kMappingRows; ++row)
                selections[row] = static_cast<int>(SendMessageW(GetDlgItem(dlg, kMappingRowTable[row].listId), CB_GETCURSEL, 0, 0));
              SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(1083, BN_CLICKED), 0);
              vt::ClickButton(GetDlgItem(dlg, 1084));
              PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(1099, BN_CLICKED), 0);
            }),
            1);
  // The stored 20 could not be selected. Start then writes -1 in its place, and with that index
  // the row writes nothing at the export.
  EXPECT_EQ(selections[1], -1);
  EXPECT_EQ(selections[3], 2);
  EXPECT_EQ(selections[0], 0);
  const MappingChoices kept = ReadMappingChoices(KeyForm::Export);
  EXPECT_EQ(kept.flags, (std::array<int, kMappingRows>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  // Apart from the second and the fourth row, which had stored values, each index is the default
  // the dialog had filled in; Start writes all of them.
  EXPECT_EQ(kept.indices, (std::array<int, kMappingRows>{0, -1, 6, 2, 1, 0, 1, 4, 2, 0, 0}));
}

// The dialog as it first opens, every row checked: each of a contact's six
// numbers and three addresses reaches a property of its own, and a field the
// contact lacks blanks nothing.
TEST_F(MappingSettingsTest, AFreshMappingWithEveryRowCheckedWritesEveryField) {
  // Sets the flags alone. The indices stay unset in the file, so the choices read next use the
  // defaults of a first start.
  for (const MappingRow& row : kMappingRowTable) program_.SetInt(kMappingSection, row.flagWrite, 1);
  const MappingChoices fresh = ReadMappingChoices(KeyForm::Export);
  // The state part of the address and the birthday are missing on purpose: neither may leave a
  // line in the log. The fax is a work number, yet it is expected as HomeFaxNumber, because the
  // property follows from the row's index and not from the kind of fax. The escaped semicolon
  // belongs to the street.
  const StoredContact full = FakeDevice::Contact(
      MEC_LOCATION_PC, {{FIELD_ID_N, u"Doe;John;;;"},
                        {FIELD_ID_TEL_CELL, u"1"},
                        {FIELD_ID_TEL_HOME, u"2"},
                        {FIELD_ID_TEL_FAX_WORK, u"3"},
                        {FIELD_ID_TEL_WORK, u"4"},
                        {FIELD_ID_TEL_CAR, u"5"},
                        {FIELD_ID_EMAIL_HOME, u"h@x"},
                        {FIELD_ID_EMAIL_WORK, u"w@x"},
                        {FIELD_ID_EMAIL_CELL, u"c@x"},
                        {FIELD_ID_ADR_HOME, u"DE;;Berlin;Flat 2\\; Main St 1;PO 7;10115;"}});
  std::set<std::string> written;
  for (const std::string& line : Applied(full, fresh)) {
    // The part before "=" names the property. Inserting it a second time fails, which would mean
    // that one of the contact's fields had overwritten another.
    EXPECT_TRUE(written.insert(line.substr(0, line.find('='))).second) << line << " written twice";
    EXPECT_NE(line.back(), '=') << line << ": an empty value";
  }
  EXPECT_EQ(written, (std::set<std::string>{"set FullName", "set FirstName", "set LastName",
                                            "set MobileTelephoneNumber", "set HomeTelephoneNumber",
                                            "set HomeFaxNumber", "set BusinessTelephoneNumber",
                                            "set CarTelephoneNumber", "set Email1Address", "set Email2Address",
                                            "set Email3Address", "set HomeAddressCountry", "set HomeAddressCity",
                                            "set HomeAddressStreet", "set HomeAddressPostalCode"}));
  // The street keeps its ";".
  const std::vector<std::string> log = Applied(full, fresh);
  EXPECT_NE(std::find(log.begin(), log.end(), "set HomeAddressStreet=Flat 2; Main St 1"), log.end());
}

// Two small dialogs are driven here: the hint after an export, and the question before an import
// of what to do with names the store already has.
TEST_F(MappingSettingsTest, TheHintTellsTheCountAndTheQuestionItsChoice) {
  CExportOutlookHint hint;
  hint.SetCount(3);
  std::string told;
  vt::Answer a;
  a.threadId = GetCurrentThreadId();
  a.drive = [&](HWND dlg) {
    told = TextOf(GetDlgItem(dlg, 1102));
    // The picture is written for people to look at; no check reads it.
    velmar::RenderWindowToPng(dlg, (velmar::test::BuildTestDir() / "export-hint.png").string());
    // A title, the whole logo (one picture, not a strip of button states)
    // and an OK button that closes the box.
    EXPECT_EQ(TextOf(dlg), "Export to the desktop address book");
    RECT icon{};
    GetWindowRect(GetDlgItem(dlg, 1089), &icon);
    EXPECT_EQ(icon.bottom - icon.top, 48);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, IDOK)));
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDOK)), "OK");
    vt::ClickButton(GetDlgItem(dlg, IDOK));
  };
  vt::AnswerNext(a);
  EXPECT_EQ(hint.DoModal(), IDOK);
  EXPECT_EQ(told, "3 contacts were exported to the desktop address book.");
  // A click anywhere still closes it.
  a.drive = [&](HWND dlg) { PostMessageW(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150)); };
  vt::AnswerNext(a);
  EXPECT_EQ(hint.DoModal(), IDOK);

  // click is the radio button to press, with 0 for leaving the preset one; end is how the dialog
  // closes. Buttons 1081, 1082 and 1083 give choices 0, 1 and 2, and 1082 is preset. The last case
  // shows that cancelling still records the choice, so a caller has to look at m_bConfirmed before
  // using m_nChoice.
  const struct {
    int click;
    int end;
    int choice, confirmed;
  } cases[] = {{0, IDOK, 1, 1}, {1081, IDOK, 0, 1}, {1083, IDOK, 2, 1}, {1081, IDCANCEL, 0, 0}};
  for (const auto& c : cases) {
    CBatchImportOutlook ask;
    a.drive = [&](HWND dlg) {
      EXPECT_EQ(SendMessageW(GetDlgItem(dlg, 1082), BM_GETCHECK, 0, 0), BST_CHECKED);
      if (c.click) vt::ClickButton(GetDlgItem(dlg, c.click));
      if (c.end == IDOK) PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      else vt::PressKey(dlg, VK_ESCAPE, vt::Wait::No);
    };
    vt::AnswerNext(a);
    ask.DoModal();
    EXPECT_EQ(ask.m_nChoice, c.choice) << c.click;
    EXPECT_EQ(ask.m_bConfirmed, c.confirmed) << c.click;
  }
}

// ------------------------------------------------------------ the vdir book

class VdirBookTest : public ::testing::Test {
 protected:
  // Gives the card tool a configuration whose one address book is the folder the code under test
  // also uses. Both editors are /bin/true, so a command that opens an editor ends at once and does
  // not wait for input.
  void SetUp() override {
    std::filesystem::create_directories(book());
    velmar::test::WriteFile(dir_.path() / "khard.conf",
                            "[addressbooks]\n[[book]]\npath = " + book().string() +
                                "\n[general]\ndefault_action = list\neditor = /bin/true\nmerge_editor = /bin/true\n"
                                "[vcard]\npreferred_version = 3.0\n");
  }
  std::filesystem::path book() const { return dir_.path() / "book"; }
  // Runs the card tool and returns its output. The configuration is passed with -c so that
  // settings of the user who runs the tests play no part, and a non-zero exit fails the test and
  // shows the output. `input`, if given, is handed on to the tool.
  std::string Khard(std::vector<std::string> args, const std::string* input = nullptr) {
    args.insert(args.begin(), {"khard", "-c", (dir_.path() / "khard.conf").string()});
    std::string out;
    EXPECT_EQ(velmar::test::RunProgram(args, out, input), 0) << out;
    return out;
  }
  velmar::test::TempDir dir_;
};

// Writes two cards, reads them with the card tool and then with the same code again. The first
// check proves that other programs understand the cards, the second that nothing is lost on the
// way back.
TEST_F(VdirBookTest, TheCardToolShowsWhatTheExportWrote) {
  auto session = OpenVdirAddressBook(book());
  // The folder is a temporary that is gone after this line, so the item list must work without it.
  auto items = session->DefaultContactsFolder()->Items();
  auto item = items->Add();
  // The full name arrives as the mapping writes it, last name first with a semicolon. Both the
  // tool's list and the reading back expect "John Doe", so this text must not reach the card's
  // display name as it is.
  item->SetText(P::FullName, "Doe;John");
  item->SetText(P::FirstName, "John");
  item->SetText(P::LastName, "Doe");
  item->SetText(P::MobileTelephoneNumber, "+49 170 1234567");
  item->SetText(P::HomeTelephoneNumber, "030 111");
  item->SetText(P::BusinessFaxNumber, "040 222");
  item->SetText(P::Email1Address, "john@example.org");
  // The comma has a meaning of its own in a vCard and has to be escaped when written and restored
  // when read.
  item->SetText(P::HomeAddressStreet, "Hauptstr. 1, Hof");
  item->SetText(P::HomeAddressCity, "Berlin");
  item->SetText(P::HomeAddressPostalCode, "10115");
  item->SetText(P::HomeAddressCountry, "Germany");
  // Longer than the 75 octets at which vCard lines are folded, and ending in two-byte characters:
  // folding and unfolding must neither drop a byte nor break a character.
  item->SetText(P::Body, std::string(200, 'x') + "\u00e4\u00f6");
  item->SetBirthday({1980, 5, 17});
  item->Save();
  auto second = items->Add();
  second->SetText(P::FullName, "Anna");
  second->SetText(P::FirstName, "Anna");
  // A contact with a first name only; an empty last name must not keep the card from being saved
  // or listed.
  second->SetText(P::LastName, "");
  second->Save();

  const std::string list = Khard({"list"});
  EXPECT_NE(list.find("John Doe"), std::string::npos) << list;
  EXPECT_NE(list.find("Anna"), std::string::npos) << list;
  const std::string shown = Khard({"show", "John"});
  for (const char* part : {"+49 170 1234567", "030 111", "040 222", "john@example.org", "Hauptstr. 1, Hof", "Berlin",
                           "10115"})
    EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
  EXPECT_NE(Khard({"birthdays"}).find("John Doe"), std::string::npos);
  // No temporary file is left beside the cards.
  int files = 0;
  // A card adds 1 and any other file 100, so a sum of 2 means exactly two cards and nothing beside
  // them.
  for (const auto& e : std::filesystem::directory_iterator(book())) files += e.path().extension() == ".vcf" ? 1 : 100;
  EXPECT_EQ(files, 2);

  // And they read back as written.
  auto again = session->DefaultContactsFolder()->Items();
  ASSERT_EQ(again->Count(), 2);
  bool seenJohn = false;
  for (auto it = again->GetFirst(); it; it = again->GetNext()) {
    ContactItem* c = it->AsContact();
    ASSERT_NE(c, nullptr);
    // The order of the two cards is not fixed here, so the loop picks John by his last name and
    // passes over Anna.
    if (c->Text(P::LastName) != "Doe") continue;
    seenJohn = true;
    EXPECT_EQ(c->Text(P::FullName), "John Doe");
    EXPECT_EQ(c->Text(P::BusinessFaxNumber), "040 222");
    EXPECT_EQ(c->Text(P::HomeAddressStreet), "Hauptstr. 1, Hof");
    EXPECT_EQ(c->Text(P::Body), std::string(200, 'x') + "\u00e4\u00f6");
    EXPECT_EQ(c->Birthday(), (BookDate{1980, 5, 17}));
  }
  // Without this the test would also pass if no card had the last name Doe, since the checks in
  // the loop would not have run.
  EXPECT_TRUE(seenJohn);
}

// The opposite direction: a card made by the tool is read here, along with files in the folder
// that are no contacts.
TEST_F(VdirBookTest, ContactsMadeWithTheCardToolAreRead) {
  const std::string yaml =
      "First name : Jane\nLast name : Roe\nBirthday : 1975-03-03\nOrganisation : Acme\n"
      "Phone :\n    cell : +4917012\n    home : 0301234\n    work : 0405678\n    fax : 0409999\n"
      "Email :\n    home : jane@example.org\n    work : jr@acme.example\n"
      "Address :\n    home :\n        Street : Hauptstr. 1\n        Code : 10115\n        City : Berlin\n"
      "        Region : BE\n        Country : Germany\nNote : hello; world\n";
  Khard({"new", "-a", "book"}, &yaml);
  // A group card and a file that is no card are items too, but no contacts;
  // an oversized one cannot be read.
  velmar::test::WriteFile(book() / "zz-group.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nKIND:group\r\nFN:Team\r\nEND:VCARD\r\n");
  // The checks below expect Jane's card first and these two after it, which the "zz" names bring
  // about when the walk goes by file name.
  velmar::test::WriteFile(book() / "zz-junk.vcf", "not a card\n");
  // The text looks like the start of a card, but the extension is not .vcf, so this file must not
  // be counted.
  velmar::test::WriteFile(book() / "notes.txt", "BEGIN:VCARD\r\n");

  auto items = OpenVdirAddressBook(book())->DefaultContactsFolder()->Items();
  // Jane, the group and the junk file. Count tells items and not contacts, so it can be larger
  // than the number of entries an import can use.
  ASSERT_EQ(items->Count(), 3);
  // `first` has to stay in scope while `jane` is used: AsContact hands out a plain pointer that
  // does not keep the item alive.
  auto first = items->GetFirst();
  ContactItem* jane = first->AsContact();
  ASSERT_NE(jane, nullptr);
  EXPECT_EQ(jane->Text(P::FirstName), "Jane");
  EXPECT_EQ(jane->Text(P::LastName), "Roe");
  EXPECT_EQ(jane->Text(P::MobileTelephoneNumber), "+4917012");
  EXPECT_EQ(jane->Text(P::HomeTelephoneNumber), "0301234");
  EXPECT_EQ(jane->Text(P::BusinessTelephoneNumber), "0405678");
  // The tool's "fax" says neither home nor work, so the number belongs to the other fax and not to
  // one of the two specific properties.
  EXPECT_EQ(jane->Text(P::OtherFaxNumber), "0409999");
  // The address labelled home becomes the first e-mail and the one labelled work the second, in
  // line with the default rows of the mapping.
  EXPECT_EQ(jane->Text(P::Email1Address), "jane@example.org");
  EXPECT_EQ(jane->Text(P::Email2Address), "jr@acme.example");
  EXPECT_EQ(jane->Text(P::HomeAddressStreet), "Hauptstr. 1");
  EXPECT_EQ(jane->Text(P::HomeAddressState), "BE");
  EXPECT_EQ(jane->Text(P::HomeAddressCountry), "Germany");
  EXPECT_EQ(jane->Text(P::CompanyName), "Acme");
  EXPECT_EQ(jane->Text(P::Body), "hello; world");
  EXPECT_EQ(jane->Birthday(), (BookDate{1975, 3, 3}));
  EXPECT_EQ(items->GetNext()->AsContact(), nullptr);
  EXPECT_EQ(items->GetNext()->AsContact(), nullptr);
  EXPECT_EQ(items->GetNext(), nullptr);

  // The note alone is kMaxCardBytes long, so together with the lines around it the file is over
  // the limit. Its name puts it behind the other cards.
  velmar::test::WriteFile(book() / "zzz-big.vcf", "BEGIN:VCARD\r\nNOTE:" + std::string(kMaxCardBytes, 'x') + "\r\n");
  auto more = OpenVdirAddressBook(book())->DefaultContactsFolder()->Items();
  // These three calls pass Jane and the two items that are no contacts; only the fourth reaches
  // the large file. The limit thus shows up while walking, as an exception, and the cards before
  // it can still be read.
  more->GetFirst(), more->GetNext(), more->GetNext();
  EXPECT_THROW(more->GetNext(), AddressBookError);
  // A folder that is not there is no contacts folder.
  EXPECT_EQ(OpenVdirAddressBook(dir_.path() / "gone")->DefaultContactsFolder(), nullptr);
}

TEST_F(VdirBookTest, TheDesktopsFolderIsFoundFromItsSettings) {
  // Points the search at a folder of the test's own for as long as `config` lives, so the settings
  // of the user who runs the tests are not read.
  velmar::test::ScopedEnv config("XDG_CONFIG_HOME", (dir_.path() / "config").string());
  // With no settings present the answer is an empty path, not an error.
  EXPECT_EQ(FindDesktopAddressBook(), std::filesystem::path());
  velmar::test::WriteFile(dir_.path() / "config/vdirsyncer/config",
                          "[storage phone]\ntype = \"filesystem\"\npath = \"" + dir_.path().string() +
                              "/sync\"\nfileext = \".vcf\"\n");
  // The sync tool's configuration names the folder above the collections, so the address book is
  // the "default" folder inside it and not the configured path itself.
  std::filesystem::create_directories(dir_.path() / "sync/default");
  EXPECT_EQ(FindDesktopAddressBook(), dir_.path() / "sync/default");
  // Now both configurations exist, and the card tool's takes precedence.
  velmar::test::WriteFile(dir_.path() / "config/khard/khard.conf",
                          "[addressbooks]\n[[home]]\npath = " + book().string() + "\n");
  EXPECT_EQ(FindDesktopAddressBook(), book());
}

// ------------------------------------------------------------ the commands

namespace {

using BookWindow = NoticeRecorder;

// Builds a stored contact the way the program does, through the card library, with a name and a
// mobile number made from the id: id 3 gets "01703". The field list belongs to the entry built
// here and is freed once the stored contact has been made from it.
StoredContact Named(int location, const char* n, uint32_t id) {
  TC_PBK_ENTRY e{};
  e.eLocation = static_cast<_MEC_LOCATION>(location);
  e.uContactId = id;
  e.pFieldList = cards::CardLibrary::Get().Emit(PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, n);
  AppendField(e, PBK_KIND_TEL, 0x22, ("0170" + std::to_string(id)).c_str());
  StoredContact c = StoredFromEntry(e);
  cards::CardLibrary::Get().FreeFields(e.pFieldList);
  return c;
}

}  // namespace

// Runs the window's two commands with all their partners replaced: FakeDevice holds the stores,
// ScriptedBook plays the desktop, and the window records its notices in `told`. Dialogs are modal,
// so every answer must be queued before the command is called.
class AddressBookCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "CardFormats.so", program_.path() / "CardFormats.so");
    dlg_ = std::make_unique<BookWindow>();
    ASSERT_TRUE(dlg_->CreateHidden());
    dlg_->ShowWindow(SW_SHOW);
    device_.countStored = true;
    // John Doe is there twice, under ids 1 and 3, so that a replace has to find both.
    device_.contacts[MEC_LOCATION_PC] = {Named(2, "Doe;John;;;", 1), Named(2, "Roe;Jane;;;", 2),
                                         Named(2, "Doe;John;;;", 3)};
    // The window works from its own copies of the stores, so they are loaded and marked as loaded
    // before the tree is clicked. Selecting the PC store then fills the list that SelectRows uses.
    for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE}) dlg_->ReloadStoreCache(location);
    dlg_->m_bPcLoaded = 1;
    dlg_->m_bPhoneLoaded = 1;
    ASSERT_TRUE(vt::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->StoreNode(kStorePc)));
  }
  void TearDown() override {
    vt::ClearAnswers();
    // Done while the window still exists; dlg_ is destroyed only after TearDown.
    dlg_->ReleaseTreeData();
  }
  // Answers the next dialog by clicking `ids` in turn.
  void Answer(std::vector<int> ids) {
    vt::Answer a;
    a.threadId = GetCurrentThreadId();
    // The ids are captured by value because this runs when the dialog opens, long after Answer has
    // returned. All but the last are clicked at once; the last one closes the dialog, so it is
    // posted and handled after the function has ended. {1081, IDOK} picks a radio button and then
    // confirms.
    a.drive = [ids](HWND dlg) {
      for (size_t i = 0; i < ids.size(); ++i) {
        if (i + 1 < ids.size()) vt::ClickButton(GetDlgItem(dlg, ids[i]));
        else PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(ids[i], BN_CLICKED), 0);
      }
    };
    vt::AnswerNext(a);
  }
  void AnswerMessageBox() {
    vt::Answer a;
    // Message boxes are a kind of their own: they get a fixed result and no function to drive
    // them.
    a.kind = vt::ModalKind::MessageBox;
    a.result = IDOK;
    vt::AnswerNext(a);
  }
  // Returns every message box since the journal was last cleared, so a test has to clear it before
  // the command it wants to check.
  std::vector<std::string> LastMessageBoxes() {
    std::vector<std::string> texts;
    for (const vt::ModalRecord& r : vt::ModalJournal())
      if (r.kind == vt::ModalKind::MessageBox) texts.push_back(velmar::Utf16ToUtf8(r.text));
    return texts;
  }
  // In the order of the store, with duplicates, so the tests also see where a new contact was
  // added.
  std::vector<std::string> PcNames() {
    std::vector<std::string> names;
    for (const StoredContact& c : device_.contacts[MEC_LOCATION_PC])
      for (const ContactField& f : c.fields)
        if (f.id == FIELD_ID_N) names.push_back(velmar::Utf16ToUtf8(f.text));
    return names;
  }
  // Clears every row before selecting, since the selection of an earlier case would otherwise
  // remain. An empty list therefore leaves nothing selected.
  void SelectRows(std::vector<int> rows) {
    CSortListCtrl& list = dlg_->List();
    for (int row = 0; row < list.GetItemCount(); ++row) list.SetItemState(row, 0, LVIS_SELECTED);
    for (int row : rows) list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  }

  ProgramWithSkin program_;
  FakeDevice device_;
  ScriptedBook book_;
  // Declared last so that it is destroyed first: the window goes before the book, the device and
  // the program folder it works with.
  std::unique_ptr<BookWindow> dlg_;
};

TEST_F(AddressBookCommandTest, TheExportWritesTheChosenRowsAndTellsWhatWasSaved) {
  // Name as full name, mobile to "Mobile", birthday; two contacts.
  program_.SetInt(kMappingSection, u"OUTLOOK_EXPORT_NAME", 1);
  // Index 9 in the telephone list is the mobile number. The name row keeps its default index 0,
  // which writes FullName, FirstName and LastName, so each contact takes four property sets.
  program_.SetInt(kMappingSection, u"OUTLOOK_EXPORT_MOBILE", 1);
  program_.SetInt(kMappingSection, u"OUTLOOK_EXPORT_COMBO2", 9);
  SelectRows({0, 1, 2});
  Answer({1099});                        // the mapping: start
  std::string hint;
  vt::Answer h;
  h.threadId = GetCurrentThreadId();
  h.drive = [&](HWND dlg) {
    hint = TextOf(GetDlgItem(dlg, 1102));
    PostMessageW(dlg, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  };
  // Queued behind the mapping's answer, because the hint appears after the mapping dialog has
  // closed.
  vt::AnswerNext(h);
  dlg_->OnExportOutlook();
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  // A multiset leaves the order of saving open but still tells two John Does from one; their
  // numbers, 01701 and 01703, show that each was saved with its own fields.
  std::multiset<std::string> saved;
  for (const auto& s : book_.script.saved)
    saved.insert(s.at(P::FullName) + "|" + s.at(P::LastName) + "|" + s.at(P::MobileTelephoneNumber));
  EXPECT_EQ(saved, (std::multiset<std::string>{"Doe;John|Doe|01701", "Doe;John|Doe|01703", "Roe;Jane|Roe|01702"}));
  EXPECT_EQ(hint, "3 contacts were exported to the desktop address book.");
  // The command has let go of the whole book by the time it returns.
  EXPECT_EQ(book_.script.made, book_.script.released);

  // An error at the fifth property (the second contact's first): the first
  // contact stays saved, the message tells why, the hint counts one.
  book_.script = Script{};
  book_.script.failAtSet = 5;
  Answer({1099});
  vt::AnswerNext(h);
  // The journal is cleared so that the comparison below sees this run's message alone.
  vt::ClearModalJournal();
  AnswerMessageBox();
  dlg_->OnExportOutlook();
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  EXPECT_EQ(book_.script.saved.size(), 1u);
  EXPECT_EQ(LastMessageBoxes(), std::vector<std::string>{"The property FullName was refused."});
  EXPECT_EQ(hint, "1 contact was exported to the desktop address book.");
  EXPECT_EQ(book_.script.made, book_.script.released);

  // Cancel in the mapping: nothing at all; no book, no folder, nothing
  // selected: told, without a hint.
  const struct {
    bool createFails, noFolder;
    std::vector<int> rows;
    std::vector<std::string> told;
  } cases[] = {
      {false, false, {}, {"tell Please select at least 1 contact."}},
      {true, false, {0}, {"tell The desktop address book cannot be opened."}},
      {false, true, {0}, {"tell The desktop address book cannot be opened."}},
  };
  // The choices stored by the first run still have rows checked, so Start is accepted. That no
  // answer is left pending shows that the mapping dialog comes first in each case; the selection
  // and the book are looked at after it.
  for (const auto& c : cases) {
    book_.script = Script{};
    book_.script.createFails = c.createFails;
    book_.script.noFolder = c.noFolder;
    SelectRows(c.rows);
    dlg_->told.clear();
    Answer({1099});
    dlg_->OnExportOutlook();
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    EXPECT_EQ(dlg_->told, c.told);
    EXPECT_TRUE(book_.script.saved.empty());
  }
  dlg_->told.clear();
  // The script still has no folder from the last case, so opening the book after Cancel would have
  // been told. An empty `told` shows that Cancel ends the command before that.
  Answer({1053});
  dlg_->OnExportOutlook();
  EXPECT_TRUE(dlg_->told.empty());
}

// With no field chosen (as the dialog first opens) Start is refused in the
// mapping dialog, which stays open and says why; Cancel then ends it: no
// card reaches the book, no choice is stored, no hint is shown.
TEST_F(AddressBookCommandTest, AnExportWithNoFieldChosenIsRefusedInTheDialog) {
  SelectRows({0, 1});
  // Taken before the command so that the comparison at the end covers the whole file and not just
  // the keys of the mapping.
  const std::string before = velmar::test::ReadFile(program_.File("App.Config.ini"));
  bool stillOpen = false;
  vt::Answer mapping;
  mapping.threadId = GetCurrentThreadId();
  mapping.drive = [&](HWND dlg) {
    // Sent, so the refusal has been shown and answered before the next line looks at the dialog.
    // Cancel is posted because it closes the dialog.
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(1099, BN_CLICKED), 0);
    stillOpen = IsWindow(dlg) && IsWindowVisible(dlg);
    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(1053, BN_CLICKED), 0);
  };
  vt::AnswerNext(mapping);
  std::string told;
  // The next window, whichever it is, is read and closed.
  vt::Answer notice;
  notice.threadId = GetCurrentThreadId();
  notice.drive = [&](HWND box) {
    for (const vt::ControlInfo& c : vt::ReadControls(box)) told += velmar::Utf16ToUtf8(c.text) + "\n";
    PostMessageW(box, WM_CLOSE, 0, 0);
  };
  // Queued now although it is needed while the first answer is still running: the notice opens
  // from within the mapping dialog.
  vt::AnswerNext(notice);
  dlg_->told.clear();
  dlg_->OnExportOutlook();
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  EXPECT_TRUE(stillOpen);
  EXPECT_NE(told.find("Please check at least one field to export."), std::string::npos) << told;
  EXPECT_TRUE(book_.script.saved.empty());
  // The refusal is said by the dialog itself; the window adds no notice of its own, such as one
  // about a cancelled export.
  EXPECT_TRUE(dlg_->told.empty());
  EXPECT_TRUE(velmar::test::ReadFile(program_.File("App.Config.ini")) == before) << "the choices were stored";
}

// Add, replace and leave out against a store that holds "Doe;John" twice.
TEST_F(AddressBookCommandTest, TheImportAddsReplacesOrLeavesOutByName) {
  // One name the store already has twice and one it does not have, so each of the three choices
  // treats the two entries differently.
  book_.script.items = {{{P::LastName, "Doe"}, {P::FirstName, "John"}, {P::MobileTelephoneNumber, "999"}},
                        {{P::LastName, "New"}, {P::FirstName, "Nina"}}};
  // The log holds the device calls: "new 2" adds to the PC store, "set 2:1" rewrites its contact
  // 1. The summary counts entries of the book and not writes: under replace John rewrites two
  // stored contacts, but the result is still 2 imported, John and Nina. An entry left out takes
  // its step in the progress box all the same.
  const struct {
    int radio;
    std::vector<std::string> log;
    std::vector<std::string> told;
    std::vector<std::string> names;
  } cases[] = {
      {1082, {"new 2", "new 2"},
       {"progress 3/2", "step 1", "step 2", "close", "tell Imported: 2. Refused: 0. Left out: 0. In total: 2."},
       {"Doe;John;;;", "Roe;Jane;;;", "Doe;John;;;", "Doe;John;;;", "New;Nina;;;"}},
      {1081, {"set 2:1", "set 2:3", "new 2"},
       {"progress 3/2", "step 1", "step 2", "close", "tell Imported: 2. Refused: 0. Left out: 0. In total: 2."},
       {"Doe;John;;;", "Roe;Jane;;;", "Doe;John;;;", "New;Nina;;;"}},
      {1083, {"new 2"},
       {"progress 3/2", "step 1", "step 2", "close", "tell Imported: 1. Refused: 0. Left out: 1. In total: 2."},
       {"Doe;John;;;", "Roe;Jane;;;", "Doe;John;;;", "New;Nina;;;"}},
  };
  // Each import changes the store, so every case starts again from this copy.
  const auto original = device_.contacts[MEC_LOCATION_PC];
  for (const auto& c : cases) {
    device_.contacts[MEC_LOCATION_PC] = original;
    device_.log.clear();
    dlg_->told.clear();
    // The window's copy has to follow the store that was just put back; it would otherwise still
    // hold the contacts of the case before.
    dlg_->ReloadAndShowStore(MEC_LOCATION_PC);
    Answer({c.radio, IDOK});
    dlg_->OnImportOutlook();
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    EXPECT_EQ(device_.log, c.log) << c.radio;
    EXPECT_EQ(dlg_->told, c.told) << c.radio;
    EXPECT_EQ(PcNames(), c.names) << c.radio;
    // The list shows the store as it is now.
    EXPECT_EQ(dlg_->List().GetItemCount(), static_cast<int>(c.names.size()));
  }
  // Replaced contacts took the imported fields.
  device_.contacts[MEC_LOCATION_PC] = original;
  dlg_->ReloadAndShowStore(MEC_LOCATION_PC);
  Answer({1081, IDOK});
  dlg_->OnImportOutlook();
  // Counts the mobile fields that now read 999. Both John Does must have taken the new number, so
  // 2 is expected.
  int replaced = 0;
  for (const StoredContact& s : device_.contacts[MEC_LOCATION_PC])
    for (const ContactField& f : s.fields) replaced += f.id == FIELD_ID_TEL_CELL && f.text == u"999";
  EXPECT_EQ(replaced, 2);
}

// Replace writes what the book carries and keeps what it lacks: a second
// mobile number, the note, nickname, web and IM addresses, organisation, and
// the address parts the book leaves empty (its post box, label, country).
TEST_F(AddressBookCommandTest, ReplaceKeepsWhatTheBookLacks) {
  TC_PBK_ENTRY e{};
  e.eLocation = MEC_LOCATION_PC;
  e.uContactId = 1;
  // Two mobile numbers, 0170 and 0999, show which of several equal fields a replace touches. The
  // address has every part but the state filled, while the book will bring only a street and a
  // city.
  for (const auto& [kind, bits, text] : std::vector<std::tuple<int32_t, uint32_t, const char*>>{
           {PBK_KIND_N, 0, "Doe;John;;;"}, {PBK_KIND_TEL, 0x22, "0170"}, {PBK_KIND_TEL, 0x22, "0999"},
           {PBK_KIND_NOTE, 0x20, "met in Rome"}, {PBK_KIND_NICKNAME, 0x20, "JD"}, {PBK_KIND_URL, 0x20, "https://jd.example"},
           {PBK_KIND_ORG, 0x20, "Acme;Lab"}, {PBK_KIND_IM, 0x4020, "12345"},
           {PBK_KIND_ADR, 0x21, "DE;;Berlin;Old St 1;PO 7;10115;c/o Lee"}})
    ASSERT_TRUE(AppendField(e, kind, bits, text));
  device_.contacts[MEC_LOCATION_PC] = {StoredFromEntry(e)};
  cards::CardLibrary::Get().FreeFields(e.pFieldList);
  dlg_->ReloadAndShowStore(MEC_LOCATION_PC);
  book_.script.items = {{{P::LastName, "Doe"}, {P::FirstName, "John"}, {P::MobileTelephoneNumber, "999"},
                         {P::HomeAddressStreet, "New St 2"}, {P::HomeAddressCity, "Hamburg"}}};
  Answer({1081, IDOK});
  dlg_->OnImportOutlook();
  // The merged contact is written in a single call; there is no delete and no new contact, so it
  // keeps its id.
  EXPECT_EQ(device_.log, std::vector<std::string>{"set 2:1"});
  ASSERT_EQ(device_.contacts[MEC_LOCATION_PC].size(), 1u);
  // The order of the fields is left open, their number is not: a field that was doubled or lost
  // would change the set.
  std::multiset<std::string> fields;
  for (const ContactField& f : device_.contacts[MEC_LOCATION_PC][0].fields)
    fields.insert(f.name + "=" + velmar::Utf16ToUtf8(f.text));
  EXPECT_EQ(fields, (std::multiset<std::string>{
                        // The first mobile number of the list takes the book's, the other stays.
                        "N=Doe;John;;;", "TEL;CELL=999", "TEL;CELL=0999", "NOTE=met in Rome", "NICKNAME=JD",
                        "URL=https://jd.example", "ORG=Acme;Lab", "IM;QQ=12345",
                        "ADR;HOME=DE;;Hamburg;New St 2;PO 7;10115;c/o Lee"}));
  // The window's list holds what the store holds.
  ASSERT_EQ(dlg_->CacheOf(MEC_LOCATION_PC)->size(), 1u);
  // The nine fields listed above. The window's copy has to take the merged contact and not just
  // the fields that came from the book.
  EXPECT_EQ(dlg_->CacheOf(MEC_LOCATION_PC)->front()->fields.size(), 9u);
}

TEST_F(AddressBookCommandTest, TheImportCountsWhatWasWrittenAndStopsWhereItMust) {
  // Makes n entries called Row 1 to Row n. The names differ, so none of them meets a duplicate and
  // each leads to one new contact.
  auto items = [](int n) {
    std::vector<std::map<P, std::string>> list;
    for (int i = 1; i <= n; ++i) list.push_back({{P::LastName, "Row"}, {P::FirstName, std::to_string(i)}});
    return list;
  };
  const auto E = [](int n) { return static_cast<_MEC_ERROR>(n); };
  // Each case is an import with the preset choice, add. With a single entry no progress box
  // appears, and the number after the slash in "progress 3/4" is the count of entries in the book.
  const struct {
    const char* name;
    int location, items;
    // The device's results for the new contacts, in order; calls past the end of the list succeed.
    // Result 0 counts as imported. Result 6 counts as refused and the import goes on. Result 7
    // ends the import and is not counted as refused: with {0, 7} and four entries the summary says
    // 1 imported, 0 refused, 4 in total.
    std::vector<_MEC_ERROR> answers;
    // Zero means no cancel in cancelAfter and no odd entry in notContactAt. After a cancel the
    // summary still gives the full total; an entry that is no contact ends the import with a
    // message box and without a summary.
    int cancelAfter, notContactAt;
    std::vector<std::string> told;
    int messageBoxes;
  } cases[] = {
      {"empty", 2, 0, {}, 0, 0, {"tell Imported: 0. Refused: 0. Left out: 0. In total: 0."}, 0},
      {"one, no box", 2, 1, {}, 0, 0, {"tell Imported: 1. Refused: 0. Left out: 0. In total: 1."}, 0},
      {"a refusal is not a write", 1, 3, {E(0), E(6), E(0)}, 0, 0,
       {"progress 4/3", "step 1", "step 2", "step 3", "close", "tell Imported: 2. Refused: 1. Left out: 0. In total: 3."}, 0},
      {"7 in the middle", 1, 4, {E(0), E(7)}, 0, 0,
       {"progress 4/4", "step 1", "step 4", "tell Imported: 1. Refused: 0. Left out: 0. In total: 4."}, 0},
      {"7 at the first", 2, 3, {E(7)}, 0, 0,
       {"progress 3/3", "close", "tell Imported: 0. Refused: 0. Left out: 0. In total: 3."}, 0},
      // The user cancels once the box shows two: asked before each further
      // contact, as every import asks, nothing more is written.
      {"cancelled after two", 2, 4, {}, 2, 0,
       {"progress 3/4", "step 1", "step 2", "close", "tell Imported: 2. Refused: 0. Left out: 0. In total: 4."}, 0},
      {"no contact at the third", 2, 4, {}, 0, 3, {"progress 3/4", "step 1", "step 2", "close"}, 1},
  };
  for (const auto& c : cases) {
    book_.script = Script{};
    book_.script.items = items(c.items);
    book_.script.notContactAt = c.notContactAt;
    device_.ResetStores();
    device_.newResults = c.answers;
    dlg_->told.clear();
    // The recorder counts its steps across imports, so the count must start at zero for
    // cancelAfter to mean steps of this case.
    dlg_->steps = 0;
    dlg_->cancelAfter = c.cancelAfter;
    // Sets the target store directly: 1 for the phone and 2 for the PC, as the device's log
    // numbers them.
    dlg_->m_nCurrentLocation = c.location;
    Answer({IDOK});
    vt::ClearModalJournal();
    // Queued only where a box is expected; anywhere else the answer would stay pending and fail
    // the check below.
    if (c.messageBoxes) AnswerMessageBox();
    dlg_->OnImportOutlook();
    EXPECT_EQ(vt::PendingAnswers(), 0u) << c.name;
    EXPECT_EQ(dlg_->told, c.told) << c.name;
    EXPECT_EQ(static_cast<int>(LastMessageBoxes().size()), c.messageBoxes) << c.name;
    EXPECT_EQ(book_.script.made, book_.script.released) << c.name;
  }
  // The journal was last cleared at the start of the final case, so this is the message about its
  // third entry.
  EXPECT_EQ(LastMessageBoxes(),
            std::vector<std::string>{"An entry of the desktop address book is not a contact; the import stops there."});

  // No book, or no folder: told, nothing written.
  for (bool createFails : {true, false}) {
    book_.script = Script{};
    book_.script.items = items(2);
    book_.script.createFails = createFails;
    // Exactly one of the two failures is active in each pass. The user is told the same text for
    // both, and the device is not touched.
    book_.script.noFolder = !createFails;
    device_.ResetStores();
    dlg_->told.clear();
    Answer({IDOK});
    dlg_->OnImportOutlook();
    EXPECT_EQ(dlg_->told, std::vector<std::string>{"tell The desktop address book cannot be opened."});
    EXPECT_TRUE(device_.log.empty());
  }
  // Cancel in the question: nothing read.
  book_.script = Script{};
  dlg_->told.clear();
  Answer({IDCANCEL});
  dlg_->OnImportOutlook();
  // Not even a session was made: the question comes before the book is opened.
  EXPECT_EQ(book_.script.made, 0);
  EXPECT_TRUE(dlg_->told.empty());
}
