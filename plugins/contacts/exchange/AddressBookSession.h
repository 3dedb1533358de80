#pragma once
// AddressBookSession: the desktop address book as the contacts exchange
// talks to it. A session gives the default contacts folder, the folder its
// items; the items are walked first to next in one order that agrees with
// their count, and new contact items are added and saved one at a time.
// Contact items are read and written property by property (texts in UTF-8,
// the birthday as a date).
//
// Every object is owned by the one that asked for it (unique_ptr), so an
// export or import that stops early releases all of them. A failure that
// is not one of the answers below arrives as an AddressBookError whose
// text describes it for the user:
//   - no session could be made: the factory answers null;
//   - the book has no contacts folder: DefaultContactsFolder answers null;
//   - an item that is not a contact (a group list, a file that is no
//     card): AsContact answers null.
//
// The suite's back end is the desktop's vdir address book (VdirAddressBook.h);
// tests put a scriptable one in its place.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace contacts {

class AddressBookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The contact properties the exchange reads and writes.
enum class BookProperty {
  FullName, FirstName, LastName, MiddleName,
  AssistantTelephoneNumber, BusinessTelephoneNumber, Business2TelephoneNumber, CallbackTelephoneNumber,
  CarTelephoneNumber, CompanyMainTelephoneNumber, HomeTelephoneNumber, Home2TelephoneNumber, ISDNNumber,
  MobileTelephoneNumber, OtherTelephoneNumber, PagerNumber, PrimaryTelephoneNumber, RadioTelephoneNumber,
  TelexNumber, TTYTDDTelephoneNumber,
  HomeFaxNumber, BusinessFaxNumber, OtherFaxNumber,
  Email1Address, Email2Address, Email3Address,
  HomeAddressCountry, HomeAddressState, HomeAddressCity, HomeAddressStreet, HomeAddressPostalCode,
  CompanyName, Body,
  // Read only: the nickname, and the transport of the first e-mail address
  // ("SMTP", "X400").
  Nickname, Email1AddressType,
  Count
};

// What the address-book command reads of one entry (texts as the book
// gives them; a property the entry lacks stays empty).
struct AddressBookEntry {
  std::u16string displayName, emailAddress, nickname, addressType;
  bool operator==(const AddressBookEntry&) const = default;
};

// A calendar date; 4501-01-01 stands for "no birthday", as the address
// book reports it.
struct BookDate {
  int year = 4501, month = 1, day = 1;
  bool IsNone() const { return year == 4501 && month == 1 && day == 1; }
  // A day that exists in the calendar (years 1 to 9999).
  bool IsReal() const {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  }
  bool operator==(const BookDate&) const = default;
};

class ContactItem {
 public:
  virtual ~ContactItem() = default;
  // Any text is taken, the empty one included (it clears the property).
  virtual void SetText(BookProperty property, const std::string& text) = 0;
  virtual std::string Text(BookProperty property) const = 0;
  virtual void SetBirthday(const BookDate& date) = 0;
  virtual BookDate Birthday() const = 0;
  // Stores a new item in its folder.
  virtual void Save() = 0;
};

// One item of a folder as the walk gives it.
class BookItem {
 public:
  virtual ~BookItem() = default;
  // Null for an item that is not a contact.
  virtual ContactItem* AsContact() = 0;
};

class BookItems {
 public:
  virtual ~BookItems() = default;
  virtual int Count() = 0;
  // A new contact item of the folder, not stored until its Save.
  virtual std::unique_ptr<ContactItem> Add() = 0;
  // Null past the last item.
  virtual std::unique_ptr<BookItem> GetFirst() = 0;
  virtual std::unique_ptr<BookItem> GetNext() = 0;
};

class BookFolder {
 public:
  virtual ~BookFolder() = default;
  virtual std::unique_ptr<BookItems> Items() = 0;
};

class AddressBookSession {
 public:
  virtual ~AddressBookSession() = default;
  virtual std::unique_ptr<BookFolder> DefaultContactsFolder() = 0;
};

// Makes a session; null when none could be made.
using AddressBookFactory = std::function<std::unique_ptr<AddressBookSession>()>;
// Puts a factory in the place of the desktop address book (empty: the
// desktop's again). For tests.
void SetAddressBookFactory(AddressBookFactory factory);
const AddressBookFactory& AddressBookFactoryOverride();

}  // namespace contacts
