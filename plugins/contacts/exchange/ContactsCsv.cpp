// The contacts CSV file (ContactsCsv.h) and the exchange's CSV export of the
// selected contacts and import into the store of the selected node.
#include "plugins/contacts/exchange/ContactsCsv.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <iterator>
#include <memory>

#include "platform/core/filewrite.h"
#include "platform/core/textfile.h"
#include "platform/core/utf.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/CsvExchange.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/exchange/AddressBookDialogs.h"
#include "ui/toolkit/CountLabel.h"

namespace contacts::csv {

namespace {

constexpr int kName = 1024, kBirthday = 11, kPhone = 654, kAddressOut = 512, kAddressIn = 2800, kShort = 128,
              kNote = 512;

// UTF-8 as UTF-16, or false for bytes that are no UTF-8 (a text in an 8-bit
// code page): such a text is refused rather than read with its letters
// replaced.
bool StrictUtf8ToUtf16(std::string_view bytes, std::u16string& out) {
  out.clear();
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    const int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= bytes.size()) return false;
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto t = static_cast<unsigned char>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

bool NeedsQuotes(std::u16string_view text) { return text.find_first_of(u"\t\r\n\"") != std::u16string_view::npos; }

}  // namespace

// Several header keys repeat (the phone, work, home, home fax and name
// texts): columns are told apart by position only.
const std::array<Column, kColumnCount> kColumns = {{
    {u"PB_LAB_NEW_NAME_STR", FIELD_ID_N, PBK_KIND_N, 0, kName, kName},
    {u"PB_LAB_NEW_STRINFO_BDAY", FIELD_ID_BDAY, PBK_KIND_BDAY, 0x20, kBirthday, kBirthday},
    {u"PB_LAB_NEW_PHONE_STR", FIELD_ID_TEL_CELL, PBK_KIND_TEL, 0x22, kPhone, kPhone},
    {u"PB_LAB_NEW_WORKPHONE_STR", FIELD_ID_TEL_WORK, PBK_KIND_TEL, 0x24, kPhone, kPhone},
    {u"PB_LAB_NEW_HOMEPHONE_STR", FIELD_ID_TEL_HOME, PBK_KIND_TEL, 0x21, kPhone, kPhone},
    {u"PB_LAB_NEW_OTHER_STR", FIELD_ID_TEL_VOICE, PBK_KIND_TEL, 0x820, kPhone, kPhone},
    {u"PB_LAB_NEW_PHONE_STR", FIELD_ID_TEL_VIDEO, PBK_KIND_TEL, 0x30, kPhone, kPhone},
    {u"PB_LAB_NEW_HOMEFAX_STR", FIELD_ID_TEL_FAX, PBK_KIND_TEL, 0x28, kPhone, kPhone},
    {u"PB_LAB_NEW_PREF_STR", FIELD_ID_TEL_PREF, PBK_KIND_TEL, 0x120, kPhone, kPhone},
    {u"PB_LAB_NEW_PAGER_STR", FIELD_ID_TEL_PAGER, PBK_KIND_TEL, 0x220, kPhone, kPhone},
    {u"PB_LAB_NEW_WORKPHONE_STR", FIELD_ID_TEL_CELL_WORK, PBK_KIND_TEL, 0x26, kPhone, kPhone},
    {u"PB_LAB_NEW_HOMEPHONE_STR", FIELD_ID_TEL_CELL_HOME, PBK_KIND_TEL, 0x23, kPhone, kPhone},
    {u"PB_LAB_NEW_WORKFAX_STR", FIELD_ID_TEL_FAX_WORK, PBK_KIND_TEL, 0x2C, kPhone, kPhone},
    {u"PB_LAB_NEW_HOMEFAX_STR", FIELD_ID_TEL_FAX_HOME, PBK_KIND_TEL, 0x29, kPhone, kPhone},
    {u"PB_LAB_NEW_WORKMOBILE_STR", FIELD_ID_TEL_VIDEO_WORK, PBK_KIND_TEL, 0x34, kPhone, kPhone},
    {u"PB_LAB_NEW_CAR_STR", FIELD_ID_TEL_CAR, PBK_KIND_TEL, 0x420, kPhone, kPhone},
    {u"PB_LAB_NEW_COMPANYMAIN_STR", FIELD_ID_TEL_MAIN_WORK, PBK_KIND_TEL, 0x200024, kPhone, kPhone},
    {u"PB_LAB_NEW_ASSISTANT_STR", FIELD_ID_TEL_ASSISTANT, PBK_KIND_TEL, 0x1020, kPhone, kPhone},
    {u"PB_LAB_NEW_OTHERMOBILE_STR", FIELD_ID_TEL_OTHER, PBK_KIND_TEL, 0x820, kPhone, kPhone},
    {u"PB_LAB_NEW_ISDN_STR", FIELD_ID_TEL_ISDN, PBK_KIND_TEL, 0x400020, kPhone, kPhone},
    {u"PB_LAB_NEW_MAIN_STR", FIELD_ID_TEL_MAIN, PBK_KIND_TEL, 0x200020, kPhone, kPhone},
    {u"PB_LAB_NEW_RADIO_STR", FIELD_ID_TEL_RADIO, PBK_KIND_TEL, 0x800020, kPhone, kPhone},
    {u"PB_LAB_NEW_TELEX_STR", FIELD_ID_TEL_TELEX, PBK_KIND_TEL, 0x1000020, kPhone, kPhone},
    {u"PB_LAB_NEW_PHONE_STR", FIELD_ID_TEL_TTYTDD, PBK_KIND_TEL, 0x2000020, kPhone, kPhone},
    {u"PB_LAB_NEW_WORKPAGER_STR", FIELD_ID_TEL_PAGER_WORK, PBK_KIND_TEL, 0x224, kPhone, kPhone},
    {u"PB_LAB_NEW_MMS_STR", FIELD_ID_TEL_MMS, PBK_KIND_TEL, 0x4000020, kPhone, kPhone},
    {u"PB_LAB_NEW_STRADR_HOME", FIELD_ID_ADR_HOME, PBK_KIND_ADR, 0x21, kAddressOut, kAddressIn},
    {u"PB_LAB_NEW_STRADR_WORK", FIELD_ID_ADR_WORK, PBK_KIND_ADR, 0x24, kAddressOut, kAddressIn},
    {u"PB_LAB_NEW_STREMAIL_CELL", FIELD_ID_EMAIL_CELL, PBK_KIND_EMAIL, 0x22, kShort, kShort},
    {u"PB_LAB_NEW_STREMAIL_HOME", FIELD_ID_EMAIL_HOME, PBK_KIND_EMAIL, 0x21, kShort, kShort},
    {u"PB_LAB_NEW_STREMAIL_WORK", FIELD_ID_EMAIL_WORK, PBK_KIND_EMAIL, 0x24, kShort, kShort},
    {u"PB_LAB_NEW_STREMAIL_INTERNET", FIELD_ID_EMAIL_INTERNET, PBK_KIND_EMAIL, 0x8000020, kShort, kShort},
    {u"PB_LAB_NEW_NAME_STR", FIELD_ID_TITLE, PBK_KIND_TITLE, 0x20, kShort, kShort},
    {u"PB_LAB_NEW_ORGNAME_STR", FIELD_ID_ORG, PBK_KIND_ORG, 0x20, kShort, kShort},
    {u"PB_LAB_NEW_URLHOME_STR", FIELD_ID_URL, PBK_KIND_URL, 0x20, kShort, kShort},
    {u"PB_LAB_NEW_STRIM_YAHOO", FIELD_ID_IM_YAHOO, PBK_KIND_IM, 0x10000020, kPhone, kPhone},
    {u"PB_LAB_NEW_STRIM_QQ", FIELD_ID_IM_QQ, PBK_KIND_IM, 0x4020, kPhone, kPhone},
    {u"PB_LAB_NEW_STRIM_MSN", FIELD_ID_IM_MSN, PBK_KIND_IM, 0x8020, kPhone, kPhone},
    {u"PB_LAB_NEW_STRIM_AIM", FIELD_ID_IM_AIM, PBK_KIND_IM, 0x10020, kPhone, kPhone},
    {u"PB_LAB_NEW_STRIM_SKYPE", FIELD_ID_IM_SKYPE, PBK_KIND_IM, 0x20020, kPhone, kPhone},
    {u"PB_LAB_NEW_STRIM_GTALK", FIELD_ID_IM_GOOGLETALK, PBK_KIND_IM, 0x40020, kPhone, kPhone},
    {u"PB_LAB_NEW_STRIM_ICQ", FIELD_ID_IM_ICQ, PBK_KIND_IM, 0x80020, kPhone, kPhone},
    {u"PB_LAB_NEW_STRIM_JABBER", FIELD_ID_IM_JABBER, PBK_KIND_IM, 0x100020, kPhone, kPhone},
    {u"PB_LAB_NEW_STRINFO_NOTE", FIELD_ID_NOTE, PBK_KIND_NOTE, 0x20, kNote, kNote},
    {u"PB_LAB_NEW_STRINFO_NICKNAME", FIELD_ID_NICKNAME, PBK_KIND_NICKNAME, 0x20, kName, kName},
}};

int ExportColumnOf(uint32_t fieldId) {
  if (fieldId == FIELD_ID_TEL) fieldId = FIELD_ID_TEL_CELL;
  if (fieldId == FIELD_ID_UNKNOWN) return -1;
  for (int i = 0; i < kColumnCount; ++i)
    if (kColumns[i].exportId == fieldId) return i;
  return -1;
}

std::u16string_view FitExport(std::u16string_view text, int width) {
  if (width <= 0) return {};
  return text.substr(0, velmar::Utf16CutPoint(text, static_cast<size_t>(width - 1)));
}

std::string FitImport(std::u16string_view cell, int width) {
  if (width <= 0) return {};
  std::string out(static_cast<size_t>(width), '\0');
  out.resize(velmar::Utf16ToUtf8Bounded(cell, out.data(), out.size()));
  return out;
}

void WriteCsvCell(std::u16string& row, std::u16string_view text) {
  if (!NeedsQuotes(text)) {
    row.append(text);
  } else {
    const bool afterSeparator = row.size() >= 2 && row.compare(row.size() - 2, 2, u"\t ") == 0;
    if (afterSeparator) row.back() = u'"';
    else row.push_back(u'"');
    if (afterSeparator) row.push_back(u' ');
    for (char16_t c : text) {
      if (c == u'"') row.push_back(u'"');
      row.push_back(c);
    }
    row.push_back(u'"');
  }
  row.append(u"\t ");
}

std::string FileBytes(const std::vector<std::u16string>& rows) {
  std::u16string text;
  for (const std::u16string& row : rows) text += row;
  return velmar::Utf16LeFileBytes(text);
}

FileText DecodeFile(std::string_view bytes) {
  FileText file;
  if (velmar::HasUtf16LeMark(bytes)) {
    file.form = FileForm::Utf16Tabs;
    file.text = velmar::Utf16LeFileText(bytes);
    return file;
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  else if (bytes.substr(0, 2) == "\xFE\xFF") return file;  // UTF-16 big-endian
  // A NUL is no character of a text file: UTF-16 without its mark.
  if (bytes.find('\0') != std::string_view::npos) return file;
  if (!StrictUtf8ToUtf16(bytes, file.text)) return file;
  file.form = FileForm::Utf8;
  // The separator the header row holds most of, outside quotes.
  size_t tabs = 0, commas = 0, semicolons = 0;
  bool quoted = false;
  for (char16_t c : file.text) {
    if (c == u'"') quoted = !quoted;
    else if (quoted) continue;
    else if (c == u'\n') break;
    else if (c == u'\t') ++tabs;
    else if (c == u',') ++commas;
    else if (c == u';') ++semicolons;
  }
  file.separator = tabs >= commas && tabs >= semicolons && tabs > 0 ? u'\t' : commas >= semicolons ? u',' : u';';
  return file;
}

bool RowReader::Next(std::vector<std::u16string>& row) {
  row.clear();
  const std::u16string_view text = text_;
  const size_t n = text.size();
  size_t& i = at_;
  if (i >= n) return false;
  const char16_t ends[] = {separator_, u'\n', 0};
  while (true) {
    // One cell from i. Blanks may stand before an opening quote.
    std::u16string cell;
    size_t q = i;
    while (q < n && text[q] == u' ') ++q;
    bool quoted = false;
    if (q < n && text[q] == u'"') {
      std::u16string inner;
      size_t k = q + 1;
      while (k < n) {
        if (text[k] == u'"') {
          if (k + 1 < n && text[k + 1] == u'"') {
            inner.push_back(u'"');
            k += 2;
            continue;
          }
          quoted = true;
          ++k;
          break;
        }
        inner.push_back(text[k++]);
      }
      // A quote that never closes is a plain character of a plain cell.
      if (quoted) {
        cell = std::move(inner);
        i = k;
      }
    }
    // The plain cell, or what follows a closing quote, up to its end.
    const size_t end = text.find_first_of(ends, i);
    const size_t stop = end == std::u16string_view::npos ? n : end;
    std::u16string_view rest = text.substr(i, stop - i);
    if (stop < n && text[stop] == u'\n' && !rest.empty() && rest.back() == u'\r') rest.remove_suffix(1);
    cell.append(rest);
    i = stop;
    if (i < n && text[i] == separator_) {
      row.push_back(std::move(cell));
      ++i;
      continue;
    }
    // The row ends, at a line feed or the text's end. A line with nothing
    // on it (a carriage return at most) is an empty row; the text's end
    // after a line feed is none.
    const bool emptyLine = !quoted && row.empty() && cell.empty();
    if (!emptyLine) row.push_back(std::move(cell));
    if (i < n) ++i;  // the line feed
    return !emptyLine || stop < n;
  }
}

std::vector<std::vector<std::u16string>> ReadRows(std::string_view bytes) {
  const FileText file = DecodeFile(bytes);
  std::vector<std::vector<std::u16string>> rows;
  RowReader reader(file.text, file.separator);
  for (std::vector<std::u16string> row; reader.Next(row);) rows.push_back(row);
  return rows;
}

}  // namespace contacts::csv

using namespace contacts;

namespace {

// The text a field puts into its column: its display text, or for the title,
// which the card formats give no display text, the text its node holds.
std::u16string CellTextOf(const ContactField& field) {
  if (field.id != FIELD_ID_TITLE || !field.text.empty()) return field.text;
  const TC_PBK_FIELD* node = field.node.get();
  if (!node || node->bComposite || !node->pValue || !node->pValue->pData) return field.text;
  return velmar::Utf8ToUtf16(static_cast<const char*>(node->pValue->pData));
}

}  // namespace

bool CsvExchange::Export(const CString& path, const std::vector<ContactRef>& contacts) {
  std::vector<std::u16string> rows;
  rows.reserve(contacts.size() + 1);
  std::u16string header;
  for (const csv::Column& column : csv::kColumns) csv::WriteCsvCell(header, GetString(column.headerKey).str());
  header.append(u"\t\n");
  rows.push_back(std::move(header));

  for (const ContactRef& contact : contacts) {
    std::array<std::u16string, csv::kColumnCount> values{};
    // The field met last wins its column (a plain number and a mobile one
    // share the mobile column).
    for (const ContactField& field : contact->fields) {
      const int column = csv::ExportColumnOf(field.id);
      if (column >= 0) values[column] = csv::FitExport(CellTextOf(field), csv::kColumns[column].exportWidth);
    }
    std::u16string row;
    for (const std::u16string& value : values) csv::WriteCsvCell(row, value);
    row.push_back(u'\n');
    rows.push_back(std::move(row));
  }

  // Written whole or not at all: a file that was there stays as it was when
  // the new one cannot be written.
  velmar::StagedFile file(velmar::Utf16ToUtf8(path.str()));
  const std::string bytes = csv::FileBytes(rows);
  if (!file.IsOpen() || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
    m_host.Notice(GetString(u"PB_LAB_CAN_NOT_SAVE_PHONEBOOK_TO_CSV_FILE"), 1, 0, 1);
    return false;
  }
  m_host.Notice(GetString(rows.size() > 1 ? u"PB_LAB_EXPORT_SUCCESS" : u"PB_LAB_CAN_NOT_SAVE_PHONEBOOK_TO_CSV_FILE"), 1, 0, 1);
  return true;
}

namespace {

// The contact of one row: its cells into the entry's fields.
void RowToEntry(const std::vector<std::u16string>& cells, TC_PBK_ENTRY& entry) {
  for (int i = 0; i < csv::kColumnCount; ++i) {
    std::u16string_view cell = i < static_cast<int>(cells.size()) ? std::u16string_view(cells[i]) : u"";
    // The blank the file puts between cells is no part of them.
    if (i > 0) cell.remove_prefix(std::min(cell.find_first_not_of(u' '), cell.size()));
    const csv::Column& column = csv::kColumns[i];
    // A contact always gets its name, even an empty one.
    if (i > 0 && cell.empty()) continue;
    // An address of seven empty parts, as the export writes an empty one.
    if (column.kind == PBK_KIND_ADR && cell == u";;;;;;") continue;
    AppendField(entry, column.kind, column.typeBits, csv::FitImport(cell, column.importWidth).c_str());
  }
}

}  // namespace

bool CsvExchange::Import(const CString& path) {
  if (path.IsEmpty()) return false;
  const std::string native = velmar::Utf16ToUtf8(path.str());
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  const ExchangeHost::Target target = m_host.ImportTarget();
  const int location = target.location;
  // The menu offers the import for the PC and the phone only.
  if (location != MEC_LOCATION_PC && location != MEC_LOCATION_PHONE) return false;

  // A file far larger than any contacts file is not read into memory.
  std::error_code error;
  const auto size = std::filesystem::file_size(native, error);
  if (error || size > csv::kMaxFileBytes) {
    m_host.Notice(toolkit::FormatCounts(GetString(u"PB_MSG_CSV_TOO_LARGE"), {static_cast<int>(csv::kMaxFileBytes >> 20)}), 1,
           0, 1);
    return true;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  in.close();
  auto file = std::make_shared<csv::FileText>(csv::DecodeFile(bytes));
  std::string().swap(bytes);
  if (file->form == csv::FileForm::NotRead) {
    m_host.Notice(GetString(u"PB_MSG_CSV_NOT_READ"), 1, 0, 1);
    return true;
  }

  // A first reading counts the rows and finds the names the store holds
  // already; the rows are read again, one at a time, as they are stored.
  const std::map<std::u16string, std::vector<uint32_t>> stored = NamesOfStore(m_host.Stores(), location);
  int total = -1;  // the first row is the header, whatever it holds
  int contacts = 0;
  bool sameName = false;
  {
    csv::RowReader reader(file->text, file->separator);
    TC_PBK_ENTRY entry{};
    for (std::vector<std::u16string> cells; reader.Next(cells);) {
      if (++total == 0 || cells.empty()) continue;
      ++contacts;
      if (sameName || stored.empty()) continue;
      entry = TC_PBK_ENTRY{};
      RowToEntry({cells.empty() ? std::u16string() : cells[0]}, entry);
      sameName = stored.count(NameOf(entry)) != 0;
      cards::CardLibrary::Get().FreeFields(entry.pFieldList);
    }
  }
  // A file the import reads no contact from is not an import of none.
  if (contacts == 0) {
    m_host.Notice(GetString(u"PB_MSG_CSV_NO_CONTACTS"), 1, 0, 1);
    return true;
  }
  // Names the store holds already: the question the other imports ask,
  // once for the whole file, so a file imported twice is not doubled.
  std::optional<SameNameRule> rule;
  if (sameName) {
    CBatchImportOutlook ask;
    ask.m_titleKey = u"PB_CSV_SAME_NAME_CAPTION";
    ask.DoModal();
    if (!ask.m_bConfirmed) return true;
    rule = SameNameRule{static_cast<SameNameChoice>(ask.m_nChoice), stored};
  }

  auto reader = std::make_shared<csv::RowReader>(file->text, file->separator);
  std::vector<std::u16string> header;
  reader->Next(header);
  auto nextContact = [file, reader](TC_PBK_ENTRY& entry) {
    std::vector<std::u16string> cells;
    // Empty lines count in the total but hold no contact.
    do {
      if (!reader->Next(cells)) return false;
    } while (cells.empty());
    RowToEntry(cells, entry);
    return true;
  };
  // A lost link shows the current store itself.
  if (!m_rows.Run(u"PB_MSG_ImportFromCsv_STR", location, total, nextContact, true, true, rule ? &*rule : nullptr)
           .linkLost)
    m_host.ShowStore(location, target.node);
  return true;
}
