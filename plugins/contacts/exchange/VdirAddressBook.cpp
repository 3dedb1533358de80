/*
 * Reads and writes a folder of vCard files behind the address book session interfaces, and looks
 * up that folder in the desktop tools' settings. A session hands out a folder, the folder an item
 * list, and the list one card object per file, filled by parsing the file's text; a card obtained
 * from Add is filled by setters and turned into a file by Save. Parsing and writing share one
 * table that pairs properties with line names and types, so a change to it alters both directions.
 * The list is a snapshot of file names taken when it is built, so cards saved later show up only
 * in a newly requested list.
 */
#include "plugins/contacts/exchange/VdirAddressBook.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

namespace contacts {

namespace fs = std::filesystem;

namespace {

// The factory sits in a function-local static, so it is constructed on first use and cannot be
// reached before it exists, whichever translation unit asks first.
AddressBookFactory& Override() {
  static AddressBookFactory factory;
  return factory;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// ------------------------------------------------------------ the lines

// Where each property goes. Numbers are told apart by their TYPE set (as
// upper-case, sorted, without VOICE and INTERNET, which say nothing here);
// e-mail goes by order.
struct LineKind {
  BookProperty property;
  const char* name;
  const char* types;  // as written; "" for none
};
// Row order matters. Take() gives a line to the first free matching row, so Home must stand before
// Home2 and Email1 before Email2, and Card() writes in the same order, which lets a first and
// second number come back in their places.
constexpr LineKind kLines[] = {
    {BookProperty::MobileTelephoneNumber, "TEL", "cell"},
    {BookProperty::HomeTelephoneNumber, "TEL", "home"},
    {BookProperty::Home2TelephoneNumber, "TEL", "home"},
    {BookProperty::BusinessTelephoneNumber, "TEL", "work"},
    {BookProperty::Business2TelephoneNumber, "TEL", "work"},
    {BookProperty::AssistantTelephoneNumber, "TEL", "x-assistant"},
    {BookProperty::CallbackTelephoneNumber, "TEL", "x-callback"},
    {BookProperty::CarTelephoneNumber, "TEL", "car"},
    {BookProperty::CompanyMainTelephoneNumber, "TEL", "x-company"},
    {BookProperty::ISDNNumber, "TEL", "isdn"},
    {BookProperty::OtherTelephoneNumber, "TEL", "voice"},
    {BookProperty::PagerNumber, "TEL", "pager"},
    {BookProperty::PrimaryTelephoneNumber, "TEL", "pref"},
    {BookProperty::RadioTelephoneNumber, "TEL", "x-radio"},
    {BookProperty::TelexNumber, "TEL", "x-telex"},
    {BookProperty::TTYTDDTelephoneNumber, "TEL", "x-ttytdd"},
    {BookProperty::HomeFaxNumber, "TEL", "home,fax"},
    {BookProperty::BusinessFaxNumber, "TEL", "work,fax"},
    {BookProperty::OtherFaxNumber, "TEL", "fax"},
    {BookProperty::Email1Address, "EMAIL", "internet"},
    {BookProperty::Email2Address, "EMAIL", "internet"},
    {BookProperty::Email3Address, "EMAIL", "internet"},
    {BookProperty::CompanyName, "ORG", ""},
    {BookProperty::Body, "NOTE", ""},
};

// Brings a comma list of types into one comparable form, so that case, order and repeats do not
// matter: "work,fax" and "FAX,WORK,voice" both give "FAX,WORK". "voice" alone gives the empty set,
// which is why a number without any type matches the OtherTelephoneNumber row.
std::string TypeSet(std::string_view types) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The test is <= so that the part after the last comma is handled too; start then becomes size +
  // 1 and ends the loop. Empty parts, such as the one before the leading comma Read() puts in, are
  // dropped.
  while (start <= types.size()) {
    size_t end = types.find(',', start);
    if (end == std::string_view::npos) end = types.size();
    std::string part = Upper(types.substr(start, end - start));
    if (!part.empty() && part != "VOICE" && part != "INTERNET") parts.push_back(part);
    start = end + 1;
  }
  std::sort(parts.begin(), parts.end());
  parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
  std::string set;
  for (const std::string& p : parts) set += (set.empty() ? "" : ",") + p;
  return set;
}

// A raw line feed would end the content line and a raw ";" would split a structured value, so both
// are written as escapes. A carriage return is dropped, which turns CR LF into a single "\n"
// escape.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ',': out += "\\,"; break;
      case ';': out += "\\;"; break;
      case '\n': out += "\\n"; break;
      case '\r': break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Splits a structured value at the ';' that are not escaped, then undoes the
// escapes of each part.
std::vector<std::string> SplitValue(std::string_view value) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char n = value[++i];
      parts.back().push_back(n == 'n' || n == 'N' ? '\n' : n);
    } else if (c == ';') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

// For values that are one text: unlike SplitValue, a bare ";" stays in the result instead of
// starting a new part.
std::string Unescape(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char n = value[++i];
      out.push_back(n == 'n' || n == 'N' ? '\n' : n);
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

// Appends one content line, folded at 75 octets without splitting a UTF-8
// sequence.
void AppendLine(std::string& out, const std::string& line) {
  // The first piece may hold 75 octets, the later ones 74, because the blank that marks a
  // continuation counts towards their line. A line of 100 ASCII characters becomes 75 characters,
  // then a blank and the other 25.
  size_t pos = 0, width = 75;
  while (line.size() - pos > width) {
    // The cut moves back while it points at a UTF-8 continuation byte (binary 10xxxxxx), so the
    // next piece starts with a whole character.
    size_t cut = pos + width;
    while (cut > pos && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line, pos, cut - pos).append("\r\n ");
    pos = cut;
    width = 74;
  }
  out.append(line, pos, std::string::npos).append("\r\n");
}

// "yyyy-mm-dd" or "yyyymmdd", a time after it allowed; anything else (a
// date without a year included) is no birthday.
BookDate ParseBday(std::string_view v) {
  std::string digits;
  for (char c : v.substr(0, v.find('T'))) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits.push_back(c);
    else if (c != '-') return {};
  }
  if (digits.size() != 8) return {};
  const int y = std::atoi(digits.substr(0, 4).c_str()), m = std::atoi(digits.substr(4, 2).c_str()),
            d = std::atoi(digits.substr(6, 2).c_str());
  const BookDate date{y, m, d};
  return date.IsReal() ? date : BookDate{};
}

// Builds a random UUID of version 4: the masks force the third group to start with 4 and the
// fourth with 8, 9, a or b. The text has 36 characters, which with its terminator fits the 40-byte
// buffer.
std::string NewUid() {
  std::random_device random;
  std::array<uint32_t, 4> words{random(), random(), random(), random()};
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%04x%08x", words[0], words[1] >> 16, (words[1] & 0x0fff) | 0x4000,
                (words[2] >> 16 & 0x3fff) | 0x8000, words[2] & 0xffff, words[3]);
  return text;
}

