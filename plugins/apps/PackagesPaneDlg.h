#pragma once
// CPackagesPaneDlg: the applications window (template 15000), a skinned
// top-level window with the panel tree on the left and one panel at a time
// beside it: the system applications (CDlgAPSystem, 17009), the installed
// applications (CDlgAPInstalled, 17010) and the install and uninstall queue
// (CDlgAPWaiting, 17011). The window's notices (toolkit::Notices) show its
// questions and ends as the desktop's message boxes, and its busy box
// (17014) modally while a list load or a backup runs on a panel's worker.
//
// The window shows and drives; the package list and its rules are the model
// (AppsModel.h), the phone is the device adapter (AppsDevice.h), and each
// worker is a job that owns its thread (ui/toolkit/Job.h). Controls are
// touched on the window's thread only: workers post what they found, and
// their ends come there.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/gdi/imagelist.h"
#include "platform/window/mfc.h"
#include "plugins/apps/AppsModel.h"
#include "plugins/apps/PackagesIds.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/ResManager.h"
#include "ui/toolkit/SkinStatics.h"

class CPackagesPaneDlg;


// The pane's texts, read from the language file at each language change.
struct ApkMgrStrings {
  CString title, backup, viewBackup, refresh, uninstall, install, search, phone;
  CString treeSystem, treeInstalled, treeQueue;
  CString headingName, headingVersion, headingDate, headingSize, headingCodePath, headingPackage, headingStatus;
  CString dialogTitle, dialogFolder, uninstallQuestion, proceeding, success, failed, startBackup, backupFinished;
  CString pullFailed;
  CString backupWhere, backupHidden;
  // Reads every text through `texts`; false (texts unchanged) when the
  // language file is unknown.
  bool Load(const CResManager& texts);
};

// The busy box the panels' workers run under: "proceeding" under the
// skin's animation ([UI_AP_PROGRESS]).
inline toolkit::BusyBoxLook PackagesBusyBox() {
  toolkit::BusyBoxLook look;
  look.templateId = apps::kTemplateProgress;
  look.picture = apps::kIdProgressPicture;
  look.status = apps::kIdProgressStatus;
  look.section = u"UI_AP_PROGRESS";
  look.statusText = u"APK_MGRDLG_PROCEEDING";
  return look;
}

// What the system and installed panels share: a list of the kept packages
// under a search box, refilled on a worker under the progress window.
class CAppsPanel : public CDialog, public CCommonManager {
 public:
  CAppsPanel(UINT templateId, CPackagesPaneDlg& pane) : CDialog(templateId, nullptr), m_pane(pane) {}
  CListCtrl& List() { return m_list; }
  toolkit::Job& PanelWorker() { return m_worker; }
  CEdit& SearchBox() { return m_search; }
  // Empties the list; when connected fills it from the kept package list,
  // with `refresh` pulled from the phone first on the worker under the
  // progress window. False when not connected or the worker still runs.
  bool Refill(bool refresh);
  // Rebuilds the rows from the kept list for `search`.
  virtual void FillList(const std::u16string& search) = 0;
  virtual void ApplyTexts(const ApkMgrStrings& s) = 0;
  // The panel just became visible.
  virtual void OnShownPanel();

 protected:
  // A panel is part of the pane, not a dialog of its own: Enter (in the
  // search box too) ends nothing, Escape closes the pane.
  void OnOK() override {}
  void OnCancel() override;
  BOOL OnEraseBkgnd(CDC* dc);
  void OnSearchChange();
  void OnSearchFocus();
  void OnSearchBlur();
  // Runs `work` on the panel's worker under the pane's busy box;
  // `cancellable`: the box's Cancel asks the work to end.
  void RunProgress(toolkit::Job::Work work, bool cancellable = false);
  void SetColumns(const char16_t* widthKeyPrefix, int count);

  CPackagesPaneDlg& m_pane;
  toolkit::Job m_worker;
  CListCtrl m_list;
  CEdit m_search;
  CButtonST m_searchButton;
  CColorStatic m_searchLabel;
  apps::PullResult m_lastPull = apps::PullResult::kKept;
  DECLARE_MESSAGE_MAP()
};

class CDlgAPSystem : public CAppsPanel {
 public:
  explicit CDlgAPSystem(CPackagesPaneDlg& pane);
  void FillList(const std::u16string& search) override;
  void ApplyTexts(const ApkMgrStrings& s) override;
  CButtonST m_refresh;
  CColorStatic m_refreshLabel;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnRefresh();
  DECLARE_MESSAGE_MAP()
};

class CDlgAPInstalled : public CAppsPanel {
 public:
  explicit CDlgAPInstalled(CPackagesPaneDlg& pane);
  void FillList(const std::u16string& search) override;
  void ApplyTexts(const ApkMgrStrings& s) override;
  void OnShownPanel() override;
  void EnableUninstall();
  CButtonST m_refresh, m_uninstall, m_install, m_backup, m_viewBackup;
  CColorStatic m_refreshLabel, m_uninstallLabel, m_installLabel, m_backupLabel, m_viewBackupLabel;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnRefresh();
  void OnItemChanged(NMHDR* header, LRESULT* result);
  void OnInstall();
  void OnUninstall();
  void OnBackup();
  void OnViewBackup();
  DECLARE_MESSAGE_MAP()

