// The applications window: its templates, skin, texts, panel tree, the
// show and link messages of the main program, and the close button.
#include "plugins/apps/PackagesPaneDlg.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/gdi.h"
#include "platform/window/dialog_template.h"
#include "plugins/apps/PackagesIds.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace apps;

namespace {

// Template 15000: the skin places every control again; these places serve
// a skin that leaves one out.
void RegisterPaneTemplate() {
  // The template registry serves the whole process, so a second pane must not add the same
  // template again.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    velmar::DialogTemplate t;
    t.id = kTemplatePane;
    t.rect = {0, 0, 640, 400};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    // Takes a width and a height and stores edges: the close button's 612, 6, 20, 20 becomes the
    // rectangle 612, 6, 632, 26.
    auto bt = [&](int id, int x, int y, int w, int h) {
      t.items.push_back({u"Button", u"", id, {x, y, x + w, y + h}, child | BS_PUSHBUTTON});
    };
    bt(kIdClose, 612, 6, 20, 20);
    bt(kIdMinimise, 588, 6, 20, 20);
    bt(kIdLogo, 8, 2, 24, 24);
    bt(kIdIcon, 36, 4, 20, 20);
    t.items.push_back({u"Static", u"", kIdTitle, {60, 6, 360, 24}, child});
    // TVS_SHOWSELALWAYS keeps the chosen panel marked in the tree while the focus is in the panel
    // itself.
    t.items.push_back({WC_TREEVIEWW, u"", kIdTree, {8, 40, 164, 392},
                       child | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS});
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

// ------------------------------------------------------------------ texts

bool ApkMgrStrings::Load(const CResManager& r) {
  // Leaves before the first assignment, so a failed load never mixes old and new texts.
  if (r.GetStringFilePath().IsEmpty()) return false;
  title = r.GetString(u"UI_PUBLIC_MODULE_APPMANAGER");
  backup = r.GetString(u"APK_MGRDLG_BUTTON_BACKUP");
  viewBackup = r.GetString(u"APK_MGRDLG_BUTTON_BACKUPVIEW");
  refresh = r.GetString(u"UI_PUBLIC_REFRESH");
  uninstall = r.GetString(u"APK_MGRDLG_BUTTON_UNINSTALL");
  install = r.GetString(u"APK_MGRDLG_BUTTON_INSTALL");
  search = r.GetString(u"APK_MGRDLG_BUTTON_SEARCH");
  phone = r.GetString(u"UI_PUBLIC_ME_STR");
  treeSystem = r.GetString(u"APK_MGRDLG_TREE_SYSTEM");
  treeInstalled = r.GetString(u"APK_MGRDLG_TREE_INSTALLED");
  treeQueue = r.GetString(u"APK_MGRDLG_TREE_WAITTING");
  headingName = r.GetString(u"APK_MGRDLG_HEADING_NAME");
  headingVersion = r.GetString(u"APK_MGRDLG_HEADING_VERSION");
  headingDate = r.GetString(u"APK_MGRDLG_HEADING_DATE");
  headingSize = r.GetString(u"APK_MGRDLG_HEADING_SIZE");
  headingCodePath = r.GetString(u"APK_MGRDLG_HEADING_CODE_PATH");
  headingPackage = r.GetString(u"APK_MGRDLG_HEADING_PACKAGE");
  headingStatus = r.GetString(u"APK_MGRDLG_HEADING_STATUS");
  dialogTitle = r.GetString(u"APK_MGRDLG_DIALOG_TITLE_ADD");
  dialogFolder = r.GetString(u"APK_MGRDLG_DIALOG_DEFAULT_FOLDER");
  uninstallQuestion = r.GetString(u"APK_MGRDLG_DIALOG_UNINSTALL_APK");
  proceeding = r.GetString(u"APK_MGRDLG_PROCEEDING");
  success = r.GetString(u"APK_MGRDLG_SUCCESS");
  failed = r.GetString(u"APK_MGRDLG_FAILED");
  startBackup = r.GetString(u"APK_MGRDLG_START_BACKUP");
  backupFinished = r.GetString(u"APK_MGRDLG_BACKUP_FINISHED");
  pullFailed = r.GetString(u"APK_MGRDLG_PULL_FAILED");
  backupWhere = r.GetString(u"APK_MGRDLG_BACKUP_WHERE");
  backupHidden = r.GetString(u"APK_MGRDLG_BACKUP_HIDDEN");
  return true;
}

// --------------------------------------------------------------- lifetime

BEGIN_MESSAGE_MAP(CPackagesPaneDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_COMMAND(kIdClose, &CPackagesPaneDlg::OnCloseButton)
ON_COMMAND(kIdMinimise, &CPackagesPaneDlg::OnMinimize)
ON_MESSAGE(kMsgPluginShow, &CPackagesPaneDlg::OnPluginShow)
ON_MESSAGE(kMsgShowLoad, &CPackagesPaneDlg::OnShowLoad)
ON_MESSAGE(kMsgDeviceState, &CPackagesPaneDlg::OnDeviceState)
ON_MESSAGE(kMsgLanguageChanged, &CPackagesPaneDlg::OnLanguageChanged)
ON_NOTIFY(TVN_SELCHANGINGW, kIdTree, &CPackagesPaneDlg::OnPanelSelecting)
ON_NOTIFY(TVN_SELCHANGEDW, kIdTree, &CPackagesPaneDlg::OnPanelSelected)
END_MESSAGE_MAP()

CPackagesPaneDlg::CPackagesPaneDlg() : CDialog(kTemplatePane, nullptr) { m_windowNotices.SetBusyBox(PackagesBusyBox()); }

CPackagesPaneDlg::~CPackagesPaneDlg() {
  // The workers end before the windows they post to.
  m_system.PanelWorker().Stop();
  m_installed.PanelWorker().Stop();
  m_waiting.QueueWorker().Stop();
  // A panel whose window was never created has no handle and is passed over.
  for (CWnd* panel : {static_cast<CWnd*>(&m_system), static_cast<CWnd*>(&m_installed), static_cast<CWnd*>(&m_waiting)})
    if (panel->GetSafeHwnd()) panel->DestroyWindow();
  // The windows go here, while the members are still alive, because messages sent during the
  // destruction still reach handlers that use them.
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CPackagesPaneDlg::CreateHidden() {
  // Create looks the template up by its number, so the registration has to come first.
  RegisterPaneTemplate();
  return Create(kTemplatePane, nullptr);
}

void CPackagesPaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdClose, m_close);
  DDX_Control(pDX, kIdMinimise, m_minimise);
  DDX_Control(pDX, kIdLogo, m_logo);
  DDX_Control(pDX, kIdIcon, m_icon);
  DDX_Control(pDX, kIdTitle, m_title);
  DDX_Control(pDX, kIdTree, m_tree);
}

BOOL CPackagesPaneDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which binds the control members to their windows; the skin
  // calls below need them bound.
  CDialog::OnInitDialog();
  SetIniFileName(u"\\App.Config.ini");
  // The four values are edges in the pane's client coordinates, not a width and a height. A
  // missing key counts as 0; PlacePanel later moves every panel to this rectangle.
  m_panelRect = CRect(GetIniInt(u"UI_APMGR_SECTION", u"sub_panel_left", 0), GetIniInt(u"UI_APMGR_SECTION", u"sub_panel_top", 0),
                      GetIniInt(u"UI_APMGR_SECTION", u"sub_panel_right", 0),
                      GetIniInt(u"UI_APMGR_SECTION", u"sub_panel_bottom", 0));
  // The panels must exist before ApplyTexts at the end of this method, which hands each of them
  // its texts. The handle checks keep an existing panel window from being created twice.
  if (!m_system.GetSafeHwnd()) m_system.Create(kTemplateSystem, this);
  if (!m_installed.GetSafeHwnd()) m_installed.Create(kTemplateInstalled, this);
  if (!m_waiting.GetSafeHwnd()) m_waiting.Create(kTemplateWaiting, this);
  LoadDialogImage(this, u"UI_AP_MAIN", u"BACKGROUND");
  LoadCtrlProperty(&m_close, u"CButtonST", u"UI_AP_MAIN", u"BTN_CLOSE");
  LoadCtrlProperty(&m_minimise, u"CButtonST", u"UI_AP_MAIN", u"BTN_MIN");
  LoadCtrlProperty(&m_logo, u"CButtonST", u"UI_AP_MAIN", u"BTN_LOGO");
  LoadCtrlProperty(&m_icon, u"CButtonST", u"UI_AP_MAIN", u"BTN_ICON");
  LoadCtrlProperty(&m_title, u"CColorStatic", u"UI_AP_MAIN", u"STT_TITLE");
  LoadCtrlProperty(&m_tree, u"CTreeCtrl", u"UI_AP_MAIN", u"TRE_RECT");
  ApplyTexts();
  return TRUE;
}

BOOL CPackagesPaneDlg::OnEraseBkgnd(CDC* dc) {
  // A nonzero answer means the skin's background was painted; otherwise the dialog's plain erase
  // takes over.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CPackagesPaneDlg::OnNcHitTest(CPoint point) { return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point)); }

int CPackagesPaneDlg::Ask(const CString& text, UINT type) { return Notices().Message(text, m_texts.title, type); }

// ------------------------------------------------------------ texts, tree

void CPackagesPaneDlg::ApplyTexts() {
  CResManager language;
  // The result is not needed: after a failed load the texts read before are simply applied again.
  // The load comes first because the window title, the tree labels and the panels all read
  // m_texts.
  m_texts.Load(language);
  SetWindowText(m_texts.title);
  LoadTreeImages();
  RebuildTree();
  m_system.ApplyTexts(m_texts);
  m_installed.ApplyTexts(m_texts);
  m_waiting.ApplyTexts(m_texts);
  m_title.SetText(m_texts.title);
}

void CPackagesPaneDlg::LoadTreeImages() {
  // The tree only refers to the image list and does not own it, so it lets go of the list before
  // the images are deleted.
  m_tree.SetImageList(nullptr, TVSIL_NORMAL);
  m_treeImages.DeleteImageList();
  m_treeImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 64, 64);
  const CString skinFolder = toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u""));
  // Reads TRE_IMG_0, TRE_IMG_1 and so on until a key is missing or a picture does not load.
  // Stopping at the first gap keeps image n equal to TRE_IMG_n, which the fixed image numbers in
  // BuildPanelTree count on.
  for (int n = 0;; ++n) {
    CString key;
    key.Format(u"TRE_IMG_%d", n);
    const CString value = GetSkinString(u"UI_AP_MAIN", key, u"");
    if (value.IsEmpty()) break;
    CString path = skinFolder;
    path += value;
    // The path helpers work on UTF-8 while the skin value and LoadImageW use UTF-16, hence the
    // conversion there and back.
    const std::string file = velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8(path.GetString())));
    HANDLE loaded = LoadImageW(nullptr, CString(velmar::Utf8ToUtf16(file).c_str()), IMAGE_BITMAP, 16, 16, LR_LOADFROMFILE);
    if (!loaded) break;
    CBitmap bitmap;
    // The bitmap object now owns the handle and frees it at the end of each pass; the image list
    // keeps its own copy of the pixels.
    bitmap.Attach(loaded);
    // The skin's pictures leave magenta out, as every picture of the skin does.
    m_treeImages.Add(&bitmap, RGB(255, 0, 255));
  }
  // Without a single picture the tree stays without an image list, as set at the start.
  if (m_treeImages.GetImageCount() > 0) m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);
}

