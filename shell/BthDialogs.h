#pragma once
// The Bluetooth search dialog CBTDevSearch and the pairing dialog
// CBthAuthDlg, over the RadioPair library (loaded by name from the program
// folder, its exports looked up by name at each use).
//
// The search runs on a job of the toolkit's base that touches no window: it
// calls RadioPair and reports what it found to the dialog, whose own thread
// fills the list, shows the notices and closes the wait window when the
// job's end comes. The dialog never goes while its job is inside RadioPair:
// its end cancels the search and stops the job before the library is
// released.
#include <memory>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/radiopair/RadioPair.h"
#include "shell/users/ShellDialog.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/PngButton.h"

class CProcessDlg;

namespace shell {
constexpr UINT IDD_BTH_AUTH = 162;
constexpr UINT IDD_BTH_SEARCH = 163;
// The list's class column for a record's device class.
LPCWSTR BthClassTextKey(int deviceClass);
}  // namespace shell

class CBthAuthDlg : public CShellDialog {
 public:
  explicit CBthAuthDlg(CWnd* parent = nullptr);
  ~CBthAuthDlg() override;

  // The device to pair, written by the search dialog before the run.
  BTH_REMOTE_DEVICE_INFO m_record{};
  // 1 when the device was paired with the code typed.
  int m_nPaired = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  HMODULE m_hRadioPair = nullptr;
  CEdit m_edCode;
  CButtonST m_btOK, m_btCancel;
  CColorStatic m_stNameCaption, m_stName, m_stAddressCaption, m_stAddress, m_stCodeCaption;
};

class CBTDevSearch : public CShellDialog {
 public:
  explicit CBTDevSearch(CWnd* parent = nullptr);
  ~CBTDevSearch() override;

  // The paired device; valid after IDOK with m_nPaired 1, zero otherwise.
  BTH_REMOTE_DEVICE_INFO m_chosen{};
  int m_nPaired = 0;

  // For the tests: the records of the last search, whether RadioPair is
  // loaded, whether a search runs (until its end has reached the dialog),
  // the wait window while it is up.
  const std::vector<std::unique_ptr<BTH_REMOTE_DEVICE_INFO>>& Found() const { return m_found; }
  bool LibraryLoaded() const { return m_hRadioPair != nullptr; }
  bool Searching() const { return m_searchPending; }
  CProcessDlg* WaitWindow() const { return m_pWaitDlg; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void OnSearch();
  void OnPair();
  DECLARE_MESSAGE_MAP()

 private:
  // How a search ended, as its job saw it.
  enum class Outcome { Found, InitFailed, NoRadio, Failed, Stopped };
  struct Exports;
  // The search on the job's thread: RadioPair's calls in order, stopping at
  // the first failure; the devices found go to `results`.
  static Outcome Search(const Exports& calls, const toolkit::JobContext& job,
                        std::vector<BTH_REMOTE_DEVICE_INFO>& results);
  // The search's end, on the dialog's thread.
  void SearchEnded();
  // Cancels a running search and waits for its job.
  void StopSearch();
  void ShowOutcomeNotice();

  HMODULE m_hRadioPair = nullptr;
  toolkit::Job m_search;
  // From the start of a search until its end reached the dialog.
  bool m_searchPending = false;
  // Reported by the search's job on the dialog's thread.
  Outcome m_outcome = Outcome::Stopped;
  std::vector<BTH_REMOTE_DEVICE_INFO> m_results;
  // Set when a search has ended and the user has yet to hear about it.
  bool m_noticeDue = false;
  bool m_nameMissing = false;
  std::vector<std::unique_ptr<BTH_REMOTE_DEVICE_INFO>> m_found;
  CProcessDlg* m_pWaitDlg = nullptr;

  CListCtrl m_list;
  CButtonST m_btSearch, m_btPair, m_btCancel;
  CColorStatic m_stTitle, m_stTips;
};
