/*
 * Sets up the contacts window and routes its input. CreateHidden registers the dialog template and
 * creates the window from it; OnInitDialog then binds the controls, applies skin and texts, and
 * fills in nodes, columns and counts. Toolbar buttons, menu entries and relayed keys end in the
 * same command methods. The list's selection together with m_copyMode and m_nCopyCount decides
 * which buttons are enabled, and a drag over the tree checks the copy list and the link before a
 * drop becomes a paste. The background load has to be stopped before the records or the window go.
 */
#include "plugins/contacts/ContactsPaneDlg.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "platform/core/paths.h"
#include "platform/window/dialog_template.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/DialogHandlers.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace contacts;

namespace contacts {

namespace {

// The main template: the window without a title bar; the skin places every
// control again, these places only serve a skin that leaves one out.
void RegisterMainTemplate() {
  // The flag is static, so the template is registered once per process however many windows are
  // created.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD caption = child | SS_CENTER;
    velmar::DialogTemplate t;
    t.id = kTemplateMain;
    t.rect = {0, 0, 900, 620};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    // Both helpers take a width and height, while the template stores right and bottom edges: the
    // close button's 872, 5, 20, 20 becomes {872, 5, 892, 25}.
    auto bt = [&](int id, int x, int y, int w, int h) {
      t.items.push_back({u"Button", u"", id, {x, y, x + w, y + h}, button});
    };
    auto label = [&](int id, int x, int y, int w) {
      t.items.push_back({u"Static", u"", id, {x, y, x + w, y + 16}, caption});
    };
    // Created without WS_VISIBLE and one unit large, so the dialog has a default button for Enter
    // without showing one.
    t.items.push_back({u"Button", u"", kIdDefault, {0, 0, 1, 1}, WS_CHILD | BS_DEFPUSHBUTTON});
    bt(kIdClose, 872, 5, 20, 20);
    bt(kIdMinimise, 848, 5, 20, 20);
    bt(kIdLogo, 8, 4, 32, 32);
    bt(kIdContactsLogo, 44, 8, 24, 24);
    label(kIdTitle, 72, 12, 200);
    // The two arrays run in step: the same index must name a button and its own caption. A step is
    // 64 units wide, so at index 2 the button spans 148 to 188 and the caption 136 to 200, both
    // centred on 168.
    const int commands[] = {kIdNew, kIdEdit, kIdDelete, kIdCopy, kIdCut, kIdPaste, kIdExport, kIdImport, kIdRefresh};
    const int captions[] = {kIdCaptionNew,   kIdCaptionEdit,   kIdCaptionDelete, kIdCaptionCopy,   kIdCaptionCut,
                            kIdCaptionPaste, kIdCaptionExport, kIdCaptionImport, kIdCaptionRefresh};
    for (int i = 0; i < 9; ++i) {
      bt(commands[i], 20 + i * 64, 46, 40, 40);
      label(captions[i], 8 + i * 64, 86, 64);
    }
    t.items.push_back({WC_TREEVIEWW, u"", kIdTree, {8, 112, 208, 612},
                       child | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS});
    bt(kIdSearchPicture, 664, 115, 20, 20);
    t.items.push_back({u"Edit", u"", kIdSearch, {688, 113, 892, 137}, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL});
    // Leaves out WS_VISIBLE, unlike the other search controls, so it starts hidden.
    t.items.push_back({u"Button", u"", kIdSearchButton, {600, 113, 660, 137}, WS_CHILD | BS_PUSHBUTTON});
    // LVS_SHOWSELALWAYS keeps the selected rows marked while the focus is in the tree or the
    // search box; the commands act on that selection.
    t.items.push_back({WC_LISTVIEWW, u"", kIdList, {216, 144, 892, 470},
                       child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS});
    t.items.push_back({u"Edit", u"", kIdDetail, {216, 478, 892, 612},
                       child | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL});
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

// Ties each control id to a class name and the skin key for its place. The class name is not
// always the template's: the detail and search boxes are Edit controls there and CStatic here. The
// size is fixed, so a new row needs the 29 raised, and a row taken out without lowering it would
// leave an empty entry at the end.
const SkinEntry kSkinEntries[29] = {
    {kIdClose, u"CButtonST", u"UI_PB_BT_CLOSE"},
    {kIdMinimise, u"CButtonST", u"UI_PB_BT_MIN"},
    {kIdTree, u"CTreeCtrl", u"UI_PB_TR_RECT"},
    {kIdList, u"CSortListCtrl", u"UI_PB_LS_RECT"},
    {kIdDetail, u"CStatic", u"UI_PB_DETAIL_RECT"},
    {kIdLogo, u"CButtonST", u"UI_PB_BT_QEV_LOGO"},
    {kIdContactsLogo, u"CButtonST", u"UI_PB_BT_CONTACT_LOGO"},
    {kIdTitle, u"CColorStatic", u"UI_PB_LB_CONTACT_TIP"},
    {kIdNew, u"CButtonST", u"UI_PB_BT_NEW"},
    {kIdCaptionNew, u"CStatic", u"UI_PB_STATIC_NEW"},
    {kIdEdit, u"CButtonST", u"UI_PB_BT_EDIT"},
    {kIdCaptionEdit, u"CStatic", u"UI_PB_STATIC_EDIT"},
    {kIdDelete, u"CButtonST", u"UI_PB_BT_DELETE"},
    {kIdCaptionDelete, u"CStatic", u"UI_PB_STATIC_DELETE"},
    {kIdCopy, u"CButtonST", u"UI_PB_BT_COPY"},
    {kIdCaptionCopy, u"CStatic", u"UI_PB_STATIC_COPY"},
    {kIdCut, u"CButtonST", u"UI_PB_BT_CUT"},
    {kIdCaptionCut, u"CStatic", u"UI_PB_STATIC_CUT"},
    {kIdPaste, u"CButtonST", u"UI_PB_BT_PASTE"},
    {kIdCaptionPaste, u"CStatic", u"UI_PB_STATIC_PASTE"},
    {kIdExport, u"CButtonST", u"UI_PB_BT_EXPORT"},
    {kIdCaptionExport, u"CStatic", u"UI_PB_STATIC_EXPORT"},
    {kIdImport, u"CButtonST", u"UI_PB_BT_IMPORT"},
    {kIdCaptionImport, u"CStatic", u"UI_PB_STATIC_IMPORT"},
    {kIdSearch, u"CStatic", u"UI_PB_ED_SEARCH"},
    {kIdSearchButton, u"CButtonST", u"UI_PB_BT_SEARCH"},
    {kIdRefresh, u"CButtonST", u"UI_PB_BT_FRESH"},
    {kIdCaptionRefresh, u"CColorStatic", u"UI_PB_BT_STATIC_FRESH"},
    {kIdSearchPicture, u"CButtonST", u"UI_PB_BT_PB_SEARCH_PIC"},
};

}  // namespace contacts

// --------------------------------------------------------------- lifetime

CContactsPaneDlg::CContactsPaneDlg() : CDialog(kTemplateMain, nullptr) {
  // The load's end comes through its job's one channel, on this thread.
  m_load.OnEnd([this](const toolkit::JobResult&) { OnLoadFinished(0, 0); });
}

CContactsPaneDlg::~CContactsPaneDlg() {
  // Comes first because the load's thread and its end delegate both use this object.
  m_load.Stop();
  // An editor opened for a number may stay open after this window.
  for (CUIPBMyNew* editor : m_editors) editor->DetachHost();
  // These menus are not attached to the window as its menu bar, so destroying the window would not
  // free them.
  if (m_hContextMenu) DestroyMenu(m_hContextMenu);
  if (m_hExportMenu) DestroyMenu(m_hExportMenu);
  if (m_hImportMenu) DestroyMenu(m_hImportMenu);
  // Done here while the members still exist and virtual calls still reach this class; in the base
  // destructor the closing messages would no longer come to this WindowProc.
  if (GetSafeHwnd()) DestroyWindow();
}

// The template must be registered before Create looks it up by its id. Its style has no
// WS_VISIBLE, so the window stays unseen until it is shown.
BOOL CContactsPaneDlg::CreateHidden() {
  RegisterMainTemplate();
  return Create(kTemplateMain, nullptr);
}

// Runs from the base class's OnInitDialog and attaches each member to its control; before that the
// members have no window to act on.
void CContactsPaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdMinimise, m_btMinimise);
  DDX_Control(pDX, kIdTree, m_tree);
  DDX_Control(pDX, kIdList, m_list);
  DDX_Control(pDX, kIdDetail, m_edDetail);
  DDX_Control(pDX, kIdLogo, m_btLogo);
  DDX_Control(pDX, kIdContactsLogo, m_btContactsLogo);
  DDX_Control(pDX, kIdTitle, m_lbTitle);
  DDX_Control(pDX, kIdNew, m_btNew);
  DDX_Control(pDX, kIdEdit, m_btEdit);
  DDX_Control(pDX, kIdDelete, m_btDelete);
  DDX_Control(pDX, kIdCopy, m_btCopy);
  DDX_Control(pDX, kIdCut, m_btCut);
  DDX_Control(pDX, kIdPaste, m_btPaste);
  DDX_Control(pDX, kIdExport, m_btExport);
  DDX_Control(pDX, kIdImport, m_btImport);
  DDX_Control(pDX, kIdSearch, m_edSearch);
  DDX_Control(pDX, kIdSearchButton, m_btSearch);
  DDX_Control(pDX, kIdRefresh, m_btRefresh);
  DDX_Control(pDX, kIdSearchPicture, m_btSearchPicture);
  // This order fixes the meaning of the m_captions indexes: 0 is New and 8 is Refresh.
  const int captions[9] = {kIdCaptionNew,   kIdCaptionEdit,   kIdCaptionDelete, kIdCaptionCopy,   kIdCaptionCut,
                           kIdCaptionPaste, kIdCaptionExport, kIdCaptionImport, kIdCaptionRefresh};
  for (int i = 0; i < 9; ++i) DDX_Control(pDX, captions[i], m_captions[i]);
}

