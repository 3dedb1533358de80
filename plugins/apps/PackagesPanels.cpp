// The panels of the applications window (system, installed, queue), their
// list fills and search boxes, and their workers under the pane's busy box.
#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/core/paths.h"
#include "platform/window/dialog_template.h"
#include "plugins/apps/PackagesIds.h"
#include "plugins/apps/PackagesPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace apps;

namespace {

// Every control is made from these styles, so it is a visible child from the start; showing or
// hiding a whole panel is done on the panel's own window.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kList = kChild | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS;

// The button is 40 wide starting at x, and its caption is a separate centred static reaching 12
// further on both sides. With x = 22 the button spans 22 to 62 and the caption 10 to 74, so both
// share the centre 42. The caption text comes later, from ApplyTexts.
void AddButton(velmar::DialogTemplate& t, int id, int label, int x) {
  t.items.push_back({u"Button", u"", id, {x, 6, x + 40, 46}, kButton});
  t.items.push_back({u"Static", u"", label, {x - 12, 48, x + 52, 64}, kChild | SS_CENTER});
}

// A label id of 0 means the search box gets no caption; the queue panel asks for that. The caption
// is right-aligned and ends at 306, just before the edit box at 310.
void AddSearch(velmar::DialogTemplate& t, int edit, int button, int label) {
  if (label) t.items.push_back({u"Static", u"", label, {250, 22, 306, 38}, kChild | SS_RIGHT});
  t.items.push_back({u"Edit", u"", edit, {310, 18, 430, 40}, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL});
  t.items.push_back({u"Button", u"", button, {434, 19, 454, 39}, kChild | BS_PUSHBUTTON});
}

// The panels: children of the pane, placed by it.
void RegisterTemplates() {
  static std::once_flag once;
  // Each panel's constructor calls this, so whichever is built first registers all three templates
  // and the later calls do nothing. The templates have to be known before a panel's window is
  // created, not before its object is.
  std::call_once(once, [] {
    velmar::DialogTemplate system;
    system.id = kTemplateSystem;
    system.rect = {0, 0, 464, 352};
    system.style = WS_CHILD | WS_CLIPCHILDREN;
    AddButton(system, kIdSystemRefresh, kIdLabelSystemRefresh, 22);
    AddSearch(system, kIdSystemSearch, kIdSystemSearchButton, kIdLabelSystemSearch);
    system.items.push_back({WC_LISTVIEWW, u"", kIdSystemList, {0, 70, 464, 352}, kList});
    velmar::RegisterDialogTemplate(system);

    velmar::DialogTemplate installed;
    installed.id = kTemplateInstalled;
    installed.rect = {0, 0, 464, 352};
    installed.style = WS_CHILD | WS_CLIPCHILDREN;
    AddButton(installed, kIdInstalledRefresh, kIdLabelInstalledRefresh, 22);
    AddButton(installed, kIdUninstall, kIdLabelUninstall, 82);
    AddButton(installed, kIdInstall, kIdLabelInstall, 142);
    AddButton(installed, kIdBackup, kIdLabelBackup, 202);
    AddButton(installed, kIdViewBackup, kIdLabelViewBackup, 262);
    AddSearch(installed, kIdInstalledSearch, kIdInstalledSearchButton, kIdLabelInstalledSearch);
    installed.items.push_back({WC_LISTVIEWW, u"", kIdInstalledList, {0, 70, 464, 352}, kList});
    velmar::RegisterDialogTemplate(installed);

    velmar::DialogTemplate waiting;
    waiting.id = kTemplateWaiting;
    waiting.rect = {0, 0, 464, 352};
    waiting.style = WS_CHILD | WS_CLIPCHILDREN;
    AddSearch(waiting, kIdQueueSearch, kIdQueueSearchButton, 0);
    waiting.items.push_back({WC_LISTVIEWW, u"", kIdQueueList, {0, 70, 464, 352}, kList});
    velmar::RegisterDialogTemplate(waiting);
  });
}

// The mask names the text alone, so the width and alignment given when the column was inserted
// stay as they are. The column must already exist. The cast is needed because the structure's text
// pointer is not const, though setting a column only reads it.
void SetHeading(CListCtrl& list, int column, const CString& text) {
  LVCOLUMNW c = {};
  c.mask = LVCF_TEXT;
  c.pszText = const_cast<LPWSTR>(text.GetString());
  list.SetColumn(column, &c);
}

// Rows are inserted from index 0 up, so the list has to be empty beforehand: on a filled list the
// new rows would land above the old ones. Both FillList callers clear it first. Cell 0 is the
// item's own text and cells 1 and up are its subitems. Redrawing is off meanwhile, so a long list
// is not repainted for each row.
void AddRows(CListCtrl& list, const std::vector<Row>& rows) {
  list.SetRedraw(FALSE);
  int n = 0;
  for (const Row& row : rows) {
    list.InsertItem(n, CString(row[0].c_str()));
    for (size_t c = 1; c < row.size(); ++c) list.SetItemText(n, static_cast<int>(c), CString(row[c].c_str()));
    ++n;
  }
  list.SetRedraw(TRUE);
}

}  // namespace

