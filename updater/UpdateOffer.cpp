/*
 * Reads what the user is shown about an offered update from the agent's answer, composes the
 * description text, and checks the offered packages. The public readers wrap private ones that
 * walk the document's current position; the wrappers rewind it before and after, so those private
 * readers may return at the first failure. The remaining functions work on plain text alone: list
 * keys, column layouts and one-line labels.
 */
#include "updater/UpdateOffer.h"

#include <functional>
#include <set>

#include "updater/link/PackageDigest.h"

namespace updater {

namespace {

bool Ok(HRESULT hr) { return hr == S_OK; }

// The limit counts UTF-16 units, not characters as a reader sees them.
std::u16string Cut(std::u16string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds only the letters A to Z, by adding 32 ('A' 65 becomes 'a' 97); other characters must
    // match exactly.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool ReadDescription(CXmlWorker& answer, OfferDescription* out) {
  if (!Ok(answer.FindElem(u"UpdateConfig")) || !Ok(answer.FindChildElemAndEnter(u"PackageDescription"))) return false;
  std::u16string device;
  if (!Ok(answer.GetChildData(u"Version", &out->version)) || !Ok(answer.GetChildData(u"Device", &device)) ||
      !Ok(answer.GetChildData(u"Description", &out->description)))
    return false;
  out->device = Cut(device, 31);
  int32_t count = 0;
  // The position is still inside PackageDescription, so it has to go up one level before
  // UpdateFiles can be entered.
  if (!Ok(answer.LeaveElem()) || !Ok(answer.FindChildElemAndEnter(u"UpdateFiles")) ||
      !Ok(answer.CountChildren(&count)))
    return false;
  for (int i = 0; i < count; ++i) {
    std::u16string kind, version;
    if (!Ok(answer.GetChildAttribAt(i, u"Class", &kind)) || !Ok(answer.GetChildAttribAt(i, u"Version", &version)))
      return false;
    // A later entry of the same class overwrites an earlier one. Letter case is ignored here,
    // whereas KindKey compares exactly.
    if (EqualsIgnoringCase(kind, u"Firmware Version")) out->newFirmware = version;
    if (EqualsIgnoringCase(kind, u"EFS Version")) out->newSoftware = version;
  }
  return true;
}

bool ReadRows(CXmlWorker& answer, std::vector<PackageRow>* out) {
  int32_t count = 0;
  if (!Ok(answer.FindElem(u"UpdateConfig")) || !Ok(answer.FindChildElemAndEnter(u"UpdateFiles")) ||
      !Ok(answer.CountChildren(&count)))
    return false;
  for (int i = 0; i < count; ++i) {
    PackageRow row;
    if (!Ok(answer.GetChildAttribAt(i, u"Class", &row.kind)) ||
        !Ok(answer.GetChildAttribAt(i, u"CurrentVersion", &row.version)) ||
        !Ok(answer.GetChildAttribAt(i, u"Size", &row.size)) ||
        !Ok(answer.GetChildAttribAt(i, u"PriorityFlag", &row.priority)) ||
        !Ok(answer.GetChildDataAt(i, &row.description)))
      return false;
    row.kind = Cut(row.kind, 63);
    row.version = Cut(row.version, 31);
    row.size = Cut(row.size, 31);
    row.priority = Cut(row.priority, 31);
    // Added as soon as it is read, so a failure at a later entry leaves the earlier rows in out.
    out->push_back(std::move(row));
  }
  return true;
}

// The comma-separated pieces that are not empty.
std::vector<std::u16string_view> Pieces(std::u16string_view text) {
  std::vector<std::u16string_view> pieces;
  size_t start = 0;
  // The start may equal the length after a trailing comma; that pass finds an empty piece and
  // ends. "60,,80" gives "60" and "80", so a skipped piece moves the later ones forward. The
  // pieces are views into the caller's text, which must outlive them.
  while (start <= text.size()) {
    const size_t comma = text.find(u',', start);
    const size_t end = comma == std::u16string_view::npos ? text.size() : comma;
    if (end > start) pieces.push_back(text.substr(start, end - start));
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  return pieces;
}

}  // namespace

bool ReadOfferDescription(CXmlWorker& answer, OfferDescription* out) {
  answer.ResetPos();
  *out = OfferDescription{};
  const bool read = ReadDescription(answer, out);
  answer.ResetPos();
  return read;
}

// Each label comes straight before its value, so any colon or blank between them has to be part of
// the translated label. Without firmware and software versions, only the device and the
// description remain.
std::u16string OfferText(const OfferDescription& offer, bool firmwareOnly, const TextOf& text) {
  std::u16string out = text(u"UPDATER_MAIN_LBL_DeviceName_Cap") + offer.device;
  if (!offer.newFirmware.empty())
    out += u"\r\n\r\n" + text(u"UPDATER_MAIN_LBL_FirmwareVersion_Cap") + offer.newFirmware;
  if (!firmwareOnly && !offer.newSoftware.empty())
    out += u"\r\n\r\n" + text(u"UPDATER_MAIN_LBL_SoftwareVersion_Cap") + offer.newSoftware;
  out += u"\r\n\r\n" + text(u"UPDATER_DESCRIPTION_STR") + u"\r\n" + offer.description;
  return out;
}

bool ReadPackageRows(CXmlWorker& answer, std::vector<PackageRow>* out) {
  answer.ResetPos();
  out->clear();
  const bool read = ReadRows(answer, out);
  answer.ResetPos();
  return read;
}

namespace {

// Whether every UpdateFile entry's `attribute` reads and `holds`.
bool EveryPackage(CXmlWorker& answer, const char16_t* attribute,
                  const std::function<bool(const std::u16string&)>& holds) {
  answer.ResetPos();
  int32_t count = 0;
  // An UpdateFiles element without entries leaves this true, so the checks built on this function
  // pass for an empty list.
  bool all = Ok(answer.FindElem(u"UpdateConfig")) && Ok(answer.FindChildElemAndEnter(u"UpdateFiles")) &&
             Ok(answer.CountChildren(&count));
  for (int i = 0; all && i < count; ++i) {
    std::u16string value;
    all = Ok(answer.GetChildAttribAt(i, attribute, &value)) && holds(value);
  }
  answer.ResetPos();
  return all;
}

}  // namespace

bool EveryPackageHasASize(CXmlWorker& answer) {
  return EveryPackage(answer, u"Size", [](const std::u16string& size) { return PackageSize(size) > 0; });
}

bool EveryPackageNamesAFileOfItsOwn(CXmlWorker& answer) {
  // Two packages stored as one file would overwrite each other.
  std::set<std::u16string> names;
  // The insertion reports false for a name already in the set, so the second entry with that name
  // fails the check. The name rule is tested first.
  return EveryPackage(answer, u"Filename",
                      [&](const std::u16string& name) { return IsPackageFileName(name) && names.insert(name).second; });
}

const char16_t* KindKey(std::u16string_view kind) {
  // Firmware and EFS packages share one label in the list, so the user sees no difference between
  // them there.
  if (kind == u"Software Version") return u"UPDATER_SOFTWARE_PACKAGE_STR";
  if (kind == u"Firmware Version" || kind == u"EFS Version") return u"UPDATER_FIRMWARE_PACKAGE_STR";
  return nullptr;
}

const char16_t* PriorityKey(std::u16string_view priority) {
  if (priority == u"Lowest") return u"UPDATER_PRIORITY_LOWEST_STR";
  if (priority == u"Below") return u"UPDATER_PRIORITY_BELOW_STR";
  if (priority == u"Normal") return u"UPDATER_PRIORITY_NORMAL_STR";
  if (priority == u"Above") return u"UPDATER_PRIORITY_ABOVE_STR";
  if (priority == u"Higest") return u"UPDATER_PRIORITY_HIGEST_STR";
  return nullptr;
}

std::vector<ListColumn> SplitColumns(std::u16string_view titles, std::u16string_view widths,
                                     std::u16string_view alignments) {
  const auto t = Pieces(titles), w = Pieces(widths), a = Pieces(alignments);
  std::vector<ListColumn> columns;
  for (size_t i = 0; i < t.size(); ++i) {
    ListColumn column;
    column.title = std::u16string(t[i]);
    // Without a piece at this position the default of 60 stands. A piece that does not start with
    // a digit gives 0 instead.
    if (i < w.size()) {
      int width = 0;
      for (char16_t c : w[i]) {
        // Stops at the first character that is not a digit, so "12a" gives 12. The bound is tested
        // before multiplying: 100000 may still take one more digit, up to 1000009, and then the
        // loop ends, well within an int.
        if (c < u'0' || c > u'9' || width > 100000) break;
        width = width * 10 + (c - u'0');
      }
      column.width = width;
    }
    if (i < a.size() && a[i] == u"LV_RIGHT") column.format = kColumnRight;
    else if (i < a.size() && a[i] == u"LV_CENTER") column.format = kColumnCenter;
    else column.format = kColumnLeft;
    columns.push_back(std::move(column));
  }
  return columns;
}

// Each control character is replaced by one blank, so CR LF becomes two and the length stays the
// same. Besides the ASCII controls this covers 0x80 to 0x9F and the Unicode line and paragraph
// separators, which could also break the line.
std::u16string OneLine(std::u16string_view text, size_t limit) {
  std::u16string line(text.substr(0, limit));
  for (char16_t& c : line)
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) c = u' ';
  return line;
}

}  // namespace updater
