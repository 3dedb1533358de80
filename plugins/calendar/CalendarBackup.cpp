#include "plugins/calendar/CalendarBackup.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <utility>
#include <system_error>

#include "device/types/CardFormats.h"
#include "platform/controls/commdlg.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "plugins/calendar/CalendarBackupFiles.h"
#include "plugins/calendar/CalendarCsv.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarStores.h"
#include "plugins/calendar/UIVcalendarDlg.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/Notices.h"

namespace fs = std::filesystem;

namespace calendar {

namespace {

constexpr const char16_t* kXmlFilter = u"XML File(*.xml)|*.xml||";
// The progress box's operations: pasting on the PC, restoring into the PC,
// restoring into the phone.
constexpr int kOpPcToPc = 3;
constexpr int kOpRestorePc = 12;
constexpr int kOpRestorePhone = 15;
// Backups hold private data: a new one is the owner's alone, as the
// messages' backup is.
constexpr unsigned kPrivateFileMode = 0600;

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string Utf8Of(const CString& text) { return velmar::Utf16ToUtf8(text.GetString()); }
CString WideOf(const std::string& text) { return CString(velmar::Utf8ToUtf16(text).c_str()); }

}  // namespace

CalendarBackup::CalendarBackup(ExchangeHost& host) : m_host(host) {}

CalendarBackup::~CalendarBackup() = default;

void CalendarBackup::ReleaseDialog() { m_pVcalendarDlg.reset(); }

// ------------------------------------------------------------ XML backup

void CalendarBackup::BackupXml() {
  // The window asks before it overwrites a file, so the picker does not ask
  // as well.
  CFileDialog dialog(FALSE, u"xml", u"*.xml", OFN_HIDEREADONLY | OFN_NOCHANGEDIR, kXmlFilter, nullptr);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  if (velmar::FileExists(Utf8Of(path)) &&
      m_host.Notice(toolkit::FormatText(GetString(u"CAL_VCS_BACKUP_FILE_Error"), path), 2, 0, 1) == 2)
    return;
  WriteXmlBackup(path);
}

bool CalendarBackup::WriteXmlBackup(const CString& path) {
  // Written whole under another name and renamed: a failed write leaves an
  // older backup of that name as it was. The outcome is told once known.
  if (!velmar::ReplaceFileContents(Utf8Of(path), XmlBackupDocument(m_host.Model().Shown()), kPrivateFileMode)) {
    m_host.Notice(GetString(u"CAL_BACKUP_FILE_FAILED_TIPS"), 1, 0, 1);
    return false;
  }
  m_host.Notice(GetString(m_host.Model().Shown().empty() ? u"CAL_VCS_BACKUP_MESSAGE" : u"CAL_VCS_BACKUP_MESSAGE_OK"), 1, 0, 1);
  return true;
}

// ----------------------------------------------------------- XML restore

void CalendarBackup::RestoreXml() {
  // The restore shows every entry of the store afterwards.
  m_host.ShowEveryEntry();
  CFileDialog dialog(TRUE, u"xml", nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST, kXmlFilter,
                     nullptr);
  if (dialog.DoModal() != IDOK) return;
  ReadXmlBackup(dialog.GetPathName());
}

namespace {

// What is wrong with a file, in the user's words: "Entry 3: StartDate
// "2024-03-05" is no date."
const char16_t* FaultKey(XmlBackupFault::Kind kind) {
  using Kind = XmlBackupFault::Kind;
  switch (kind) {
    case Kind::TooLarge: return u"CAL_FILE_TOO_LARGE";
    case Kind::Missing: return u"CAL_FILE_MISSING";
    case Kind::NoNumber: return u"CAL_FILE_NO_NUMBER";
    case Kind::NoStore: return u"CAL_FILE_NO_STORE";
    case Kind::NoDate: return u"CAL_FILE_NO_DATE";
    case Kind::NoTime: return u"CAL_FILE_NO_TIME";
    case Kind::OutOfRange: return u"CAL_FILE_OUT_OF_RANGE";
    case Kind::NotABackup: break;
  }
  return u"CAL_FILE_NOT_BACKUP";
}

}  // namespace

CString CalendarBackup::FaultText(const XmlBackupFault& fault) const {
  using Kind = XmlBackupFault::Kind;
  const CString why = GetString(FaultKey(fault.kind));
  if (fault.item == 0) return why;
  std::string named = fault.element;
  if (!fault.value.empty() || fault.kind != Kind::Missing) named += " \"" + fault.value + "\"";
  return toolkit::FormatCountLabel(GetString(u"CAL_FILE_ITEM"), fault.item) + u" " +
         toolkit::FormatText(why, WideOf(named));
}

void CalendarBackup::ReadXmlBackup(const CString& path) {
  // The file is read and checked whole before anything changes: a file that
  // does not read, a damaged item, or more entries than the stores can take
  // leave every store as it is, and the user is told why.
  CalendarModel& model = m_host.Model();
  const bool phoneCounted = model.ReadCounts();
  // No more items than the two stores can hold are read (a phone whose
  // room is unknown is taken to hold what the PC does).
  const size_t most = kPcCapacity + (phoneCounted ? static_cast<size_t>(model.PhoneTotal()) : kPcCapacity);
  XmlBackupRead read = ReadXmlBackupFile(Utf8Of(path), most);
  if (read.fault) {
    m_host.Notice(toolkit::FormatText(GetString(u"CAL_RESTORE_REFUSED"), FaultText(*read.fault)), 1, 0, 1);
    return;
  }
  std::map<int, std::vector<_MEC_CALENDAR>> items;
  for (const _MEC_CALENDAR& e : read.entries) items[e.Location].push_back(e);
  read.entries.clear();
  if (items.count(kLocationPhone) && !model.PhoneLinked()) {
    m_host.Notice(GetString(u"CAL_RESTORE_NO_PHONE"), 1, 0, 1);
    return;
  }
  // The stores are replaced: their room is all they hold.
  if (items[kLocationPc].size() > static_cast<size_t>(kPcCapacity)) {
    m_host.Notice(GetString(u"CAL_LOCAL_NUM_FULL_TIPS"), 1, 0, 1);
    return;
  }
  if (phoneCounted && items[kLocationPhone].size() > static_cast<size_t>(model.PhoneTotal())) {
    m_host.Notice(GetString(u"CAL_PHONE_NUM_FULL_TIPS"), 1, 0, 1);
    return;
  }
  if (m_host.Notice(GetString(u"CAL_MSG_RESTORE1"), 2, 0, 1) != 1) return;

  // Only the stores the items name are replaced, the phone first: it may
  // fail for want of a link before the PC changed. A store that cannot be
  // emptied, a save that fails or a Cancel puts back what every store held.
  int n = 0;
  for (const auto& [location, list] : items) n += static_cast<int>(list.size());
  toolkit::NoticesBatchBox box(m_host.Notices(), GetString(u"CAL_XML_RECOVERY_MSG"), CString(),
                               model.ShownLocation() == kLocationPhone ? kOpRestorePhone : kOpRestorePc);
  const ReplaceOutcome outcome = ReplaceStores(items, m_host.Batches(), n > 1 ? &box : nullptr);
  // The model's copies as the stores hold them now.
  model.Reread(outcome.touched);
  m_host.ShowShownStore();
  if (!outcome.failed) m_host.Notice(GetString(u"CAL_VCS_RECOVERY_MESSAGE_OK"), 1, 0, 1);
  else m_host.Notice(GetString(outcome.whole ? u"CAL_RESTORE_UNDONE" : u"CAL_RESTORE_NOT_UNDONE"), 1, 0, 1);
}

// ------------------------------------------------------ vCalendar backup

void CalendarBackup::OnBackupVcalendar() {
  if (!m_pVcalendarDlg) m_pVcalendarDlg = std::make_shared<UIVcalendarDlg>(m_host.DialogParent());
  m_pVcalendarDlg->DoModal();
  m_strVcsFolder = m_pVcalendarDlg->GetFolder();
  if (!m_strVcsFolder.IsEmpty()) BackupVcalendar(m_strVcsFolder);
}

void CalendarBackup::OnRestoreVcalendar() {
  if (!m_pVcalendarDlg) m_pVcalendarDlg = std::make_shared<UIVcalendarDlg>(m_host.DialogParent());
  m_pVcalendarDlg->DoModal();
  m_strVcsFolder = m_pVcalendarDlg->GetFolder();
  if (!m_strVcsFolder.IsEmpty()) RestoreVcalendar(m_strVcsFolder);
}

void CalendarBackup::BackupVcalendar(const CString& folder) {
  CalendarModel& model = m_host.Model();
  if (model.Pc().empty() && model.Phone().empty()) {
    m_host.Notice(GetString(u"CAL_VCS_BACKUP_MESSAGE"), 1, 0, 1);
    return;
  }
  // Both stores as the window holds them, whatever store is shown, copied
  // for the batch's thread, which writes the files.
  std::vector<std::pair<int, _MEC_CALENDAR>> work;
  for (int location : {kLocationPc, kLocationPhone})
    for (const _MEC_CALENDAR& e : model.Store(location)) work.emplace_back(location, e);
  const int total = static_cast<int>(work.size());
  m_nVcsOverwrite = 0;
  NoticeBatchBox box(m_host, GetString(u"CAL_VCS_BACKUP_MESSAGE_TIPS"), kOpPcToPc);
  m_inBatch = true;
  const int failures = m_host.Batches().Run(total > 1 ? &box : nullptr, total, [&](int i) {
    const auto& [location, entry] = work[static_cast<size_t>(i)];
    return WriteVcalendarFile(entry, folder, VcsFilePrefix(location)) == 0 ? toolkit::BatchStep::Done
                                                                            : toolkit::BatchStep::Refused;
  }).refused;
  m_inBatch = false;
  if (failures)
    m_host.Notice(toolkit::FormatCounts(GetString(u"CAL_VCS_BACKUP_MESSAGE_Error"), {failures}), 1, 0, 1);
  else
    m_host.Notice(GetString(u"CAL_VCS_BACKUP_MESSAGE_OK"), 1, 0, 1);
}

int CalendarBackup::WriteVcalendarFile(const _MEC_CALENDAR& entry, const CString& folder, const char* prefix) {
  const std::string target = (fs::path(Utf8Of(folder)) / VcsFileName(prefix, entry.CalendarIndex)).string();
  const CString path = WideOf(target);
  std::error_code error;
  // Whatever the name holds counts, a link (also one that leads nowhere)
  // as itself: the question names what would be replaced.
  if (fs::exists(fs::symlink_status(target, error))) {
    // One question for the whole backup; its answer holds for every file.
    if (m_nVcsOverwrite == 0) m_nVcsOverwrite = AskOverwrite(path);
    if (m_nVcsOverwrite == 2) return -1;
  }
  // The card formats write into the user's own temporary folder; the file
  // then takes the name under a temporary one and a rename, so a link
  // planted in a shared folder is replaced, never written through, and no
  // reader sees half a file.
  static std::atomic<unsigned> serial{0};
  static const unsigned long long run = std::random_device{}();
  const std::string scratch = (fs::path(velmar::TempFolder()) /
                               ("calendar-" + std::to_string(run) + "-" + std::to_string(++serial) + ".vcs"))
                                  .string();
  const int encoded = EncodeVcsFile(entry, WideOf(scratch));
  std::string bytes;
  const bool read = encoded == 0 && ReadWhole(scratch, bytes);
  fs::remove(scratch, error);
  if (encoded != 0) return encoded;
  if (!read || !velmar::ReplaceFileContents(target, bytes, kPrivateFileMode)) return -1;
  return 0;
}

int CalendarBackup::AskOverwrite(const CString& path) {
  int answer = 2;
  auto ask = [&] {
    answer = m_host.Notice(toolkit::FormatText(GetString(u"CAL_VCS_BACKUP_FILE_Error"), path), 2, 0, 1) == 2 ? 2 : 1;
  };
  // From the batch's thread the question is the window's; a batch stopped
  // before it was asked keeps the file.
  if (!m_inBatch) ask();
  else m_host.Batches().OnWindow(ask);
  return answer;
}

// ----------------------------------------------------- vCalendar restore

void CalendarBackup::RestoreVcalendar(const CString& folder) {
  const int pcCount = m_host.Model().ReadPcCount();
  // The folder's vCalendar files, in name order so that a backup comes back
  // in the order it was written.
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(fs::path(Utf8Of(folder)), error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (IsVcsFileName(it->path().filename().string()) && it->is_regular_file(kind)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  const int count = static_cast<int>(files.size());
  if (count == 0) {
    m_host.Notice(GetString(u"CAL_VCS_RECOVERY_MESSAGE"), 1, 0, 1);
    m_host.ShowShownStore();
    return;
  }
  NoticeBatchBox box(m_host, GetString(u"CAL_VCS_RECOVERY_MESSAGE_TIPS"),
                     m_host.Model().ShownLocation() == kLocationPhone ? kOpRestorePhone : kOpRestorePc);
  // Each file is read and its entry saved on the batch's thread; the
  // model's copy of the PC store takes them once it is over.
  std::vector<_MEC_CALENDAR> restored;
  bool full = false;
  // The files whose repeat no entry can hold, and those that hold no entry
  // the calendar can read, named in the closing message.
  CString repeats, damaged;
  auto name = [](CString& list, const fs::path& file) {
    if (!list.IsEmpty()) list += u", ";
    list += WideOf(file.filename().string());
  };
  const toolkit::BatchCounts counts = m_host.Batches().Run(count > 1 ? &box : nullptr, count, [&](int i) {
    if (kPcCapacity - pcCount - static_cast<int>(restored.size()) < 1) {
      full = true;
      return toolkit::BatchStep::End;
    }
    const fs::path& file = files[static_cast<size_t>(i)];
    _MEC_CALENDAR entry{};
    const int result = SaveVcalendarFile(WideOf(file.string()), entry);
    if (result == 0) {
      restored.push_back(entry);
      return toolkit::BatchStep::Done;
    }
    if (result == CARDFORMATS_CALENDAR_REPEAT_NOT_HELD) name(repeats, file);
    // A store's refusal is the store's; the rest is the file's.
    else if (result < 0) name(damaged, file);
    return toolkit::BatchStep::Refused;
  });
  std::vector<_MEC_CALENDAR>& pc = m_host.Model().Pc();
  pc.insert(pc.end(), restored.begin(), restored.end());
  const int failures = counts.refused;
  // A full store says why the rest was left, once the box has closed.
  if (full) {
    m_host.Notice(GetString(u"CAL_LOCAL_NUM_FULL_TIPS"), 1, 0, 1);
  } else {
    if (failures) {
      CString text = toolkit::FormatCounts(GetString(u"CAL_VCS_RECOVERY_MESSAGE_Error"), {failures});
      if (!damaged.IsEmpty()) text += CString(u"\n") + toolkit::FormatText(GetString(u"CAL_VCS_NO_ENTRY"), damaged);
      if (!repeats.IsEmpty()) text += CString(u"\n") + toolkit::FormatText(GetString(u"CAL_VCS_REPEAT_NOT_HELD"), repeats);
      m_host.Notice(text, 1, 0, 1);
    } else {
      m_host.Notice(GetString(u"CAL_VCS_RECOVERY_MESSAGE_OK"), 1, 0, 1);
    }
  }
  m_host.ShowShownStore();
}

int CalendarBackup::ReadVcalendarFile(const CString& path) {
  _MEC_CALENDAR entry{};
  const int result = SaveVcalendarFile(path, entry);
  if (result == 0) m_host.Model().Pc().push_back(entry);
  return result;
}

int CalendarBackup::SaveVcalendarFile(const CString& path, _MEC_CALENDAR& entry) {
  // A repeat no entry can hold (one that ends, every second week ...) is not
  // turned into one that never ends: the file is not restored.
  if (const int decoded = DecodeVcsFile(path, entry); decoded != 0) return decoded;
  // A file with no entry in it decodes to an empty record without a date:
  // there is nothing to restore. Nor is there in one whose date or time
  // names no day or time of day.
  if (entry.StartDate == 0 || !files::IsDate(entry.StartDate) || (entry.EndDate != 0 && !files::IsDate(entry.EndDate)) ||
      !files::IsTime(entry.StartTime) || !files::IsTime(entry.EndTime))
    return -1;
  entry.nSaveMode = 0;
  entry.Location = kLocationPc;
  // A file whose entry the store refused is not restored.
  const _MEC_ERROR saved = calendar::SaveEntry(entry);
  if (saved != MEC_ERROR_SUCCESS) return static_cast<int>(saved);
  return 0;
}

}  // namespace calendar
