// Install, uninstall and backup: the installed panel's commands, the queue
// panel and its run on the queue's worker, and the backup folder.
#include <filesystem>

#include "platform/controls/commdlg.h"
#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "plugins/apps/PackagesIds.h"
#include "plugins/apps/PackagesPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace apps;

// --------------------------------------------------- the installed panel

bool CDlgAPInstalled::ChooseApkFiles(ApkList& records) {
  // Cleared first, so a cancelled dialog leaves the caller with an empty list and false.
  records.clear();
  const ApkMgrStrings& s = m_pane.Texts();
  CFileDialog dialog(TRUE, u"apk files ( *.apk )", nullptr,
                     OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING | OFN_FILEMUSTEXIST,
                     u"apk files ( *.apk )|*.apk||", this);
  // With several files chosen the dialog writes the folder and all the names into this one buffer,
  // hence its size. GetNextPathName reads from it too, so it must live until the loop below has
  // ended.
  std::u16string names(26000, u'\0');
  dialog.m_ofn.lpstrFile = names.data();
  dialog.m_ofn.nMaxFile = static_cast<DWORD>(names.size());
  dialog.m_ofn.lpstrTitle = s.dialogTitle;
  if (!s.dialogFolder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = s.dialogFolder;
  if (dialog.DoModal() != IDOK) return false;
  for (POSITION pos = dialog.GetStartPosition(); pos;) {
    ApkRecord r;
    r.localPath = dialog.GetNextPathName(pos).GetString();
    if (!r.localPath.empty()) records.push_back(std::move(r));
  }
  return !records.empty();
}

bool CDlgAPInstalled::CollectSelectedNames(ApkList& records) {
  records.clear();
  // Starting at -1 makes the search begin with row 0, and a negative result ends it.
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
    ApkRecord r;
    // The text of column 0 is what is later passed to UninstallPackage, so that column has to keep
    // holding the name the phone knows.
    r.name = m_list.GetItemText(row, 0).GetString();
    records.push_back(std::move(r));
  }
  return !records.empty();
}

void CDlgAPInstalled::OnInstall() {
  if (!m_pane.Connected()) return;
  ApkList records;
  if (ChooseApkFiles(records)) m_pane.StartInstallQueue(records);
}