BOOL CContactsPaneDlg::OnInitDialog() {
  // Binds the controls through DoDataExchange, so it has to come before everything below that uses
  // one.
  CDialog::OnInitDialog();
  m_nCurrentLocation = MEC_LOCATION_PC;
  m_nLinkState = 0;
  m_bShown = 0;
  m_nDisplayedCount = 0;
  m_bPcLoaded = 0;
  m_bPhoneLoaded = 0;
  for (HTREEITEM& node : m_hStoreNodes) node = nullptr;
  SetWindowText(GetString(u"PB_LAB_TITLE_STR"));
  // Chooses the file that the next line reads, so the two stay together; the skin folder is then
  // known before ApplySkin runs.
  SetIniFileName(u"\\App.Config.ini");
  m_strSkinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  m_tree.SetDropOwner(this);
  m_notes.InitPaths();
  ApplySkin();
  ApplyTexts();
  BuildStoreNodes();
  SetupColumns();
  RefreshStoreCounts();
  // With no row selected yet, this starts Edit, Delete, Copy and Cut disabled.
  UpdateButtons();
  return TRUE;
}

// Lets go of everything the tree and list refer to. The handle checks allow a call while the
// controls do not exist; the records and pointers are dropped in either case.
void CContactsPaneDlg::ReleaseTreeData() {
  // Stopped first, so that no load is still running while the records go.
  m_load.Stop();
  if (m_tree.GetSafeHwnd()) {
    FreeNodeRecords(m_hStoreNodes[kStorePc]);
    FreeNodeRecords(m_hStoreNodes[kStorePhone]);
    m_hStoreNodes[kStorePhone] = nullptr;
    FreeNodeRecords(m_hStoreNodes[kStoreSim]);
    FreeNodeRecords(m_hStoreNodes[kStoreSim2]);
  }
  // Records of nodes the tree no longer shows go too.
  m_nodeRecords.clear();
  // These pointers are reset together with the records, so none is left naming a record that is
  // gone.
  for (auto& record : m_storeRecords) record = nullptr;
  m_pSelectedRecord = nullptr;
  if (m_list.GetSafeHwnd()) ClearList();
}

