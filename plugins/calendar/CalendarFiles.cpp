#include "plugins/calendar/CalendarFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "platform/controls/commdlg.h"
#include "platform/core/filewrite.h"
#include "platform/core/format.h"
#include "platform/core/utf.h"
#include "plugins/calendar/CalendarCsv.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarStores.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/Notices.h"

namespace calendar {

using files::Format;

namespace {

// The progress box's operations: the phone-restore and the PC-restore
// pictures, by the current store.
constexpr int kOpToPhone = 15;
constexpr int kOpToPc = 12;

struct FileKind {
  const char16_t* extension;
  const char16_t* initialName;
  const char16_t* filter;
  const char16_t* progressKey;
};
constexpr FileKind kCsv{u"csv", u"*.csv", u"CSV File(*.csv)|*.csv||", u"CAL_CSV_IMPORT_MSG"};
constexpr FileKind kText{u"txt", u"*.txt", u"TXT File(*.txt)|*.txt||", u"CAL_TXT_IMPORT_MSG"};
const FileKind& KindOf(Format format) { return format == Format::Csv ? kCsv : kText; }

std::string NativePath(const CString& path) { return velmar::Utf16ToUtf8(path.GetString()); }

void ExportTo(CalendarFiles& w, Format format) {
  const FileKind& kind = KindOf(format);
  // A save dialog must take a name that does not exist yet.
  CFileDialog dialog(FALSE, kind.extension, kind.initialName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                     kind.filter, nullptr);
  w.Host().CollectForExport();
  if (w.Host().Model().Exports().empty()) return;
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  std::error_code error;
  if (std::filesystem::exists(NativePath(path), error)) {
    const std::u16string ask =
        velmar::Format(std::u16string_view(w.GetString(u"CAL_VCS_BACKUP_FILE_Error").GetString()),
                       std::u16string_view(path.GetString()));
    if (w.Host().Notice(CString(ask.c_str()), 2, 0, 1) == 2) return;
  }
  if (format == Format::Csv) w.WriteCsvFile(path);
  else w.WriteTextFile(path);
}

bool WriteEntries(CalendarFiles& w, Format format, const CString& path) {
  files::Titles titles;
  for (size_t i = 0; i < titles.size(); ++i) titles[i] = w.GetString(files::kTitleKeys[i]).GetString();
  // The text file asks for the store's title by its key with a blank.
  if (format == Format::Text) titles[14] = w.GetString(u"UI_PUBLIC_STROELOCALE ").GetString();
  std::u16string text = files::HeaderLine(format, titles);
  for (const _MEC_CALENDAR& e : w.Host().Model().Exports()) text += files::EntryLine(format, e);
  const std::string bytes = files::FileBytes(text);
  // Whole or not at all: a file that was there stays as it was when the new
  // one cannot be written.
  velmar::StagedFile file(NativePath(path));
  if (path.IsEmpty() || !file.IsOpen() || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
    w.Host().Notice(w.GetString(u"CAL_EXPORT_FAILED_TIPS"), 1, 0, 1);
    return false;
  }
  const int written = static_cast<int>(w.Host().Model().Exports().size());
  if (written == 0) w.Host().Notice(w.GetString(u"CAL_EXPORT_FAILED_TIPS"), 1, 0, 1);
  else w.Host().Notice(w.CountText(u"CAL_STRING_EXPORTED_MSG", written), 1, 0, 1);
  return true;
}

void ImportFrom(CalendarFiles& w, Format format) {
  const FileKind& kind = KindOf(format);
  CFileDialog dialog(TRUE, kind.extension, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST,
                     kind.filter, nullptr);
  if (dialog.DoModal() != IDOK) return;
  // "x.CSV" is a CSV file as much as "x.csv".
  if (velmar::WCompareNoCase(dialog.GetFileExt().GetString(), kind.extension) != 0) return;
  if (format == Format::Csv) w.ReadCsvFile(dialog.GetPathName());
  else w.ReadTextFile(dialog.GetPathName());
}

// What is wrong with a line, in the user's words: "Line 3: Start:
// "2024-13-45" is no date."
CString LineFaultText(CalendarFiles& w, int line, const files::CellFault& fault) {
  const CString title = w.GetString(files::kTitleKeys[fault.column]);
  const CString named = title + u" \"" + CString(fault.value.c_str()) + u"\"";
  using Kind = files::CellFault::Kind;
  const CString why = w.GetString(fault.kind == Kind::NoDate   ? u"CAL_FILE_NO_DATE"
                                  : fault.kind == Kind::NoTime ? u"CAL_FILE_NO_TIME"
                                                               : u"CAL_FILE_NO_STORE");
  return toolkit::FormatCountLabel(w.GetString(u"CAL_FILE_LINE"), line) + u" " + toolkit::FormatText(why, named);
}

// A file into the stores its lines name, a line that names none into the
// store shown: read and checked whole first, so that a line that names no
// date or store, more lines than an import takes, a line for the phone while
// no phone is linked, or more entries than a store has room for leave every
// store as it was; then saved, and taken out again when a save fails or the
// user stops half way. The closing message names the stores.
void Import(CalendarFiles& w, Format format, const std::u16string& text) {
  CalendarModel& model = w.Host().Model();
  const int shown = model.ShownLocation() == kLocationPhone ? kLocationPhone : kLocationPc;
  auto refuse = [&](const CString& why) { w.Host().Notice(toolkit::FormatText(w.GetString(u"CAL_IMPORT_REFUSED"), why), 1, 0, 1); };
  files::RecordReader records(text, format);
  std::vector<std::u16string> cells;
  bool blank = false;
  records.Next(cells, blank);  // the titles
  std::vector<_MEC_CALENDAR> entries;
  int toPc = 0, toPhone = 0;
  while (records.Next(cells, blank)) {
    // An empty line holds no entry to lose.
    if (blank) continue;
    if (entries.size() == static_cast<size_t>(files::kMaxLines)) {
      refuse(w.GetString(u"CAL_FILE_TOO_LARGE"));
      return;
    }
    _MEC_CALENDAR entry{};
    if (const auto fault = files::DecodeCells(format, std::move(cells), entry)) {
      refuse(LineFaultText(w, records.Line(), *fault));
      return;
    }
    if (entry.Location == 0) entry.Location = shown;
    ++(entry.Location == kLocationPhone ? toPhone : toPc);
    entries.push_back(entry);
  }
  if (toPhone > 0 && !model.PhoneLinked()) {
    w.Host().Notice(w.GetString(u"CAL_IMPORT_NO_PHONE"), 1, 0, 1);
    return;
  }
  const bool phoneCounted = model.ReadCounts();
  if (toPc > 0 && kPcCapacity - model.PcCount() < toPc) {
    w.Host().Notice(w.GetString(u"CAL_LOCAL_NUM_FULL_TIPS"), 1, 0, 1);
    return;
  }
  if (toPhone > 0 && phoneCounted && model.PhoneTotal() - model.PhoneUsed() < toPhone) {
    w.Host().Notice(w.GetString(u"CAL_PHONE_NUM_FULL_TIPS"), 1, 0, 1);
    return;
  }
  const int n = static_cast<int>(entries.size());
  // Untitled, as the import's box always was; its picture is the store shown.
  toolkit::NoticesBatchBox box(w.Host().Notices(), w.GetString(KindOf(format).progressKey), CString(),
                               shown == kLocationPhone ? kOpToPhone : kOpToPc);
  bool whole = true;
  const bool saved = SaveAllOrNone(entries, w.Host().Batches(), n > 1 ? &box : nullptr, whole);
  if (!saved) {
    if (!whole) {
      // The window shows the stores as they are.
      std::vector<int> touched;
      if (toPc > 0) touched.push_back(kLocationPc);
      if (toPhone > 0) touched.push_back(kLocationPhone);
      model.Reread(touched);
      w.Host().ShowShownStore();
    }
    w.Host().Notice(w.GetString(whole ? u"CAL_IMPORT_UNDONE" : u"CAL_IMPORT_NOT_UNDONE"), 1, 0, 1);
    return;
  }
  for (const _MEC_CALENDAR& entry : entries) model.Store(entry.Location).push_back(entry);
  w.Host().ShowShownStore();
  auto told = [&](int location, int count) {
    return w.CountText(location == kLocationPc ? u"CAL_IMPORTED_INTO_PC" : u"CAL_IMPORTED_INTO_PHONE", count);
  };
  CString done;
  if (toPc > 0 && toPhone > 0) done = told(kLocationPc, toPc) + u" " + told(kLocationPhone, toPhone);
  else done = told(toPhone > 0 ? kLocationPhone : toPc > 0 ? kLocationPc : shown, n);
  w.Host().Notice(done, 1, 0, 1);
}

enum class Reading { Read, Unreadable, Refused };

// The file's text. A file past the size of any export is refused unread,
// and the user told.
Reading ReadText(CalendarFiles& w, const CString& path, std::u16string& text) {
  if (path.IsEmpty()) return Reading::Unreadable;
  const std::string native = NativePath(path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(native, error)) return Reading::Unreadable;
  if (std::filesystem::file_size(native, error) > files::kMaxFileBytes) {
    w.Host().Notice(toolkit::FormatText(w.GetString(u"CAL_IMPORT_REFUSED"), w.GetString(u"CAL_FILE_TOO_LARGE")), 1, 0, 1);
    return Reading::Refused;
  }
  std::ifstream in(native, std::ios::binary);
  if (!in) return Reading::Unreadable;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return Reading::Unreadable;
  text = files::FileText(bytes);
  return Reading::Read;
}

bool ReadFile(CalendarFiles& w, Format format, const CString& path) {
  std::u16string text;
  switch (ReadText(w, path, text)) {
    case Reading::Read: Import(w, format, text); return true;
    case Reading::Refused: return true;
    case Reading::Unreadable: break;
  }
  w.Host().Notice(w.GetString(u"CAL_IMPORT_FAILED_TIPS"), 1, 0, 1);
  return false;
}

}  // namespace

void CalendarFiles::ExportCsv() { ExportTo(*this, Format::Csv); }
void CalendarFiles::ExportText() { ExportTo(*this, Format::Text); }
void CalendarFiles::ImportCsv() { ImportFrom(*this, Format::Csv); }
void CalendarFiles::ImportText() { ImportFrom(*this, Format::Text); }
bool CalendarFiles::WriteCsvFile(const CString& path) { return WriteEntries(*this, Format::Csv, path); }
bool CalendarFiles::WriteTextFile(const CString& path) { return WriteEntries(*this, Format::Text, path); }

bool CalendarFiles::ReadCsvFile(const CString& path) { return ReadFile(*this, Format::Csv, path); }
bool CalendarFiles::ReadTextFile(const CString& path) { return ReadFile(*this, Format::Text, path); }

}  // namespace calendar