void CDlgAPInstalled::OnUninstall() {
  if (!m_pane.Connected()) return;
  ApkList records;
  if (!CollectSelectedNames(records)) return;
  if (m_pane.Ask(m_pane.Texts().uninstallQuestion, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  m_pane.StartUninstallQueue(records);
}

void CDlgAPInstalled::OnBackup() {
  // The worker takes one job at a time, so a second backup is refused while something runs.
  if (!m_pane.Connected() || m_worker.Running()) return;
  if (m_pane.Ask(m_pane.Texts().startBackup, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  CResManager texts;
  const bool dayFirst = IsDayFirst(texts.GetString(u"UI_DATE_STYLE").GetString());
  const std::time_t now = m_clock();
  std::tm local{};
  localtime_r(&now, &local);
  // The folder is fixed before the work starts, so the copies and the closing message name the
  // same place even if the clock moves on.
  const std::string folder = m_backupRoot + "/" + BackupStamp(local, dayFirst);
  BackupResult result;
  // The folder is captured by value but result by reference, which relies on RunProgress coming
  // back only after the work has ended.
  RunProgress([folder, &result](toolkit::JobContext& job) {
    result = BackupApks(GetAppList().Copy(), folder, &job.StopFlag());
    return MEC_ERROR_SUCCESS;
  });
  m_lastBackup = result;
  // The end says what was copied and what was not, and where the copies are.
  std::u16string told = FillCounts(m_pane.Texts().backupFinished.GetString(), {result.copied, result.failed});
  // The count takes in the suite's own app on the phone, which the installed
  // list leaves out: said, so the two numbers do not seem to disagree.
  if (result.hiddenCopied > 0) told += u"\n" + FillCounts(m_pane.Texts().backupHidden.GetString(), {result.hiddenCopied});
  if (result.copied > 0) told += u"\n" + std::u16string(m_pane.Texts().backupWhere.GetString()) + u"\n" + velmar::Utf8ToUtf16(folder);
  m_pane.Ask(CString(told.c_str()), MB_OK | MB_ICONINFORMATION);
}

void CDlgAPInstalled::OnViewBackup() {
  // Made first so there is a folder to open even before the first backup.
  velmar::MakeDirs(m_backupRoot);
  velmar::launch::OpenWithDesktop(m_backupRoot);
}

// ------------------------------------------------------------ the pane

void CPackagesPaneDlg::StartInstallQueue(const ApkList& records) { StartQueue(records, true); }

void CPackagesPaneDlg::StartUninstallQueue(const ApkList& records) { StartQueue(records, false); }

// Hides whichever panel is showing, switches to the queue panel and starts the run there. Nothing
// starts when Enqueue refuses the records.
void CPackagesPaneDlg::StartQueue(const ApkList& records, bool install) {
  for (CWnd* panel : {static_cast<CWnd*>(&m_system), static_cast<CWnd*>(&m_installed), static_cast<CWnd*>(&m_waiting)}) {
    if (panel->GetSafeHwnd() && panel->IsWindowVisible()) {
      PlacePanel(*panel);
      panel->ShowWindow(SW_HIDE);
    }
  }
  SelectPanel(kPanelQueue);
  if (m_waiting.Enqueue(records) && Connected()) m_waiting.StartRun(install);
}

// ------------------------------------------------------------ the queue

bool CDlgAPWaiting::Enqueue(const ApkList& records) {
  m_list.DeleteAllItems();
  if (!m_pane.Connected() || m_worker.Running()) return false;
  // Reached only with no run going, so a running queue keeps its records.
  m_queue = records;
  FillList();
  return true;
}

void CDlgAPWaiting::FillList() {
  m_list.DeleteAllItems();
  int row = 0;
  for (const ApkRecord& r : m_queue) {
    // Records for an install carry only a path and those for an uninstall only a name, so joining
    // the two gives whichever is set.
    m_list.InsertItem(row, CString((r.name + r.localPath).c_str()));
    m_list.SetItemText(row, 1, u"");
    ++row;
  }
}

bool CDlgAPWaiting::StartRun(bool install) {
  const HWND panel = GetSafeHwnd();
  // The worker gets its own copy of the records and a plain window handle, so it touches neither
  // m_queue nor the list control; it reports by posted messages.
  const ApkList queue = m_queue;
  // The run's end comes through the worker's one channel, on this thread.
  m_worker.OnEnd([this](const toolkit::JobResult&) { QueueDone(); });
  return m_worker.Start([panel, queue, install](toolkit::JobContext& job) {
    const std::atomic<bool>* cancel = &job.StopFlag();
    for (size_t row = 0; row < queue.size(); ++row) {
      // Cancelling takes effect between packages: one already under way is finished and its result
      // still posted.
      if (cancel->load()) break;
      ::PostMessageW(panel, kMsgQueueStatus, row, kQueueProceeding);
      // A failure does not stop the run. If the second of three packages fails, the rows read
      // success, failed, success, and the job as a whole still ends as a success.
      const _MEC_ERROR rc = install ? InstallFromCopy(queue[row].localPath) : UninstallPackage(queue[row].name);
      ::PostMessageW(panel, kMsgQueueStatus, row, rc == MEC_ERROR_SUCCESS ? kQueueSuccess : kQueueFailed);
    }
    // Pulls the list again so that it takes in what the run changed; a cancelled run skips this.
    if (!cancel->load()) PullPackageList(GetAppList(), true, cancel);
    return MEC_ERROR_SUCCESS;
  });
}

LRESULT CDlgAPWaiting::OnQueueStatus(WPARAM row, LPARAM status) {
  const ApkMgrStrings& s = m_pane.Texts();
  // Any status other than the two named here reads as failed.
  const CString& text = status == kQueueProceeding ? s.proceeding : status == kQueueSuccess ? s.success : s.failed;
  // Posted messages can arrive after the list has been emptied, so a row that is no longer there
  // is ignored.
  if (static_cast<int>(row) < m_list.GetItemCount()) m_list.SetItemText(static_cast<int>(row), 1, text);
  return 0;
}

void CDlgAPWaiting::QueueDone() {
  // Waits for the worker to be finished before the tree is built from the newly pulled list.
  m_worker.Wait();
  m_pane.RebuildTree();
}
