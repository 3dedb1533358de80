// The calendar window's backups: the XML file of the current store and its
// restore into the stores its items name, and the vCalendar folder of both
// stores (one file per entry) and its restore into the PC store.
#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/controls/commdlg.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/CalendarBackupFiles.h"
#include "plugins/calendar/CalendarDevice.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/UIVcalendarDlg.h"
#include "ui/toolkit/CountLabel.h"

using namespace calendar;
namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kXmlFilter = u"XML File(*.xml)|*.xml||";
// The progress box's operations: pasting on the PC, restoring into the PC,
// restoring into the phone.
constexpr int kOpPcToPc = 3;
constexpr int kOpRestorePc = 12;
constexpr int kOpRestorePhone = 15;

std::string Utf8Of(const CString& text) { return velmar::Utf16ToUtf8(text.GetString()); }
CString WideOf(const std::string& text) { return CString(velmar::Utf8ToUtf16(text).c_str()); }

}  // namespace

// ------------------------------------------------------------ XML backup

void CAgendaPaneDlg::BackupXml() {
  // The window asks before it overwrites a file, so the picker does not ask
  // as well.
  CFileDialog dialog(FALSE, u"xml", u"*.xml", OFN_HIDEREADONLY | OFN_NOCHANGEDIR, kXmlFilter, nullptr);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  if (velmar::FileExists(Utf8Of(path)) &&
      Notice(toolkit::FormatText(GetString(u"CAL_VCS_BACKUP_FILE_Error"), path), 2, 0, 1) == 2)
    return;
  WriteXmlBackup(path);
}

bool CAgendaPaneDlg::WriteXmlBackup(const CString& path) {
  // Written whole under another name and renamed: a failed write leaves an
  // older backup of that name as it was. The outcome is told once known.
  if (!velmar::ReplaceFileContents(Utf8Of(path), XmlBackupDocument(m_vecShowCalendar))) {
    Notice(GetString(u"CAL_BACKUP_FILE_FAILED_TIPS"), 1, 0, 1);
    return false;
  }
  Notice(GetString(m_vecShowCalendar.empty() ? u"CAL_VCS_BACKUP_MESSAGE" : u"CAL_VCS_BACKUP_MESSAGE_OK"), 1, 0, 1);
  return true;
}

// ----------------------------------------------------------- XML restore

void CAgendaPaneDlg::RestoreXml() {
  // The restore shows every entry of the store afterwards.
  OnViewButton(kIdViewAll);
  CFileDialog dialog(TRUE, u"xml", nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST, kXmlFilter,
                     nullptr);
  if (dialog.DoModal() != IDOK) return;
  ReadXmlBackup(dialog.GetPathName());
}

