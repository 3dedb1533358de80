#pragma once
// CalendarBackup: the calendar's backups as a class of their own beside the
// model: the XML file of the shown store and its restore into the stores its
// items name, and the vCalendar folder of both stores (one file per entry)
// and its restore into the PC store. It writes the stores through
// CalendarStores.h and asks the window only through ExchangeHost, which the
// window implements (its boxes, its dialogs' parent, its CalendarModel with
// the copies of the stores).
#include <memory>
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/window/mfc.h"
#include "plugins/calendar/ExchangeHost.h"
#include "ui/toolkit/ResManager.h"

class UIVcalendarDlg;

namespace calendar {

class CalendarBackup {
 public:
  explicit CalendarBackup(ExchangeHost& host);
  ~CalendarBackup();
  CalendarBackup(const CalendarBackup&) = delete;
  CalendarBackup& operator=(const CalendarBackup&) = delete;

  // The XML backup of the shown store: the save dialog, then WriteXmlBackup,
  // which writes the entries to `path` and says how it went (false when the
  // file could not be written; an older file stays as it was).
  void BackupXml();
  bool WriteXmlBackup(const CString& path);
  // The restore: the open dialog, then ReadXmlBackup, which reads and checks
  // the whole file, asks, and replaces the stores its items name with them;
  // a damaged file changes nothing, a failure half way puts back what the
  // stores held.
  void RestoreXml();
  void ReadXmlBackup(const CString& path);
  // The vCalendar backup of both stores into a chosen folder, one file per
  // entry, and the restore of a folder's files into the PC store.
  void OnBackupVcalendar();
  void OnRestoreVcalendar();
  void BackupVcalendar(const CString& folder);
  void RestoreVcalendar(const CString& folder);
  // On the batch's thread: 0 written; -1 an existing file the user chose
  // to keep (asked on the window's thread), or a file that could not be
  // written.
  int WriteVcalendarFile(const _MEC_CALENDAR& entry, const CString& folder, const char* prefix);
  // On the batch's thread: 0 when the file's entry was saved into the PC
  // store (and added to `restored`, which the window's copy takes after
  // the batch); else why not.
  int ReadVcalendarFile(const CString& path, std::vector<_MEC_CALENDAR>& restored);
  // The folder dialog goes (the plug-in's Close).
  void ReleaseDialog();

  CString m_strVcsFolder;
  // The overwrite answer of one vCalendar backup: 0 not asked, 1 OK, 2 Cancel.
  int m_nVcsOverwrite = 0;
  std::shared_ptr<UIVcalendarDlg> m_pVcalendarDlg;

 private:
  CString GetString(const char16_t* key) const { return m_texts.GetString(key); }
  CString FaultText(const struct XmlBackupFault& fault) const;

  ExchangeHost& m_host;
  CResManager m_texts;
};

}  // namespace calendar
