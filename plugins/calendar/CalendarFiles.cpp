// The window's CSV and text files: the export of the selection with its file
// choice and messages, and the import of a file's lines into the stores
// they name, within the stores' room, with a progress box and a message that
// says how many entries came in.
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
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/CalendarCsv.h"
#include "plugins/calendar/CalendarDevice.h"
#include "plugins/calendar/CalendarIds.h"
#include "ui/toolkit/CountLabel.h"

using namespace calendar;
using calendar::files::Format;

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

void ExportTo(CAgendaPaneDlg& w, Format format) {
  const FileKind& kind = KindOf(format);
  // A save dialog must take a name that does not exist yet.
  CFileDialog dialog(FALSE, kind.extension, kind.initialName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                     kind.filter, nullptr);
  w.CollectSelection();
  if (w.m_vecExportCalendar.empty()) return;
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  std::error_code error;
  if (std::filesystem::exists(NativePath(path), error)) {
    const std::u16string ask =
        velmar::Format(std::u16string_view(w.GetString(u"CAL_VCS_BACKUP_FILE_Error").GetString()),
                       std::u16string_view(path.GetString()));
    if (w.Notice(CString(ask.c_str()), 2, 0, 1) == 2) return;
  }
  if (format == Format::Csv) w.WriteCsvFile(path);
  else w.WriteTextFile(path);
}

bool WriteEntries(CAgendaPaneDlg& w, Format format, const CString& path) {
  files::Titles titles;
  for (size_t i = 0; i < titles.size(); ++i) titles[i] = w.GetString(files::kTitleKeys[i]).GetString();
  // The text file asks for the store's title by its key with a blank.
  if (format == Format::Text) titles[14] = w.GetString(u"UI_PUBLIC_STROELOCALE ").GetString();
  std::u16string text = files::HeaderLine(format, titles);
  for (const _MEC_CALENDAR& e : w.m_vecExportCalendar) text += files::EntryLine(format, e);
  const std::string bytes = files::FileBytes(text);
  // Whole or not at all: a file that was there stays as it was when the new
  // one cannot be written.
  velmar::StagedFile file(NativePath(path));
  if (path.IsEmpty() || !file.IsOpen() || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
    w.Notice(w.GetString(u"CAL_EXPORT_FAILED_TIPS"), 1, 0, 1);
    return false;
  }
  const int written = static_cast<int>(w.m_vecExportCalendar.size());
  if (written == 0) w.Notice(w.GetString(u"CAL_EXPORT_FAILED_TIPS"), 1, 0, 1);
  else w.Notice(toolkit::FormatCountLabel(w.GetString(u"CAL_STRING_EXPORTED_MSG"), written), 1, 0, 1);
  return true;
}

void ImportFrom(CAgendaPaneDlg& w, Format format) {
  const FileKind& kind = KindOf(format);
  CFileDialog dialog(TRUE, kind.extension, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST,
                     kind.filter, nullptr);
  if (dialog.DoModal() != IDOK) return;
  // "x.CSV" is a CSV file as much as "x.csv".
  if (velmar::WCompareNoCase(dialog.GetFileExt().GetString(), kind.extension) != 0) return;
  if (format == Format::Csv) w.ReadCsvFile(dialog.GetPathName());
  else w.ReadTextFile(dialog.GetPathName());
}

// One import: the stores' room, the entry of each line, the progress box
// and the closing message.
class ImportRun {
 public:
  ImportRun(CAgendaPaneDlg& w, Format format) : w_(w), format_(format) {
    w_.m_nPcCount = Device().PcCount();
    w_.m_nMeTotal = w_.m_nMeUsed = 0;
    if (w_.m_nConnectState == kLinkUp) {
      const PhoneCounts counts = Device().PhoneCount();
      w_.m_nMeTotal = counts.total;
      w_.m_nMeUsed = counts.used;
      // A phone whose counts could not be read is not held to them.
      phoneCounted_ = counts.total > 0;
    }
  }

  // The progress box of `total` steps (-1: closed by the import).
  void OpenProgress(int total) {
    w_.Notice(w_.GetString(KindOf(format_).progressKey), 8,
              w_.m_nCurLocation == kLocationPhone ? kOpToPhone : kOpToPc, total, false);
    progress_ = true;
    total_ = total;
  }

  // One line of the file; false once the import ends (a store full, the
  // progress box cancelled).
  bool Line(std::u16string_view line) {
    ++read_;
    // An empty line holds no entry to lose.
    if (line.empty()) return true;
    *entry_ = _MEC_CALENDAR{};
    if (!files::DecodeLine(format_, line, *entry_)) {
      ++failed_;
    } else if (!Room(entry_->Location)) {
      stopped_ = true;
      return false;
    } else if (Device().SaveEntry(*entry_) == MEC_ERROR_SUCCESS) {
      (entry_->Location == kLocationPc ? w_.m_vecPcCalendar : w_.m_vecMeCalendar).push_back(*entry_);
      ++(entry_->Location == kLocationPc ? savedPc_ : savedPhone_);
    } else {
      // A phone gone or refusing: the line is not in, and the message says so.
      ++failed_;
    }
    if (progress_) {
      if (w_.ProgressCancelled()) {
        progress_ = false;
        stopped_ = true;
        return false;
      }
      w_.ProgressStep(++steps_);
    }
    return true;
  }