void CPackagesPaneDlg::BuildPanelTree() {
  // One copy serves both counts, so they agree with each other even if a worker replaces the list
  // meanwhile.
  const ApkList list = GetAppList().Copy();
  CString system, installed;
  system.Format(u"%s(%d)", m_texts.treeSystem.GetString(), CountSystemApps(list));
  // Hidden packages are not counted: with 10 records, 4 of them system and 1 other hidden, the
  // system label ends in (4) and this one in (5).
  installed.Format(u"%s(%d)", m_texts.treeInstalled.GetString(), CountInstalledApps(list));
  // Each item takes two neighbouring images, the plain one and the selected one, so the four items
  // use images 0 to 7. The item data holds the panel number by which SelectPanel and
  // OnPanelSelected recognise the item.
  HTREEITEM root = m_tree.InsertItem(m_texts.phone, 0, 1);
  m_tree.SetItemData(root, kPanelRoot);
  HTREEITEM item = m_tree.InsertItem(system, 2, 3, root);
  m_tree.SetItemData(item, kPanelSystem);
  item = m_tree.InsertItem(installed, 4, 5, root);
  m_tree.SetItemData(item, kPanelInstalled);
  item = m_tree.InsertItem(m_texts.treeQueue, 6, 7, root);
  m_tree.SetItemData(item, kPanelQueue);
  // SelectPanel walks visible items only; with the root collapsed it would not find the three
  // panels below it.
  m_tree.Expand(root, TVE_EXPAND);
}