// ------------------------------------------------------- the list panels

BEGIN_MESSAGE_MAP(CAppsPanel, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CAppsPanel::OnEraseBkgnd(CDC* dc) {
  // A zero result means no background was drawn, and the dialog's ordinary erase takes over.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

// The width of column i is read from the settings under the prefix followed by i: the system
// panel, with a count of 2, reads system_panel_list_heading_width_0 and
// system_panel_list_heading_width_1. Headings are inserted blank and get their text from
// ApplyTexts. Call it once per list, as each call inserts the columns anew.
void CAppsPanel::SetColumns(const char16_t* widthKeyPrefix, int count) {
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (int i = 0; i < count; ++i) {
    CString key;
    key.Format(u"%s%d", widthKeyPrefix, i);
    m_list.InsertColumn(i, u"", LVCFMT_LEFT, GetIniInt(u"UI_APMGR_SECTION", key, 0));
  }
}

// Callers let their work write to local variables by reference and read them straight after this
// call, so it must not return before the work has ended.
void CAppsPanel::RunProgress(toolkit::Job::Work work, bool cancellable) {
  m_pane.Notices().RunBusy(m_worker, std::move(work), cancellable);
}

// Empties the list and fills it again, after a new pull from the phone if refresh is set, else
// from the list already kept. Returns false, with the list left empty, when no phone is connected,
// when this panel's worker is still busy, or when the phone went away during the pull. A pull that
// failed with the phone still there returns true.
bool CAppsPanel::Refill(bool refresh) {
  m_list.DeleteAllItems();
  if (!m_pane.Connected() || m_worker.Running()) return false;
  if (refresh) {
    // This starting value is not one of the two that bring up the warning below, so work that
    // never got to set it reports no failed pull.
    PullResult result = PullResult::kKept;
    RunProgress(
        [&result](toolkit::JobContext& job) {
          // The job itself always reports success; how the pull went travels only through result.
          // The stop flag is handed on so that a cancel can reach the pull.
          result = PullPackageList(GetAppList(), true, &job.StopFlag());
          return MEC_ERROR_SUCCESS;
        },
        true);
    m_lastPull = result;
    if (!m_pane.Connected()) {
      // The link went during the pull: nothing of that phone stays listed.
      GetAppList().Clear();
      m_list.DeleteAllItems();
      return false;
    }
    // The fill comes before the warning, so whatever the shared list holds is already on show
    // while the message box waits for its answer.
    FillList(u"");
    // Most phones keep their package file from the suite: the user is told
    // why the lists stay empty.
    if (result == PullResult::kNotPulled || result == PullResult::kNotAList) m_pane.Ask(m_pane.Texts().pullFailed, MB_OK | MB_ICONWARNING);
    return true;
  }
  // The kept list: nothing to wait for.
  FillList(u"");
  return true;
}

// Escape in a panel arrives here. The dialog's own handling would end just this child and leave
// the pane standing without it, so the request is passed on as the pane's close command.
void CAppsPanel::OnCancel() {
  if (m_pane.GetSafeHwnd()) m_pane.SendMessage(WM_COMMAND, kIdClose, 0);
}

// A panel coming into view starts with an empty search box and the kept list; no pull is made, so
// switching panels does not wait for the phone.
void CAppsPanel::OnShownPanel() {
  m_search.SetWindowText(u"");
  Refill(false);
}

void CAppsPanel::OnSearchChange() {
  CString text;
  m_search.GetWindowText(text);
  // The search takes 259 characters at most: of a 300 character text the last 41 are ignored. The
  // list is then rebuilt from the kept packages, without asking the phone.
  if (text.GetLength() > 259) text = text.Left(259);
  FillList(std::u16string(text.GetString()));
}

// The caption and the button give way while the user types; OnSearchBlur brings them back.
void CAppsPanel::OnSearchFocus() {
  m_searchLabel.ShowWindow(SW_HIDE);
  m_searchButton.ShowWindow(SW_HIDE);
}

void CAppsPanel::OnSearchBlur() {
  m_searchButton.ShowWindow(SW_SHOW);
  // The caption returns only over an empty box, while the button returns in both cases.
  if (m_search.GetWindowTextLength() == 0) m_searchLabel.ShowWindow(SW_SHOW);
}

// --------------------------------------------------------------- system

BEGIN_MESSAGE_MAP(CDlgAPSystem, CAppsPanel)
ON_COMMAND(kIdSystemRefresh, &CDlgAPSystem::OnRefresh)
ON_EN_CHANGE(kIdSystemSearch, &CDlgAPSystem::OnSearchChange)
ON_EN_SETFOCUS(kIdSystemSearch, &CDlgAPSystem::OnSearchFocus)
ON_EN_KILLFOCUS(kIdSystemSearch, &CDlgAPSystem::OnSearchBlur)
END_MESSAGE_MAP()

CDlgAPSystem::CDlgAPSystem(CPackagesPaneDlg& pane) : CAppsPanel(kTemplateSystem, pane) { RegisterTemplates(); }

// Ties the members to the template's controls. It runs from CDialog::OnInitDialog, so until then
// the members have no window behind them.
void CDlgAPSystem::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdSystemRefresh, m_refresh);
  DDX_Control(pDX, kIdLabelSystemRefresh, m_refreshLabel);
  DDX_Control(pDX, kIdSystemSearchButton, m_searchButton);
  DDX_Control(pDX, kIdSystemSearch, m_search);
  DDX_Control(pDX, kIdLabelSystemSearch, m_searchLabel);
  DDX_Control(pDX, kIdSystemList, m_list);
}