// ------------------------------------------------------------ one card

class VdirContact final : public ContactItem, public BookItem {
 public:
  explicit VdirContact(fs::path folder) : folder_(std::move(folder)) {}

  void SetText(BookProperty property, const std::string& text) override {
    texts_[static_cast<size_t>(property)] = text;
    // As in the desktop's books, a name part set after the full name makes
    // the full name anew from the parts.
    if (property == BookProperty::FullName) composeFullName_ = false;
    // The last call decides: a full name set after the parts is written as given, while a part set
    // after the full name makes Card() join first, middle and last name instead.
    if (property == BookProperty::FirstName || property == BookProperty::MiddleName ||
        property == BookProperty::LastName)
      composeFullName_ = true;
  }
  std::string Text(BookProperty property) const override { return texts_[static_cast<size_t>(property)]; }
  void SetBirthday(const BookDate& date) override { birthday_ = date; }
  BookDate Birthday() const override { return birthday_; }
  ContactItem* AsContact() override { return contact_ ? this : nullptr; }

  // Each call draws a new UID and so creates a new file; nothing existing is updated. The
  // temporary file lies in the same folder so that the rename stays within one file system, and
  // its leading dot and ".tmp" ending keep VdirItems from listing it.
  void Save() override {
    const std::string uid = NewUid();
    const fs::path target = folder_ / (uid + ".vcf");
    const fs::path temporary = folder_ / ("." + uid + ".vcf.tmp");
    const std::string card = Card(uid);
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file.write(card.data(), static_cast<std::streamsize>(card.size()));
      // Closing before the test matters: buffered bytes may reach the disk only here, and a full
      // disk would otherwise go unnoticed until after the rename.
      file.close();
      if (!file) {
        // errno is copied first, because removing the temporary file can overwrite it.
        const int error = errno;
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw AddressBookError("The contact cannot be written to " + folder_.string() + ": " + std::strerror(error));
      }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw AddressBookError("The contact cannot be written to " + folder_.string() + ": " + error.message());
    }
  }

  // Reads a card's text; a text that is no contact card makes no contact.
  void Read(std::string_view text) {
    contact_ = false;
    std::vector<std::string> lines;
    // Unfold: a line starting with a blank or a tab continues the one before.
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Just the one folding character is removed; further blanks belong to the value. An indented
      // first line has nothing to continue and is kept as a line of its own.
      if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) lines.back().append(line.substr(1));
      else lines.emplace_back(line);
      pos = end + 1;
    }
    bool begun = false;
    for (const std::string& line : lines) {
      if (line.empty()) continue;
      const size_t colon = ColonOf(line);
      if (colon == std::string::npos) continue;
      std::string head = line.substr(0, colon);
      const std::string_view value = std::string_view(line).substr(colon + 1);
      // Parameters: "TYPE=a,b", "TYPE=a;TYPE=b" and the bare "a" of older cards.
      std::vector<std::string> params;
      size_t semi = head.find(';');
      std::string name = Upper(head.substr(0, semi));
      // A group prefix is cut off, so "item1.TEL" is handled as "TEL".
      if (const size_t dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);  // group
      std::string types;
      // Collects the types into one comma list: "TEL;HOME;FAX" gives ",HOME,FAX", which TypeSet()
      // turns into "FAX,HOME". Parameters with another name, such as CHARSET=UTF-8, are passed
      // over.
      while (semi != std::string::npos) {
        const size_t next = head.find(';', semi + 1);
        std::string param = head.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
        const std::string upper = Upper(param);
        if (upper.rfind("TYPE=", 0) == 0) types += "," + param.substr(5);
        else if (param.find('=') == std::string::npos) types += "," + param;
        semi = next;
      }
      // The first non-empty line that has a colon must be BEGIN:VCARD; anything else ends the
      // reading with no contact.
      if (!begun) {
        if (name != "BEGIN" || Upper(value) != "VCARD") return;
        begun = true;
        continue;
      }
      // Only the first card of a file is read. A card that lacks its END line still counts as a
      // contact.
      if (name == "END") break;
      // A group card lists members rather than describing a person, so it is given up and
      // AsContact() returns null for it.
      if ((name == "KIND" || name == "X-ADDRESSBOOKSERVER-KIND") && Upper(value) == "GROUP") return;
      Take(name, TypeSet(types), value);
    }
    contact_ = begun;
  }

 private:
  // Finds the colon between head and value, passing over colons inside quotes: in X;P="a:b":c it
  // is the one before c. Returns npos when there is none, and Read() then skips the line.
  static size_t ColonOf(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      else if (line[i] == ':' && !quoted) return i;
    }
    return std::string::npos;
  }

  // Used while parsing instead of SetText(), which would set composeFullName_ when it met a name
  // part. The full name read from FN is thus kept, whichever of N and FN comes first.
  void Set(BookProperty p, std::string text) { texts_[static_cast<size_t>(p)] = std::move(text); }
  bool Empty(BookProperty p) const { return texts_[static_cast<size_t>(p)].empty(); }

  // Stores one unfolded line; the name is upper case and without group, the types come from
  // TypeSet(). For nickname, company and note the first non-empty value wins, while a later N, FN
  // or BDAY replaces the earlier one. Lines of other names are ignored.
  void Take(const std::string& name, const std::string& types, std::string_view value) {
    if (name == "N") {
      std::vector<std::string> parts = SplitValue(value);
      // Pads a short value, so "N:Lee" fills the last name and leaves the others empty instead of
      // reading past the end.
      parts.resize(5);
      Set(BookProperty::LastName, parts[0]);
      Set(BookProperty::FirstName, parts[1]);
      Set(BookProperty::MiddleName, parts[2]);
    } else if (name == "FN") {
      Set(BookProperty::FullName, Unescape(value));
    } else if (name == "NICKNAME") {
      if (Empty(BookProperty::Nickname)) Set(BookProperty::Nickname, Unescape(value));
    } else if (name == "ADR") {
      // The home address; an untyped one serves until a typed one comes.
      const bool home = types.find("HOME") != std::string::npos;
      // An address typed HOME is final. Without that type, one is taken only if none has been so
      // far and it is not marked WORK; a later HOME address then replaces all five fields, so two
      // addresses are never mixed.
      if (home_ == "home" || (!home && (!home_.empty() || types.find("WORK") != std::string::npos))) return;
      std::vector<std::string> parts = SplitValue(value);
      // Seven parts are needed for the indexes below. The first two, post office box and extended
      // address, have no property here and are dropped.
      parts.resize(7);
      home_ = home ? "home" : "any";
      Set(BookProperty::HomeAddressStreet, parts[2]);
      Set(BookProperty::HomeAddressCity, parts[3]);
      Set(BookProperty::HomeAddressState, parts[4]);
      Set(BookProperty::HomeAddressPostalCode, parts[5]);
      Set(BookProperty::HomeAddressCountry, parts[6]);
    } else if (name == "BDAY") {
      birthday_ = ParseBday(value);
    } else if (name == "ORG") {
      // Only the organisation's name is kept; the units after the first unescaped ";" are dropped.
      if (Empty(BookProperty::CompanyName)) Set(BookProperty::CompanyName, SplitValue(value)[0]);
    } else if (name == "NOTE") {
      if (Empty(BookProperty::Body)) Set(BookProperty::Body, Unescape(value));
    } else if (name == "TEL" || name == "EMAIL") {
      std::string text = Unescape(value);
      // The first address's transport: Internet mail unless the card says
      // otherwise.
      if (name == "EMAIL" && Empty(BookProperty::Email1Address))
        Set(BookProperty::Email1AddressType, types.find("X400") != std::string::npos ? "X400" : "SMTP");
      // Numbers may be written as URIs; "tel:+123" is stored as "+123".
      if (name == "TEL" && text.rfind("tel:", 0) == 0) text.erase(0, 4);
      // The first free property whose type set is the line's; for numbers
      // with PREF beside other types, the set without it.
      for (int pass = 0; pass < 2; ++pass) {
        // The first pass wants the exact type set, so "CELL" fills the mobile number. An e-mail
        // ignores its types and takes the next free address; with all three filled, a further one
        // is dropped.
        std::string wanted = types;
        if (pass == 1) {
          // "CELL,PREF" matches no row in the first pass, so the second looks for "CELL". A set
          // that is just PREF is left alone here, since it has a row of its own, and goes to the
          // other number if the primary one is taken.
          if (name == "TEL" && wanted.find("PREF") != std::string::npos && wanted != "PREF") wanted = TypeSet(RemovePref(wanted));
          else if (name == "TEL") wanted = "";  // an unknown kind of number: the other number
          else break;
        }
        for (const LineKind& kind : kLines) {
          if (kind.name != name || !Empty(kind.property)) continue;
          if (name == "TEL" && TypeSet(kind.types) != wanted) continue;
          Set(kind.property, text);
          return;
        }
      }
    }
  }

  // Compares whole parts, so a longer type that merely contains PREF is kept. The input is already
  // a TypeSet() result, in upper case.
  static std::string RemovePref(const std::string& set) {
    std::string out;
    size_t start = 0;
    while (start <= set.size()) {
      size_t end = set.find(',', start);
      if (end == std::string::npos) end = set.size();
      const std::string part = set.substr(start, end - start);
      if (part != "PREF") out += (out.empty() ? "" : ",") + part;
      start = end + 1;
    }
    return out;
  }

  // Builds the complete text in memory before Save() opens a file. Nickname and the first e-mail's
  // type are not written, as they have no row in kLines.
  std::string Card(const std::string& uid) const {
    auto text = [&](BookProperty p) -> const std::string& { return texts_[static_cast<size_t>(p)]; };
    std::string fn = composeFullName_ ? std::string() : text(BookProperty::FullName);
    // Also reached when no full name was ever set, so FN is filled from whatever name parts there
    // are. Empty parts are skipped to avoid double blanks.
    if (fn.empty()) {
      for (BookProperty p : {BookProperty::FirstName, BookProperty::MiddleName, BookProperty::LastName})
        if (!text(p).empty()) fn += (fn.empty() ? "" : " ") + text(p);
    }
    std::string card;
    AppendLine(card, "BEGIN:VCARD");
    AppendLine(card, "VERSION:3.0");
    AppendLine(card, "UID:" + uid);
    AppendLine(card, "FN:" + Escape(fn));
    AppendLine(card, "N:" + Escape(text(BookProperty::LastName)) + ";" + Escape(text(BookProperty::FirstName)) + ";" +
                         Escape(text(BookProperty::MiddleName)) + ";;");
    for (const LineKind& kind : kLines) {
      const std::string& value = text(kind.property);
      if (value.empty()) continue;
      std::string line = kind.name;
      if (*kind.types) line += std::string(";TYPE=") + kind.types;
      // Escaping covers the company name as well, so a ";" in it does not become a unit separator
      // and SplitValue() gives the whole name back.
      AppendLine(card, line + ":" + Escape(value));
    }
    const BookProperty address[] = {BookProperty::HomeAddressStreet, BookProperty::HomeAddressCity,
                                    BookProperty::HomeAddressState, BookProperty::HomeAddressPostalCode,
                                    BookProperty::HomeAddressCountry};
    if (std::any_of(std::begin(address), std::end(address), [&](BookProperty p) { return !text(p).empty(); })) {
      // The text ends in one ";" and each part adds its own in front, which leaves the first two
      // fields empty. Street "Elm 1" and city "Bonn" alone give "ADR;TYPE=home:;;Elm 1;Bonn;;;".
      // The order of the address array must match the indexes 2 to 6 in Take().
      std::string line = "ADR;TYPE=home:;";
      for (BookProperty p : address) line += ";" + Escape(text(p));
      AppendLine(card, line);
    }
    if (!birthday_.IsNone()) {
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", birthday_.year, birthday_.month, birthday_.day);
      AppendLine(card, std::string("BDAY:") + date);
    }
    AppendLine(card, "END:VCARD");
    return card;
  }

  fs::path folder_;
  // Indexed by the property's numeric value, so the enumerators must run from 0 with Count behind
  // the last of them.
  std::array<std::string, static_cast<size_t>(BookProperty::Count)> texts_;
  BookDate birthday_;
  // What the address fields came from: empty for none yet, "any" for one not typed HOME, "home"
  // for one that was.
  std::string home_;
  // True from the start for an item made by Add(); Read() decides it for one that comes from a
  // file.
  bool contact_ = true;
  bool composeFullName_ = false;
};