  // A line passed over unread (past the limit).
  void Skip() {
    ++read_;
    ++failed_;
  }

  void Finish() {
    // A box that its count did not close goes now.
    if (progress_ && (total_ < 0 || steps_ < total_)) w_.ProgressClose();
    progress_ = false;
    w_.ShowStore(w_.m_nCurLocation, w_.m_nCurView);
    const int saved = savedPc_ + savedPhone_;
    const CString imported = toolkit::FormatCountLabel(w_.GetString(u"CAL_STRING_IMPORTED_MSG"), saved);
    if (!stopped_ && failed_ == 0) {
      w_.Notice(imported, 1, 0, 1);
      return;
    }
    CString text = w_.GetString(u"CAL_IMPORT_FAILED_TIPS");
    text += u"\n";
    text += imported;
    w_.Notice(text, 1, 0, 1);
  }

 private:
  // Room for one more entry in `location`; when there is none the user is
  // told and the import ends.
  bool Room(int location) {
    const char16_t* full = nullptr;
    if (location == kLocationPc && kPcCapacity - w_.m_nPcCount - savedPc_ < 1) full = u"CAL_LOCAL_NUM_FULL_TIPS";
    if (location == kLocationPhone && w_.m_nConnectState == kLinkUp && phoneCounted_ &&
        w_.m_nMeTotal - w_.m_nMeUsed - savedPhone_ < 1)
      full = u"CAL_PHONE_NUM_FULL_TIPS";
    if (!full) return true;
    if (progress_) w_.ProgressClose();
    progress_ = false;
    w_.Notice(w_.GetString(full), 1, 0, 1);
    return false;
  }

  CAgendaPaneDlg& w_;
  Format format_;
  // One entry at a time, each decoded into a zeroed record.
  std::unique_ptr<_MEC_CALENDAR> entry_ = std::make_unique<_MEC_CALENDAR>();
  bool phoneCounted_ = false;
  bool progress_ = false;
  int total_ = 0;
  int steps_ = 0;
  int read_ = 0;
  int failed_ = 0;
  int savedPc_ = 0, savedPhone_ = 0;
  bool stopped_ = false;
};

// The file's lines; none when it cannot be read.
bool ReadLines(const CString& path, std::vector<std::u16string>& lines) {
  if (path.IsEmpty()) return false;
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return false;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return false;
  lines = files::Lines(bytes);
  return true;
}

}  // namespace

void CAgendaPaneDlg::ExportCsv() { ExportTo(*this, Format::Csv); }
void CAgendaPaneDlg::ExportText() { ExportTo(*this, Format::Text); }
void CAgendaPaneDlg::ImportCsv() { ImportFrom(*this, Format::Csv); }
void CAgendaPaneDlg::ImportText() { ImportFrom(*this, Format::Text); }
bool CAgendaPaneDlg::WriteCsvFile(const CString& path) { return WriteEntries(*this, Format::Csv, path); }
bool CAgendaPaneDlg::WriteTextFile(const CString& path) { return WriteEntries(*this, Format::Text, path); }

bool CAgendaPaneDlg::ReadCsvFile(const CString& path) {
  std::vector<std::u16string> lines;
  if (!ReadLines(path, lines)) {
    Notice(GetString(u"CAL_IMPORT_FAILED_TIPS"), 1, 0, 1);
    return false;
  }
  ImportRun run(*this, Format::Csv);
  // The first line holds the titles.
  if (!lines.empty()) run.OpenProgress(-1);
  for (size_t i = 1; i < lines.size(); ++i) {
    // Past the limit the lines are counted, not read.
    if (static_cast<int>(i) > files::kMaxLines) run.Skip();
    else if (!run.Line(lines[i])) break;
  }
  run.Finish();
  return true;
}

bool CAgendaPaneDlg::ReadTextFile(const CString& path) {
  std::vector<std::u16string> lines;
  if (!ReadLines(path, lines)) {
    Notice(GetString(u"CAL_IMPORT_FAILED_TIPS"), 1, 0, 1);
    return false;
  }
  ImportRun run(*this, Format::Text);
  const int data = lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
  if (data > files::kMaxLines) {
    // A file over the limit is left whole: none of its lines comes in.
    for (int i = 0; i < data; ++i) run.Skip();
  } else {
    if (data > 1) run.OpenProgress(data);
    for (size_t i = 1; i < lines.size(); ++i)
      if (!run.Line(lines[i])) break;
  }
  run.Finish();
  return true;
}