BOOL CDlgAPSystem::OnInitDialog() {
  // This has to come first: it runs DoDataExchange, and the property loads and SetColumns below
  // work on the controls bound there.
  CDialog::OnInitDialog();
  LoadDialogImage(this, u"UI_AP_SYSTEM", u"SUB_PANEL_BG");
  LoadCtrlProperty(&m_refresh, u"CButtonST", u"UI_AP_SYSTEM", u"BTN_REFRESH");
  LoadCtrlProperty(&m_refreshLabel, u"CColorStatic", u"UI_AP_SYSTEM", u"STT_REFRESH");
  LoadCtrlProperty(&m_searchButton, u"CButtonST", u"UI_AP_SYSTEM", u"BTN_SEARCH");
  LoadCtrlProperty(&m_search, u"CStatic", u"UI_AP_SYSTEM", u"EDT_SEARCH");
  LoadCtrlProperty(&m_searchLabel, u"CColorStatic", u"UI_AP_SYSTEM", u"STT_SEARCH");
  LoadCtrlProperty(&m_list, u"CStatic", u"UI_AP_SYSTEM", u"LIST");
  m_refresh.EnableWindow(FALSE);
  // The count matches the headings that ApplyTexts sets; a new column needs a change in both, and
  // in the rows as well.
  SetColumns(u"system_panel_list_heading_width_", 2);
  return TRUE;
}

// Needs the window to exist, since the columns and labels it writes to are set up in OnInitDialog.
void CDlgAPSystem::ApplyTexts(const ApkMgrStrings& s) {
  SetHeading(m_list, 0, s.headingName);
  SetHeading(m_list, 1, s.headingVersion);
  m_refreshLabel.SetText(s.refresh);
  m_searchLabel.SetText(s.search);
}

void CDlgAPSystem::FillList(const std::u16string& search) {
  m_list.DeleteAllItems();
  // The rows are built from a copy, because the queue's worker may be pulling into the shared list
  // at the same time.
  AddRows(m_list, SystemRows(GetAppList().Copy(), search));
}

void CDlgAPSystem::OnRefresh() {
  if (!m_pane.Connected()) return;
  Refill(true);
  // The tree is rebuilt whatever Refill returned: if the phone went during the pull, the shared
  // list has been cleared and the tree has to follow.
  m_pane.RebuildTree();
}

// ------------------------------------------------------------ installed

BEGIN_MESSAGE_MAP(CDlgAPInstalled, CAppsPanel)
ON_COMMAND(kIdInstalledRefresh, &CDlgAPInstalled::OnRefresh)
ON_EN_CHANGE(kIdInstalledSearch, &CDlgAPInstalled::OnSearchChange)
ON_EN_SETFOCUS(kIdInstalledSearch, &CDlgAPInstalled::OnSearchFocus)
ON_EN_KILLFOCUS(kIdInstalledSearch, &CDlgAPInstalled::OnSearchBlur)
ON_NOTIFY(LVN_ITEMCHANGED, kIdInstalledList, &CDlgAPInstalled::OnItemChanged)
ON_COMMAND(kIdInstall, &CDlgAPInstalled::OnInstall)
ON_COMMAND(kIdUninstall, &CDlgAPInstalled::OnUninstall)
ON_COMMAND(kIdBackup, &CDlgAPInstalled::OnBackup)
ON_COMMAND(kIdViewBackup, &CDlgAPInstalled::OnViewBackup)
END_MESSAGE_MAP()