void CPackagesPaneDlg::RebuildTree() {
  HTREEITEM selected = m_tree.GetSelectedItem();
  // Read before the deletion, since the item handle is worthless afterwards. Panel numbers start
  // at 1, so 0 can stand for no selection.
  const int shown = selected ? static_cast<int>(m_tree.GetItemData(selected)) : 0;
  m_tree.DeleteAllItems();
  BuildPanelTree();
  // The panel that was shown stays chosen under the new items.
  if (shown) SelectPanel(shown);
}

bool CPackagesPaneDlg::PlacePanel(CWnd& panel) {
  if (!panel.GetSafeHwnd()) return false;
  CRect now;
  panel.GetWindowRect(&now);
  // GetWindowRect answers in screen coordinates, but m_panelRect is relative to the pane, so the
  // two can be compared only after this conversion. A panel already in place is not moved or
  // repainted.
  ScreenToClient(&now);
  if (now != m_panelRect)
    panel.MoveWindow(m_panelRect.left, m_panelRect.top, m_panelRect.Width(), m_panelRect.Height(), TRUE);
  return true;
}

bool CPackagesPaneDlg::SelectPanel(int id) {
  for (HTREEITEM item = m_tree.GetFirstVisibleItem(); item; item = m_tree.GetNextVisibleItem(item)) {
    if (static_cast<int>(m_tree.GetItemData(item)) == id) {
      // Selecting sends the tree's notifications, and OnPanelSelected then swaps the panels. The
      // true below says that the item was found; OnPanelSelecting can still refuse the change
      // while a worker runs.
      m_tree.SelectItem(item);
      return true;
    }
  }
  return false;
}