// ----------------------------------------------------------- message map

BEGIN_MESSAGE_MAP(CContactsPaneDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_CTLCOLOR()
ON_NOTIFY(TVN_SELCHANGED, kIdTree, &CContactsPaneDlg::OnTreeSelChanged)
ON_NOTIFY(NM_CLICK, kIdTree, &CContactsPaneDlg::OnTreeClick)
ON_NOTIFY(NM_CLICK, kIdList, &CContactsPaneDlg::OnListClickNotify)
ON_NOTIFY(NM_DBLCLK, kIdList, &CContactsPaneDlg::OnListDoubleClick)
ON_NOTIFY(NM_RCLICK, kIdList, &CContactsPaneDlg::OnListRightClick)
ON_NOTIFY(LVN_BEGINDRAG, kIdList, &CContactsPaneDlg::OnBeginDrag)
ON_EN_CHANGE(kIdSearch, &CContactsPaneDlg::OnSearchChange)
ON_EN_SETFOCUS(kIdSearch, &CContactsPaneDlg::OnSearchSetFocus)
ON_EN_KILLFOCUS(kIdSearch, &CContactsPaneDlg::OnSearchKillFocus)
ON_MESSAGE(kMsgDeviceState, &CContactsPaneDlg::OnDeviceState)
ON_MESSAGE(kMsgActivate, &CContactsPaneDlg::OnPluginShow)
ON_MESSAGE(kMsgContactAdded, &CContactsPaneDlg::OnContactAdded)
ON_MESSAGE(kMsgContactChanged, &CContactsPaneDlg::OnContactChanged)
ON_MESSAGE(kMsgLanguageChanged, &CContactsPaneDlg::OnLanguageChanged)
ON_MESSAGE(kMsgAddContact, &CContactsPaneDlg::OnAddContact)
ON_MESSAGE(kMsgPluginKey, &CContactsPaneDlg::OnPluginKey)
ON_COMMAND(kIdNew, &CContactsPaneDlg::OnNewContact)
ON_COMMAND(kCmdNew, &CContactsPaneDlg::OnNewContact)
ON_COMMAND(kIdEdit, &CContactsPaneDlg::OnEditContact)
ON_COMMAND(kCmdEdit, &CContactsPaneDlg::OnEditContact)
ON_COMMAND(kIdDelete, &CContactsPaneDlg::DeleteSelected)
ON_COMMAND(kCmdDelete, &CContactsPaneDlg::DeleteSelected)
ON_COMMAND(kCmdDeleteAll, &CContactsPaneDlg::DeleteAll)
ON_COMMAND(kIdCopy, &CContactsPaneDlg::OnCopy)
ON_COMMAND(kCmdCopy, &CContactsPaneDlg::OnCopy)
ON_COMMAND(kIdCut, &CContactsPaneDlg::OnCut)
ON_COMMAND(kCmdCut, &CContactsPaneDlg::OnCut)
ON_COMMAND(kIdPaste, &CContactsPaneDlg::Paste)
ON_COMMAND(kCmdPaste, &CContactsPaneDlg::Paste)
ON_COMMAND(kCmdSelectAll, &CContactsPaneDlg::OnSelectAll)
ON_COMMAND(kCmdSelectNone, &CContactsPaneDlg::OnSelectNone)
ON_COMMAND(kCmdNewSms, &CContactsPaneDlg::OnNewSms)
ON_COMMAND(kIdRefresh, &CContactsPaneDlg::OnRefresh)
ON_COMMAND(kIdMinimise, &CContactsPaneDlg::OnMinimise)
ON_COMMAND(kIdClose, &CContactsPaneDlg::OnClose)
ON_COMMAND_RANGE(kCmdExportCsv, kCmdExportNotes, &CContactsPaneDlg::OnExportCommand)
ON_COMMAND_RANGE(kCmdBackupPc, kCmdBackupVcard, &CContactsPaneDlg::OnExportCommand)
ON_COMMAND_RANGE(kCmdImportCsv, kCmdImportNotes, &CContactsPaneDlg::OnImportCommand)
ON_COMMAND_RANGE(kCmdRestorePc, kCmdRestoreVcard, &CContactsPaneDlg::OnImportCommand)
END_MESSAGE_MAP()

// Before any command is handled the drop-down menus are made anew, so that
// they always follow the selection and the link.
LRESULT CContactsPaneDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The high word of wParam holds the notification code, which is 0 for a menu choice or a button
  // click. EN_CHANGE is 0x0300 there, so typing in the search box stays above 0xFFFF and does not
  // rebuild the menus at each letter.
  if (message == WM_COMMAND && wParam <= 0xFFFF) RebuildExchangeMenus();
  return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CContactsPaneDlg::OnEraseBkgnd(CDC* dc) {
  // The base class's erase is handed over as a call and not made here, which leaves it to
  // EraseWithSkin whether it runs.
  return EraseWithSkin(*this, this, dc, [&] { return CDialog::OnEraseBkgnd(dc); });
}

// The window has no title bar: its body moves it.
LRESULT CContactsPaneDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

HBRUSH CContactsPaneDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
  HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
  // MFC passes the kind as the message's distance from WM_CTLCOLORMSGBOX, here 0x0133 - 0x0132 =
  // 1. A read-only edit box reports itself as a static control, so the detail box is not coloured
  // by this. The colour is set after the base call, so it is the one that stands.
  if (kind == WM_CTLCOLOREDIT - WM_CTLCOLORMSGBOX) {
    dc->SetTextColor(m_bSearchHint ? RGB(140, 124, 131) : RGB(0, 0, 0));
  }
  return brush;
}