CDlgAPInstalled::CDlgAPInstalled(CPackagesPaneDlg& pane) : CAppsPanel(kTemplateInstalled, pane) { RegisterTemplates(); }

void CDlgAPInstalled::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdInstalledRefresh, m_refresh);
  DDX_Control(pDX, kIdUninstall, m_uninstall);
  DDX_Control(pDX, kIdInstall, m_install);
  DDX_Control(pDX, kIdBackup, m_backup);
  DDX_Control(pDX, kIdViewBackup, m_viewBackup);
  DDX_Control(pDX, kIdLabelInstalledRefresh, m_refreshLabel);
  DDX_Control(pDX, kIdLabelUninstall, m_uninstallLabel);
  DDX_Control(pDX, kIdLabelInstall, m_installLabel);
  DDX_Control(pDX, kIdLabelBackup, m_backupLabel);
  DDX_Control(pDX, kIdLabelViewBackup, m_viewBackupLabel);
  DDX_Control(pDX, kIdInstalledSearchButton, m_searchButton);
  DDX_Control(pDX, kIdInstalledSearch, m_search);
  DDX_Control(pDX, kIdLabelInstalledSearch, m_searchLabel);
  DDX_Control(pDX, kIdInstalledList, m_list);
}

BOOL CDlgAPInstalled::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadDialogImage(this, u"UI_AP_INSTALLED", u"SUB_PANEL_BG");
  LoadCtrlProperty(&m_refresh, u"CButtonST", u"UI_AP_INSTALLED", u"BTN_REFRESH");
  LoadCtrlProperty(&m_uninstall, u"CButtonST", u"UI_AP_INSTALLED", u"BTN_UNINSTALL");
  LoadCtrlProperty(&m_install, u"CButtonST", u"UI_AP_INSTALLED", u"BTN_INSTALL");
  LoadCtrlProperty(&m_searchButton, u"CButtonST", u"UI_AP_INSTALLED", u"BTN_SEARCH");
  LoadCtrlProperty(&m_backup, u"CButtonST", u"UI_AP_INSTALLED", u"BTN_BACKUP");
  LoadCtrlProperty(&m_viewBackup, u"CButtonST", u"UI_AP_INSTALLED", u"BTN_VIEW_BACKUP");
  LoadCtrlProperty(&m_search, u"CStatic", u"UI_AP_INSTALLED", u"EDT_SEARCH");
  LoadCtrlProperty(&m_refreshLabel, u"CColorStatic", u"UI_AP_INSTALLED", u"STT_REFRESH");
  LoadCtrlProperty(&m_uninstallLabel, u"CColorStatic", u"UI_AP_INSTALLED", u"STT_UNINSTALL");
  LoadCtrlProperty(&m_installLabel, u"CColorStatic", u"UI_AP_INSTALLED", u"STT_INSTALL");
  LoadCtrlProperty(&m_backupLabel, u"CColorStatic", u"UI_AP_INSTALLED", u"STT_BACKUP");
  LoadCtrlProperty(&m_viewBackupLabel, u"CColorStatic", u"UI_AP_INSTALLED", u"STT_VIEW_BACKUP");
  LoadCtrlProperty(&m_searchLabel, u"CColorStatic", u"UI_AP_INSTALLED", u"STT_SEARCH");
  LoadCtrlProperty(&m_list, u"CStatic", u"UI_AP_INSTALLED", u"LIST");
  // View backup is left out on purpose of need: it opens a local folder and works without a phone,
  // while these four act on one.
  for (CWnd* button : {static_cast<CWnd*>(&m_refresh), static_cast<CWnd*>(&m_uninstall), static_cast<CWnd*>(&m_install),
                       static_cast<CWnd*>(&m_backup)})
    button->EnableWindow(FALSE);
  // Five widths for the five headings in ApplyTexts, in the same order.
  SetColumns(u"installed_panel_list_heading_width_", 5);
  // Backups are the user's own files: a folder named in the settings goes
  // below the user's data folder (the program folder may be read-only and
  // is shared by every user); an absolute one stays as written.
  const std::string named =
      velmar::NormalizePath(velmar::Utf16ToUtf8(GetIniString(u"UI_APMGR_SECTION", u"default_backup_apk_folder", u"").GetString()));
  // A setting of "apks" becomes the user data folder plus "/apks", while "/srv/apks" is kept. The
  // empty check comes first because front() needs at least one character.
  m_backupRoot = !named.empty() && named.front() == '/' ? named : velmar::NormalizePath(velmar::UserDataFolder() + "/" + named);
  return TRUE;
}