bool CPackagesPaneDlg::IsPanelWorkerRunning() {
  return m_system.PanelWorker().Running() || m_installed.PanelWorker().Running() || m_waiting.QueueWorker().Running();
}

// A nonzero result makes the tree keep its selection, so the shown panel cannot be switched during
// a load, a backup or a queue run.
void CPackagesPaneDlg::OnPanelSelecting(NMHDR*, LRESULT* result) { *result = IsPanelWorkerRunning() ? TRUE : FALSE; }

void CPackagesPaneDlg::OnPanelSelected(NMHDR*, LRESULT* result) {
  *result = 0;
  for (CWnd* panel : {static_cast<CWnd*>(&m_system), static_cast<CWnd*>(&m_installed), static_cast<CWnd*>(&m_waiting)}) {
    if (panel->GetSafeHwnd() && panel->IsWindowVisible()) {
      PlacePanel(*panel);
      panel->ShowWindow(SW_HIDE);
    }
  }
  HTREEITEM item = m_tree.GetSelectedItem();
  // With nothing selected, the panels hidden above stay hidden.
  if (!item) return;
  CWnd* chosen = nullptr;
  switch (static_cast<int>(m_tree.GetItemData(item))) {
    // The phone's root item has no panel of its own and shows the system applications.
    case kPanelRoot:
    case kPanelSystem: chosen = &m_system; break;
    case kPanelInstalled: chosen = &m_installed; break;
    case kPanelQueue: chosen = &m_waiting; break;
    default: return;
  }
  if (!chosen->GetSafeHwnd() || chosen->IsWindowVisible()) return;
  // Placed while still hidden, so the panel does not flash up at its old position.
  PlacePanel(*chosen);
  chosen->ShowWindow(SW_SHOW);
  // Only the two package lists have a step to run on being shown; the queue panel has none.
  if (chosen == &m_system) m_system.OnShownPanel();
  else if (chosen == &m_installed) m_installed.OnShownPanel();
}