// ------------------------------------------------------------ the folder

class VdirItems final : public BookItems {
 public:
  explicit VdirItems(fs::path folder) : folder_(std::move(folder)) {
    std::error_code error;
    // The error_code forms keep the file system calls from throwing their own exceptions; a
    // failure ends the loop and is reported below as an AddressBookError.
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
      const fs::path& path = it->path();
      if (path.extension() == ".vcf" && path.filename().string()[0] != '.' && it->is_regular_file(error))
        files_.push_back(path);
    }
    if (error) throw AddressBookError("The address book " + folder_.string() + " cannot be read: " + error.message());
    // A directory is listed in no particular order; sorting makes GetFirst() and GetNext()
    // repeatable.
    std::sort(files_.begin(), files_.end());
  }

  int Count() override { return static_cast<int>(files_.size()); }
  std::unique_ptr<ContactItem> Add() override { return std::make_unique<VdirContact>(folder_); }
  std::unique_ptr<BookItem> GetFirst() override {
    next_ = 0;
    return GetNext();
  }
  std::unique_ptr<BookItem> GetNext() override {
    if (next_ >= files_.size()) return nullptr;
    // The position moves on before anything can throw, so a caller that catches the error can call
    // GetNext() again and get the file after the unreadable one.
    const fs::path& path = files_[next_++];
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) throw AddressBookError("The address book entry " + path.string() + " cannot be read: " + error.message());
    // Tested before the buffer is allocated, so an oversized file costs no memory. A card of
    // exactly kMaxCardBytes is still accepted.
    if (size > kMaxCardBytes)
      throw AddressBookError("The address book entry " + path.string() + " is too large to be a contact.");
    std::ifstream file(path, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    file.read(text.data(), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives fewer bytes than asked for, which sets the
    // fail state and lands here too.
    if (!file) throw AddressBookError("The address book entry " + path.string() + " cannot be read.");
    auto item = std::make_unique<VdirContact>(folder_);
    // A file that is no contact card is still returned as an item, so Count() and the walk agree;
    // null means the end of the list.
    item->Read(text);
    return item;
  }

 private:
  fs::path folder_;
  std::vector<fs::path> files_;
  size_t next_ = 0;
};