// A selection change by itself does nothing; the tree's clicks have their own handler in the map.
void CContactsPaneDlg::OnTreeSelChanged(NMHDR*, LRESULT* result) { *result = 0; }

void CContactsPaneDlg::OnListClickNotify(NMHDR*, LRESULT* result) {
  *result = 0;
  OnListClick();
}

void CContactsPaneDlg::OnListDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  OnEditContact();
}




void CContactsPaneDlg::OnSelectAll() {
  // The mask limits the change to the selected bit, so the focused row stays as it was.
  for (int row = 0; row < m_list.GetItemCount(); ++row) m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  UpdateButtons();
}

void CContactsPaneDlg::OnSelectNone() {
  // A state of 0 under the same mask clears the selected bit and nothing else.
  for (int row = 0; row < m_list.GetItemCount(); ++row) m_list.SetItemState(row, 0, LVIS_SELECTED);
  UpdateButtons();
}

void CContactsPaneDlg::OnMinimise() { toolkit::PostMinimise(*this); }

// Closing only hides the window: it is not destroyed, so its controls and rows are still there
// when it is shown again.
void CContactsPaneDlg::OnClose() {
  ShowWindow(SW_HIDE);
  m_bShown = 0;
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

// The relayed message number arrives in wParam and the key in lParam. The answer is 1 for every
// key, also for one that does nothing.
LRESULT CContactsPaneDlg::OnPluginKey(WPARAM wParam, LPARAM lParam) {
  // The top bit of GetKeyState's result means the key is down, which makes the signed value
  // negative.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (KeyCommand(static_cast<UINT>(wParam), static_cast<UINT>(lParam), ctrl, m_nCopyCount == 0)) {
    case KeyAction::FollowSelection: OnListClick(); break;
    case KeyAction::DeleteSelected: DeleteSelected(); break;
    case KeyAction::SelectAll: OnSelectAll(); break;
    case KeyAction::Copy: OnCopy(); break;
    case KeyAction::Cut: OnCut(); break;
    case KeyAction::Paste: Paste(); break;
    case KeyAction::Edit: OnEditContact(); break;
    case KeyAction::New: OnNewContact(); break;
    case KeyAction::None: break;
  }
  return 1;
}