void CAgendaPaneDlg::ReadXmlBackup(const CString& path) {
  // The file is read whole before anything is deleted: a file that does not
  // read, or holds no entry, leaves the stores as they are.
  const std::optional<std::vector<_MEC_CALENDAR>> items = ReadXmlBackupFile(Utf8Of(path));
  if (!items || items->empty()) {
    Notice(GetString(u"CAL_IMPORT_FAILED_TIPS"), 1, 0, 1);
    return;
  }
  if (Notice(GetString(u"CAL_MSG_RESTORE1"), 2, 0, 1) != 1) return;

  // The stores the items name are emptied, and only those: a phone backup
  // replaces the phone's entries whatever store is shown. The phone first,
  // whose emptying may fail for want of a link, before the PC loses
  // anything.
  std::set<int> targets;
  for (const _MEC_CALENDAR& e : *items)
    if (e.Location == kLocationPc || e.Location == kLocationPhone) targets.insert(e.Location);
  for (int location : {kLocationPhone, kLocationPc}) {
    if (!targets.count(location)) continue;
    if (Device().DeleteAll(static_cast<_MEC_LOCATION>(location)) != MEC_ERROR_SUCCESS) {
      Notice(GetString(u"CAL_DELETE_FAILED_TIPS"), 1, 0, 1);
      ShowStore(m_nCurLocation, m_nCurView);
      return;
    }
    (location == kLocationPc ? m_vecPcCalendar : m_vecMeCalendar).clear();
  }

  const bool phoneCounted = ReadStoreCounts();
  const int n = static_cast<int>(items->size());
  const bool progress = n > 1;
  if (progress)
    Notice(GetString(u"CAL_XML_RECOVERY_MSG"), 8, m_nCurLocation == kLocationPhone ? kOpRestorePhone : kOpRestorePc,
           n, false);
  // Each store's room counts the entries restored into it.
  int saved = 0, savedPc = 0, savedPhone = 0;
  for (int k = 1; k <= n; ++k) {
    _MEC_CALENDAR entry = (*items)[static_cast<size_t>(k - 1)];
    const char16_t* full = nullptr;
    if (entry.Location == kLocationPc && kPcCapacity - m_nPcCount - savedPc < 1) full = u"CAL_LOCAL_NUM_FULL_TIPS";
    if (entry.Location == kLocationPhone && phoneCounted && m_nMeTotal - m_nMeUsed - savedPhone < 1)
      full = u"CAL_PHONE_NUM_FULL_TIPS";
    if (full) {
      if (progress) ProgressClose();
      Notice(GetString(full), 1, 0, 1);
      break;
    }
    entry.nSaveMode = 0;
    if (Device().SaveEntry(entry) == MEC_ERROR_SUCCESS) {
      ++saved;
      // Items of other locations are saved as the file asks but belong to
      // no list of the window.
      if (entry.Location == kLocationPc) {
        m_vecPcCalendar.push_back(entry);
        ++savedPc;
      } else if (entry.Location == kLocationPhone) {
        m_vecMeCalendar.push_back(entry);
        ++savedPhone;
      }
    }
    if (progress) {
      if (ProgressCancelled()) break;
      ProgressStep(k);
    }
  }
  ShowStore(m_nCurLocation, m_nCurView);
  Notice(GetString(saved == n ? u"CAL_VCS_RECOVERY_MESSAGE_OK" : u"CAL_IMPORT_FAILED_TIPS"), 1, 0, 1);
}

// ------------------------------------------------------ vCalendar backup

void CAgendaPaneDlg::OnBackupVcalendar() {
  if (!m_pVcalendarDlg) m_pVcalendarDlg = std::make_shared<UIVcalendarDlg>(this);
  m_pVcalendarDlg->DoModal();
  m_strVcsFolder = m_pVcalendarDlg->GetFolder();
  if (!m_strVcsFolder.IsEmpty()) BackupVcalendar(m_strVcsFolder);
}

void CAgendaPaneDlg::OnRestoreVcalendar() {
  if (!m_pVcalendarDlg) m_pVcalendarDlg = std::make_shared<UIVcalendarDlg>(this);
  m_pVcalendarDlg->DoModal();
  m_strVcsFolder = m_pVcalendarDlg->GetFolder();
  if (!m_strVcsFolder.IsEmpty()) RestoreVcalendar(m_strVcsFolder);
}