class VdirFolder final : public BookFolder {
 public:
  explicit VdirFolder(fs::path folder) : folder_(std::move(folder)) {}
  std::unique_ptr<BookItems> Items() override { return std::make_unique<VdirItems>(folder_); }

 private:
  fs::path folder_;
};

class VdirSession final : public AddressBookSession {
 public:
  explicit VdirSession(fs::path folder) : folder_(std::move(folder)) {}
  // The folder is tested at each call and not when the session is opened; null tells the caller
  // that there is no address book there.
  std::unique_ptr<BookFolder> DefaultContactsFolder() override {
    std::error_code error;
    if (folder_.empty() || !fs::is_directory(folder_, error)) return nullptr;
    return std::make_unique<VdirFolder>(folder_);
  }

 private:
  fs::path folder_;
};

// ------------------------------------------------------------ finding it

fs::path ConfigHome() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config";
  return {};
}

// Settings files hold paths as typed, with no shell to expand them: with HOME=/home/u, "~/cards"
// and "$HOME/cards" both become "/home/u/cards". Without HOME the path is returned unchanged.
fs::path ExpandHome(std::string path) {
  const char* home = std::getenv("HOME");
  if (home && (path == "~" || path.rfind("~/", 0) == 0)) path = home + path.substr(1);
  if (home && path.rfind("$HOME", 0) == 0) path = home + path.substr(5);
  return path;
}