void CDlgAPInstalled::ApplyTexts(const ApkMgrStrings& s) {
  const CString* headings[] = {&s.headingName, &s.headingVersion, &s.headingDate, &s.headingSize, &s.headingCodePath};
  // The position in the array is the column number, so its order must match the cells of the
  // installed rows.
  for (int i = 0; i < 5; ++i) SetHeading(m_list, i, *headings[i]);
  m_refreshLabel.SetText(s.refresh);
  m_uninstallLabel.SetText(s.uninstall);
  m_installLabel.SetText(s.install);
  m_backupLabel.SetText(s.backup);
  m_viewBackupLabel.SetText(s.viewBackup);
  m_searchLabel.SetText(s.search);
}

void CDlgAPInstalled::FillList(const std::u16string& search) {
  m_list.DeleteAllItems();
  CResManager texts;
  // The date style is looked up at each fill, so a changed style shows at the next one.
  const bool dayFirst = IsDayFirst(texts.GetString(u"UI_DATE_STYLE").GetString());
  AddRows(m_list, InstalledRows(GetAppList().Copy(), search, dayFirst));
}

void CDlgAPInstalled::OnShownPanel() {
  CAppsPanel::OnShownPanel();
  // The refill replaced the rows and with them the selection, so the button's state is worked out
  // again.
  EnableUninstall();
}

void CDlgAPInstalled::EnableUninstall() { m_uninstall.EnableWindow(m_list.GetSelectedCount() > 0 ? TRUE : FALSE); }

void CDlgAPInstalled::OnItemChanged(NMHDR*, LRESULT* result) {
  *result = 0;
  // The notice comes for many kinds of item change, so the selection is counted afresh instead of
  // being tracked from the notice.
  EnableUninstall();
}

void CDlgAPInstalled::OnRefresh() {
  if (!m_pane.Connected()) return;
  Refill(true);
  m_pane.RebuildTree();
}

// ---------------------------------------------------------------- queue

BEGIN_MESSAGE_MAP(CDlgAPWaiting, CDialog)
ON_WM_ERASEBKGND()
ON_MESSAGE(kMsgQueueStatus, &CDlgAPWaiting::OnQueueStatus)
END_MESSAGE_MAP()

void CDlgAPWaiting::OnCancel() {
  // This panel derives from CDialog and not from CAppsPanel, so it needs its own hand-over of
  // Escape to the pane.
  if (m_pane.GetSafeHwnd()) m_pane.SendMessage(WM_COMMAND, kIdClose, 0);
}

// The pane is kept by reference and must outlive the panel; no parent window is given at this
// point.
CDlgAPWaiting::CDlgAPWaiting(CPackagesPaneDlg& pane) : CDialog(kTemplateWaiting, nullptr), m_pane(pane) {
  RegisterTemplates();
}

void CDlgAPWaiting::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdQueueList, m_list);
  DDX_Control(pDX, kIdQueueSearch, m_search);
  DDX_Control(pDX, kIdQueueSearchButton, m_searchButton);
}

BOOL CDlgAPWaiting::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadDialogImage(this, u"UI_AP_WAITING", u"SUB_PANEL_BG");
  LoadCtrlProperty(&m_list, u"CStatic", u"UI_AP_WAITING", u"LIST");
  LoadCtrlProperty(&m_searchButton, u"CButtonST", u"UI_AP_WAITING", u"BTN_SEARCH");
  LoadCtrlProperty(&m_search, u"CStatic", u"UI_AP_WAITING", u"EDT_SEARCH");
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // Column 0 holds the package and column 1 its status, which stays blank until the run reports on
  // that row.
  for (int i = 0; i < 2; ++i) {
    CString key;
    key.Format(u"waiting_panel_list_heading_width_%d", i);
    m_list.InsertColumn(i, u"", LVCFMT_LEFT, GetIniInt(u"UI_APMGR_SECTION", key, 0));
  }
  return TRUE;
}

BOOL CDlgAPWaiting::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

void CDlgAPWaiting::ApplyTexts(const ApkMgrStrings& s) {
  SetHeading(m_list, 0, s.headingPackage);
  SetHeading(m_list, 1, s.headingStatus);
}