// ----------------------------------------------------------- command state

unsigned CContactsPaneDlg::GetCommandState() {
  // The row counts are read from the list at each call, so the answer follows the control and no
  // copy of it can go stale.
  SelectionState state;
  state.rows = m_list.GetItemCount();
  state.selected = m_list.GetSelectedCount();
  state.copyMode = m_copyMode;
  state.copyCount = m_nCopyCount;
  return CommandState(state);
}

// Has to run after every change of the selection or the copy list, as OnSelectAll and OnSelectNone
// do. Paste goes by the copy list alone here; CanDropOnNode narrows it by node and link.
void CContactsPaneDlg::UpdateButtons() {
  const unsigned flags = GetCommandState();
  m_btEdit.EnableWindow((flags & kCanEdit) != 0);
  m_btDelete.EnableWindow((flags & kCanDelete) != 0);
  m_btCopy.EnableWindow((flags & kCanCopy) != 0);
  m_btCut.EnableWindow((flags & kCanCut) != 0);
  m_btPaste.EnableWindow((flags & kCanPaste) != 0);
}

// --------------------------------------------------------------- the drop

bool CContactsPaneDlg::CanDropOnNode(HTREEITEM node) {
  if (!node) return false;
  // Disabled up front, so each refusal below leaves Paste off and only an accepted node turns it
  // on again. A null node returns earlier and leaves the button as it was.
  m_btPaste.EnableWindow(FALSE);
  const _MEC_GROUP* record = RecordOf(node);
  if (!record || m_nCopyCount == 0) return false;
  const bool connected = m_nLinkState == kLinkUp;
  const int location = record->eLocation;
  // The PC takes a drop at any time, the phone and the first SIM only while the link is up. Any
  // other location, the second SIM included, is refused.
  const bool accepted = location == MEC_LOCATION_PC ||
                        ((location == MEC_LOCATION_PHONE || location == MEC_LOCATION_SIM) && connected);
  if (!accepted) return false;
  m_btPaste.EnableWindow(TRUE);
  // Accepting a node is more than a test: it already becomes the selected record, and its store
  // may be loaded and shown.
  SetSelectedRecord(const_cast<_MEC_GROUP*>(record));
  // The PC and the phone are loaded on the first accepted drag only, as their flags record; the
  // SIM has no flag here and is reloaded each time.
  if (location == MEC_LOCATION_PC && !m_bPcLoaded) {
    ReloadAndShowStore(MEC_LOCATION_PC);
    m_bPcLoaded = 1;
  } else if (location == MEC_LOCATION_PHONE && !m_bPhoneLoaded) {
    ReloadAndShowStore(MEC_LOCATION_PHONE);
    m_bPhoneLoaded = 1;
  } else if (location == MEC_LOCATION_SIM) {
    ReloadAndShowStore(MEC_LOCATION_SIM);
  }
  m_nCurrentLocation = location;
  return true;
}

// The node is ignored because CanDropOnNode has already set the selected record and the current
// location, so it must have accepted the node before this runs.
void CContactsPaneDlg::DropOnNode(HTREEITEM) { Paste(); }