 public:
  // The chosen package files, one record each with its localPath; false when
  // the dialog was cancelled or gave none.
  bool ChooseApkFiles(apps::ApkList& records);
  // One record per selected row, in row order, with the row's name; false
  // when no row is selected.
  bool CollectSelectedNames(apps::ApkList& records);
  // The folder backups go into: the program folder and
  // "default_backup_apk_folder".
  std::string m_backupRoot;
  // The clock of a backup's folder name (tests set one).
  std::function<std::time_t()> m_clock = [] { return std::time(nullptr); };
  apps::BackupResult m_lastBackup;
};

class CDlgAPWaiting : public CDialog, public CCommonManager {
 public:
  explicit CDlgAPWaiting(CPackagesPaneDlg& pane);
  CListCtrl& List() { return m_list; }
  toolkit::Job& QueueWorker() { return m_worker; }
  void ApplyTexts(const ApkMgrStrings& s);
  // Replaces the queue by `records` and lists them; false (the list emptied,
  // the queue kept) when not connected or a run still goes on.
  bool Enqueue(const apps::ApkList& records);
  void FillList();
  // Installs (or uninstalls) the queue one entry after the other on the
  // queue's worker, then reads the phone's package list anew.
  bool StartRun(bool install);
  const apps::ApkList& Queue() const { return m_queue; }

 protected:
  void OnOK() override {}
  void OnCancel() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnQueueStatus(WPARAM row, LPARAM status);
  // The run's end, on the window's thread: the tree from the package list
  // the run read.
  void QueueDone();

  CPackagesPaneDlg& m_pane;
  toolkit::Job m_worker;
  apps::ApkList m_queue;
  CListCtrl m_list;
  CEdit m_search;
  CButtonST m_searchButton;
  DECLARE_MESSAGE_MAP()
};

class CPackagesPaneDlg : public CDialog, public CCommonManager {
 public:
  CPackagesPaneDlg();
  ~CPackagesPaneDlg() override;
  // Registers the templates (once per process) and creates the window
  // hidden, without parent.
  BOOL CreateHidden();

  bool Connected() const { return m_nState == apps::kLinkUp; }
  int State() const { return m_nState; }
  bool ShowPending() const { return m_bShowPending; }
  const ApkMgrStrings& Texts() const { return m_texts; }
  CTreeCtrl& Tree() { return m_tree; }
  CColorStatic& TitleLabel() { return m_title; }
  CDlgAPSystem& SystemPanel() { return m_system; }
  CDlgAPInstalled& InstalledPanel() { return m_installed; }
  CDlgAPWaiting& QueuePanel() { return m_waiting; }

  bool SelectPanel(int id);
  void BuildPanelTree();
  // Deletes the tree's items and builds them anew with fresh counts; the
  // panel chosen before stays chosen.
  void RebuildTree();
  bool PlacePanel(CWnd& panel);
  bool IsPanelWorkerRunning();
  void ApplyTexts();
  // Shows the queue panel, queues `records` and starts their run.
  void StartInstallQueue(const apps::ApkList& records);
  void StartUninstallQueue(const apps::ApkList& records);
  // The pane's message box (the desktop's, `type` as MessageBoxW takes
  // it), captioned with the module's name.
  int Ask(const CString& text, UINT type);
  // The boxes the window shows: its own until a test hands it others.
  toolkit::Notices& Notices() { return *m_notices; }
  void SetNotices(toolkit::Notices& notices) { m_notices = &notices; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override { OnCloseButton(); }
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnPluginShow(WPARAM, LPARAM);
  LRESULT OnShowLoad(WPARAM, LPARAM);
  LRESULT OnDeviceState(WPARAM, LPARAM);
  LRESULT OnLanguageChanged(WPARAM, LPARAM);
  void OnCloseButton();
  void OnMinimize();
  void OnPanelSelecting(NMHDR* header, LRESULT* result);
  void OnPanelSelected(NMHDR* header, LRESULT* result);
  void LoadTreeImages();
  void StartQueue(const apps::ApkList& records, bool install);
  DECLARE_MESSAGE_MAP()

 private:
  CButtonST m_close, m_minimise, m_logo, m_icon;
  CColorStatic m_title;
  CTreeCtrl m_tree;
  CImageList m_treeImages;
  CDlgAPSystem m_system{*this};
  CDlgAPInstalled m_installed{*this};
  CDlgAPWaiting m_waiting{*this};
  ApkMgrStrings m_texts;
  int m_nState = 0;
  bool m_bLoadOnShow = true;
  bool m_bShowPending = false;
  CRect m_panelRect;
  toolkit::WindowNotices m_windowNotices{*this, this};
  toolkit::Notices* m_notices = &m_windowNotices;
};