// ------------------------------------------------- the main program's messages

LRESULT CPackagesPaneDlg::OnPluginShow(WPARAM, LPARAM) {
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // A further show while the load is still pending only raises the window; 1 tells the sender that
  // no new load was posted.
  if (m_bShowPending) return 1;
  m_bShowPending = true;
  ForwardSysCommand(this, SC_CLOSE, 0);
  ShowWindow(SW_SHOWNORMAL);
  // The load runs its progress window modally: after the show's message has
  // been answered, so the main program is not held in it.
  PostMessage(kMsgShowLoad, 0, 0);
  return 0;
}

LRESULT CPackagesPaneDlg::OnShowLoad(WPARAM, LPARAM) {
  // True from construction and again after each link up, so the phone is read at the first show of
  // a connection and later shows keep the list.
  if (m_bLoadOnShow) {
    m_system.Refill(true);
    // The order matters: the counts in the tree labels come from the list just pulled, and the
    // system item can be selected only once it exists in the new tree.
    RebuildTree();
    SelectPanel(kPanelSystem);
    m_bLoadOnShow = false;
  }
  // Cleared last, so a show arriving during the modal load does not post a second one.
  m_bShowPending = false;
  return 0;
}

LRESULT CPackagesPaneDlg::OnDeviceState(WPARAM state, LPARAM) {
  // Stored before anything else, because Connected reads it and the Refill calls below depend on
  // the answer.
  m_nState = static_cast<int>(state);
  if (m_nState == kLinkUp) {
    // The link coming up pulls nothing by itself; the next show does.
    m_bLoadOnShow = true;
    m_system.m_refresh.EnableWindow(TRUE);
    m_installed.m_refresh.EnableWindow(TRUE);
    m_installed.m_install.EnableWindow(TRUE);
    m_installed.m_backup.EnableWindow(TRUE);
  } else if (m_nState == kLinkDown) {
    m_bLoadOnShow = false;
    // A pull or backup under way ends at its next step; its panel empties
    // itself when it sees the link gone.
    m_system.PanelWorker().Cancel();
    m_installed.PanelWorker().Cancel();
    // The state already says disconnected, so these calls only empty the lists and return false.
    m_system.Refill(false);
    m_installed.Refill(false);
    m_waiting.List().DeleteAllItems();
    // Emptied before the tree is rebuilt, so that both counts in the labels drop to (0).
    GetAppList().Clear();
    RebuildTree();
    for (CWnd* button : {static_cast<CWnd*>(&m_system.m_refresh), static_cast<CWnd*>(&m_installed.m_refresh),
                         static_cast<CWnd*>(&m_installed.m_uninstall), static_cast<CWnd*>(&m_installed.m_install),
                         static_cast<CWnd*>(&m_installed.m_backup)})
      button->EnableWindow(FALSE);
  }
  return 0;
}

LRESULT CPackagesPaneDlg::OnLanguageChanged(WPARAM, LPARAM) {
  ApplyTexts();
  return 1;
}

void CPackagesPaneDlg::OnCloseButton() {
  // Escape arrives here too, through OnCancel, so neither way closes the window under a running
  // worker.
  if (IsPanelWorkerRunning()) return;
  // The window is only hidden: its panels, the package list and the load flag stay for the next
  // show.
  ShowWindow(SW_HIDE);
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

void CPackagesPaneDlg::OnMinimize() { toolkit::PostMinimise(*this); }