// Quotes go along with the blanks, so a quoted setting compares equal to an unquoted one. For a
// string of blanks only, the first erase gets npos as its length and empties it.
std::string Trim(std::string s) {
  const char* blanks = " \t\r\"'";
  s.erase(0, s.find_first_not_of(blanks));
  s.erase(s.find_last_not_of(blanks) + 1);
  return s;
}

// "key = value" of one settings line; false when the line is none.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

// Returns the first "path" below [addressbooks]. A missing or unreadable file gives no lines and
// therefore an empty path.
fs::path FromCardTool(const fs::path& config) {
  std::ifstream file(config / "khard" / "khard.conf");
  std::string line, key, value;
  bool books = false;
  while (std::getline(file, line)) {
    const std::string t = Trim(line);
    // Only a single-bracket heading changes the section; the "[[name]]" headings of the individual
    // books lie inside [addressbooks] and must leave the flag as it is.
    if (t.rfind("[", 0) == 0 && t.rfind("[[", 0) != 0) books = t == "[addressbooks]";
    else if (books && KeyValue(t, key, value) && key == "path") return ExpandHome(value);
  }
  return {};
}

// Collects the settings of each section first and judges them afterwards, because type, fileext
// and path may come in any order within a section.
fs::path FromSynchroniser(const fs::path& config) {
  std::ifstream file(config / "vdirsyncer" / "config");
  std::string line, key, value;
  struct Storage {
    bool filesystem = false, cards = false;
    fs::path path;
  } storage;
  std::vector<Storage> storages;
  while (std::getline(file, line)) {
    const std::string t = Trim(line);
    if (t.rfind("[", 0) == 0) {
      // A heading closes the section before it. The first push is the empty record from above the
      // first heading; it fails the test below, as do sections that are not file storages.
      storages.push_back(storage);
      storage = {};
    } else if (KeyValue(t, key, value)) {
      if (key == "type") storage.filesystem = value == "filesystem";
      else if (key == "fileext") storage.cards = value == ".vcf";
      else if (key == "path") storage.path = ExpandHome(value);
    }
  }
  // No heading follows the last section, so it has to be added here.
  storages.push_back(storage);
  for (const Storage& s : storages) {
    std::error_code error;
    if (!s.filesystem || !s.cards || !fs::is_directory(s.path, error)) continue;
    // The storage holds one folder per collection; the first is the book.
    std::vector<fs::path> collections;
    for (fs::directory_iterator it(s.path, error), end; !error && it != end; it.increment(error))
      if (it->is_directory(error)) collections.push_back(it->path());
    std::sort(collections.begin(), collections.end());
    // A storage without subfolders is taken as the book itself.
    return collections.empty() ? s.path : collections.front();
  }
  return {};
}

}  // namespace

void SetAddressBookFactory(AddressBookFactory factory) { Override() = std::move(factory); }
// The reference stays valid for the program's run, but a later SetAddressBookFactory() changes
// what it refers to.
const AddressBookFactory& AddressBookFactoryOverride() { return Override(); }

std::unique_ptr<AddressBookSession> OpenVdirAddressBook(const fs::path& folder) {
  return std::make_unique<VdirSession>(folder);
}

fs::path FindDesktopAddressBook() {
  const fs::path config = ConfigHome();
  if (config.empty()) return {};
  // Both settings files are read before either result is tested. A card tool path that no longer
  // exists does not end the search; the synchroniser's folder is tried next.
  for (const fs::path& found : {FromCardTool(config), FromSynchroniser(config)}) {
    std::error_code error;
    if (!found.empty() && fs::is_directory(found, error)) return found;
  }
  return {};
}

}  // namespace contacts