void CAgendaPaneDlg::BackupVcalendar(const CString& folder) {
  if (m_vecPcCalendar.empty() && m_vecMeCalendar.empty()) {
    Notice(GetString(u"CAL_VCS_BACKUP_MESSAGE"), 1, 0, 1);
    return;
  }
  const int total = static_cast<int>(m_vecPcCalendar.size() + m_vecMeCalendar.size());
  m_nVcsOverwrite = 0;
  int failures = 0, step = 1;
  const bool progress = total > 1;
  if (progress) Notice(GetString(u"CAL_VCS_BACKUP_MESSAGE_TIPS"), 8, kOpPcToPc, total, false);
  // Both stores as the window holds them, whatever store is shown.
  bool cancelled = false;
  for (int location : {kLocationPc, kLocationPhone}) {
    for (const _MEC_CALENDAR& e : location == kLocationPc ? m_vecPcCalendar : m_vecMeCalendar) {
      if (progress && ProgressCancelled()) {
        cancelled = true;
        break;
      }
      if (WriteVcalendarFile(e, folder, VcsFilePrefix(location)) != 0) ++failures;
      if (progress) ProgressStep(step);
      ++step;
    }
    if (cancelled) break;
  }
  if (failures)
    Notice(toolkit::FormatCounts(GetString(u"CAL_VCS_BACKUP_MESSAGE_Error"), {failures}), 1, 0, 1);
  else
    Notice(GetString(u"CAL_VCS_BACKUP_MESSAGE_OK"), 1, 0, 1);
}

int CAgendaPaneDlg::WriteVcalendarFile(const _MEC_CALENDAR& entry, const CString& folder, const char* prefix) {
  const CString path = WideOf((fs::path(Utf8Of(folder)) / VcsFileName(prefix, entry.CalendarIndex)).string());
  std::error_code error;
  if (fs::exists(fs::path(Utf8Of(path)), error)) {
    // One question for the whole backup; its answer holds for every file.
    if (m_nVcsOverwrite == 0)
      m_nVcsOverwrite = Notice(toolkit::FormatText(GetString(u"CAL_VCS_BACKUP_FILE_Error"), path), 2, 0, 1) == 2 ? 2 : 1;
    if (m_nVcsOverwrite == 2) return -1;
  }
  return EncodeVcsFile(entry, path);
}

// ----------------------------------------------------- vCalendar restore

void CAgendaPaneDlg::RestoreVcalendar(const CString& folder) {
  m_nPcCount = Device().PcCount();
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
    Notice(GetString(u"CAL_VCS_RECOVERY_MESSAGE"), 1, 0, 1);
    ShowStore(m_nCurLocation, m_nCurView);
    return;
  }
  const bool progress = count > 1;
  if (progress)
    Notice(GetString(u"CAL_VCS_RECOVERY_MESSAGE_TIPS"), 8,
           m_nCurLocation == kLocationPhone ? kOpRestorePhone : kOpRestorePc, count, false);
  int failures = 0, restored = 0, step = 1;
  bool full = false;
  for (const fs::path& file : files) {
    if (progress && ProgressCancelled()) break;
    if (kPcCapacity - m_nPcCount - restored < 1) {
      if (progress) ProgressClose();
      Notice(GetString(u"CAL_LOCAL_NUM_FULL_TIPS"), 1, 0, 1);
      full = true;
      break;
    }
    if (ReadVcalendarFile(WideOf(file.string())) == 0) ++restored;
    else ++failures;
    if (progress) ProgressStep(step);
    ++step;
  }
  // A full store has said why the rest was left.
  if (!full) {
    if (failures)
      Notice(toolkit::FormatCounts(GetString(u"CAL_VCS_RECOVERY_MESSAGE_Error"), {failures}), 1, 0, 1);
    else
      Notice(GetString(u"CAL_VCS_RECOVERY_MESSAGE_OK"), 1, 0, 1);
  }
  ShowStore(m_nCurLocation, m_nCurView);
}

int CAgendaPaneDlg::ReadVcalendarFile(const CString& path) {
  _MEC_CALENDAR entry{};
  if (const int decoded = DecodeVcsFile(path, entry); decoded != 0) return decoded;
  // A file with no entry in it decodes to an empty record without a date:
  // there is nothing to restore.
  if (entry.StartDate == 0) return -1;
  entry.nSaveMode = 0;
  entry.Location = kLocationPc;
  // A file whose entry the store refused is not restored.
  const _MEC_ERROR saved = Device().SaveEntry(entry);
  if (saved != MEC_ERROR_SUCCESS) return static_cast<int>(saved);
  m_vecPcCalendar.push_back(entry);
  return 0;
}
