/*
 * Builds and runs the messages window: it registers its dialog templates, ties the controls to
 * members, and turns button, menu, key and host messages into commands. CreateHidden makes the
 * window, and OnInitDialog then resets the state, skins the controls and fills the tree. Rules and
 * lists live in m_model; the handlers gather what a rule depends on, ask the model and call the
 * matching command. Loading, sending and storing run as jobs, so StopJobs has to come before
 * anything they may use is released, as both Cleanup and the destructor do.
 */
#include "plugins/messages/MessagesPaneDlg.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesMmsEditor.h"
#include "plugins/messages/MmsEditorLink.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;

namespace messages {

// Keeps at most 259 characters: a text of 300 loses its last 41, while one of 259 or fewer comes
// back unchanged.
CString Cut260(const CString& text) { return text.GetLength() > 259 ? text.Left(259) : text; }

namespace {

// Template 9000: the window without a title bar; the skin places every
// control again, these places only serve a skin that leaves one out.
void RegisterMainTemplate() {
  // The flag is shared by the whole process, so creating the window a second time does not
  // register the template again.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD caption = child | SS_CENTER;
    velmar::DialogTemplate t;
    t.id = kTemplateMain;
    t.rect = {0, 0, 900, 620};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    // Callers give a width and a height, but the template keeps left, top, right and bottom: the
    // close button's 872, 5, 20, 20 becomes {872, 5, 892, 25}.
    auto bt = [&](int id, int x, int y, int w, int h) {
      t.items.push_back({u"Button", u"", id, {x, y, x + w, y + h}, button});
    };
    auto label = [&](int id, int x, int y, int w) {
      t.items.push_back({u"Static", u"", id, {x, y, x + w, y + 16}, caption});
    };
    bt(kIdClose, 872, 5, 20, 20);
    bt(kIdMinimise, 848, 5, 20, 20);
    bt(kIdLogo, 8, 4, 32, 32);
    bt(kIdMessagesIcon, 44, 8, 24, 24);
    label(kIdCaptionMessages, 72, 12, 200);
    // The two arrays are paired by index, so a command added or moved in one needs the same change
    // in the other, and the loop's count of 10 must follow.
    const int commands[] = {kIdNew, kIdEdit, kIdSend, kIdCopy, kIdCut, kIdPaste, kIdDelete, kIdReply, kIdForward, kIdRefresh};
    const int captions[] = {kIdCaptionNew, kIdCaptionEdit, kIdCaptionSend, kIdCaptionCopy, kIdCaptionCut,
                            kIdCaptionPaste, kIdCaptionDelete, kIdCaptionReply, kIdCaptionForward, kIdCaptionRefresh};
    // Each command takes a column 64 wide, with the caption centred under its button: for i = 3
    // (Copy) the button spans 212 to 252 and the caption 200 to 264, both centred on 232.
    for (int i = 0; i < 10; ++i) {
      bt(commands[i], 20 + i * 64, 46, 40, 40);
      label(captions[i], 8 + i * 64, 86, 64);
    }
    t.items.push_back({WC_TREEVIEWW, u"", kIdTree, {8, 112, 208, 612},
                       child | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS});
    bt(kIdSearchPicture, 664, 115, 20, 20);
    t.items.push_back({u"Edit", u"", kIdSearch, {688, 113, 892, 137}, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL});
    // This button and the busy sign below lack WS_VISIBLE, so they start hidden and appear only
    // when code shows them.
    t.items.push_back({u"Button", u"", kIdSearchButton, {600, 113, 660, 137}, WS_CHILD | BS_PUSHBUTTON});
    t.items.push_back({u"Static", u"", kIdBusySign, {216, 116, 596, 134}, WS_CHILD | SS_LEFT});
    // With LVS_OWNERDATA the control stores no row texts; it knows a row count and asks for a text
    // when it needs one. The messages behind the rows must therefore stay in step with that count.
    t.items.push_back({WC_LISTVIEWW, u"", kIdList, {216, 144, 892, 470},
                       child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA});
    // Read-only still lets the box take the focus, which is what OnSummarySetFocus answers to.
    t.items.push_back({u"Edit", u"", kIdSummary, {216, 478, 892, 612},
                       child | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL});
    velmar::RegisterDialogTemplate(t);
  });
}

// Template 9021: the hidden window the MMS editor finds by its title.
void RegisterEditorNoticeTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = kTemplateEditorNotice;
    t.title = mmslink::kNoticeWindowTitle;
    t.rect = {0, 0, 10, 10};
    t.style = WS_POPUP;
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

// Ties a control id to a control class name and a skin key. The bound is written out: an entry
// more does not compile, but one fewer leaves a zeroed entry with null texts at the end, so change
// the number along with the rows. The search button and the busy sign have no entry here.
const SkinEntry kSkinEntries[30] = {
    {kIdClose, u"CButtonST", u"UI_SMS_BT_CLOSE"},
    {kIdMinimise, u"CButtonST", u"UI_SMS_BT_MIN"},
    {kIdTree, u"CTreeCtrl", u"UI_SMS_TR_RECT"},
    {kIdList, u"CSortListCtrl", u"UI_SMS_LS_RECT_UP"},
    {kIdSummary, u"CStatic", u"UI_SMS_DETAIL_RECT"},
    {kIdSearch, u"CEdit", u"UI_SMS_ET_SEARCH_DISABLE"},
    {kIdNew, u"CButtonST", u"UI_SMS_BT_SMSNEW"},
    {kIdCaptionNew, u"CColorStatic", u"UI_SMS_BT_STATIC_NEW"},
    {kIdEdit, u"CButtonST", u"UI_SMS_BT_SMSEDIT"},
    {kIdCaptionEdit, u"CColorStatic", u"UI_SMS_BT_STATIC_EDIT"},
    {kIdSend, u"CButtonST", u"UI_SMS_BT_SMSSEND"},
    {kIdCaptionSend, u"CColorStatic", u"UI_SMS_BT_STATIC_SEND"},
    {kIdCopy, u"CButtonST", u"UI_SMS_BT_SMSCOPY"},
    {kIdCaptionCopy, u"CColorStatic", u"UI_SMS_BT_STATIC_COPY"},
    {kIdCut, u"CButtonST", u"UI_SMS_BT_SMSCUT"},
    {kIdCaptionCut, u"CColorStatic", u"UI_SMS_BT_STATIC_CUT"},
    {kIdPaste, u"CButtonST", u"UI_SMS_BT_SMSPASTE"},
    {kIdCaptionPaste, u"CColorStatic", u"UI_SMS_BT_STATIC_PASTE"},
    {kIdDelete, u"CButtonST", u"UI_SMS_BT_SMSDELETE"},
    {kIdCaptionDelete, u"CColorStatic", u"UI_SMS_BT_STATIC_DEL"},
    {kIdReply, u"CButtonST", u"UI_SMS_BT_REPLY"},
    {kIdCaptionReply, u"CColorStatic", u"UI_SMS_BT_STATIC_REPLY"},
    {kIdForward, u"CButtonST", u"UI_SMS_BT_TRANSMIT"},
    {kIdCaptionForward, u"CColorStatic", u"UI_SMS_BT_STATIC_FORWARD"},
    {kIdLogo, u"CButtonST", u"UI_SMS_LOGO"},
    {kIdMessagesIcon, u"CButtonST", u"UI_SMS_BT_SMS"},
    {kIdCaptionMessages, u"CColorStatic", u"UI_SMS_BT_STATIC_SMS_WORD"},
    {kIdSearchPicture, u"CButtonST", u"UI_SMS_BT_SMS_SEARCH_PIC"},
    {kIdRefresh, u"CButtonST", u"UI_SMS_BT_SMS_FLASH"},
    {kIdCaptionRefresh, u"CColorStatic", u"UI_SMS_BT_STATIC_SMS_FLASH"},
};

}  // namespace messages

// --------------------------------------------------------------- lifetime

CMessagesPaneDlg::CMessagesPaneDlg() : CDialog(kTemplateMain, nullptr) {
  // The load's end comes through its job's one channel, on this thread.
  m_load.OnEnd([this](const toolkit::JobResult&) { OnLoadFinished(0, 0); });
  m_strProgramFolder = velmar::ProgramFolderW();
  // The composer's path is handed over as UTF-8, while the program folder is kept as UTF-16 for
  // the library load below.
  m_composed.SetComposerProgram(velmar::Utf16ToUtf8(m_strProgramFolder.GetString()) + "/" + messages::kComposerProgram);
  // The MMS preview is optional: without it the window works and the
  // preview does nothing.
  m_hPreviewLibrary = LoadLibraryW(m_strProgramFolder + messages::kPreviewLibraryFile);
}

// The jobs stop first, while the window and the members they may use still exist. The list is
// cleared next, because that needs its control, and the window itself goes last, after the menus
// and the notice window.
CMessagesPaneDlg::~CMessagesPaneDlg() {
  StopJobs();
  if (m_list.GetSafeHwnd()) ClearList();
  // The library and menu handles are null when they were never made, so a window that was never
  // created or fully used passes through here as well.
  if (m_hPreviewLibrary) FreeLibrary(m_hPreviewLibrary);
  if (m_hNewMenu) DestroyMenu(m_hNewMenu);
  if (m_hReplyMenu) DestroyMenu(m_hReplyMenu);
  if (m_hContextMenu) DestroyMenu(m_hContextMenu);
  if (m_hSendMenu) DestroyMenu(m_hSendMenu);
  if (m_pEditorNotice && m_pEditorNotice->GetSafeHwnd()) m_pEditorNotice->DestroyWindow();
  if (GetSafeHwnd()) DestroyWindow();
}

// The template has to be registered before Create looks it up by id. OnInitDialog runs inside
// Create, so the window is set up when this returns, and it stays hidden because the template's
// style has no WS_VISIBLE.
BOOL CMessagesPaneDlg::CreateHidden() {
  RegisterMainTemplate();
  return Create(kTemplateMain, nullptr);
}

// Runs from CDialog::OnInitDialog and attaches each member to the template's control of that id.
// Before that the members have no window behind them, which is why other methods test GetSafeHwnd.
// An id used here must exist in template 9000.
void CMessagesPaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdMinimise, m_btMinimise);
  DDX_Control(pDX, kIdList, m_list);
  DDX_Control(pDX, kIdNew, m_btNew);
  DDX_Control(pDX, kIdEdit, m_btEdit);
  DDX_Control(pDX, kIdDelete, m_btDelete);
  DDX_Control(pDX, kIdCopy, m_btCopy);
  DDX_Control(pDX, kIdCut, m_btCut);
  DDX_Control(pDX, kIdPaste, m_btPaste);
  DDX_Control(pDX, kIdSend, m_btSend);
  DDX_Control(pDX, kIdTree, m_tree);
  DDX_Control(pDX, kIdSearchButton, m_btSearch);
  DDX_Control(pDX, kIdSearch, m_edSearch);
  DDX_Control(pDX, kIdSummary, m_edSummary);
  DDX_Control(pDX, kIdReply, m_btReply);
  DDX_Control(pDX, kIdForward, m_btForward);
  DDX_Control(pDX, kIdLogo, m_btLogo);
  DDX_Control(pDX, kIdMessagesIcon, m_btMessagesIcon);
  DDX_Control(pDX, kIdSearchPicture, m_btSearchPicture);
  DDX_Control(pDX, kIdRefresh, m_btRefresh);
  DDX_Control(pDX, kIdBusySign, m_busySign);
  // This order sets the indexes of m_captions and is not that of the template's captions array:
  // index 6 is Reply here but Delete there. Code that uses m_captions by number depends on it.
  const int captions[11] = {kIdCaptionNew,     kIdCaptionEdit,   kIdCaptionSend,    kIdCaptionCopy,
                            kIdCaptionCut,     kIdCaptionPaste,  kIdCaptionReply,   kIdCaptionForward,
                            kIdCaptionDelete,  kIdCaptionMessages, kIdCaptionRefresh};
  for (int i = 0; i < 11; ++i) DDX_Control(pDX, captions[i], m_captions[i]);
}

BOOL CMessagesPaneDlg::OnInitDialog() {
  // Must come first, since it attaches the controls through DoDataExchange and everything below
  // works on them.
  CDialog::OnInitDialog();
  m_nConnectionState = 0;
  m_bShown = 0;
  m_bPcShown = 0;
  m_bPhoneLoaded = 0;
  m_model.ResetListedCount();
  m_pSaved.reset();
  m_model.SetCurrentStore(MEC_LOCATION_PC);
  m_model.SelectNone();
  // Tree item handles mean something only to the control that gave them, so none may be carried
  // into a new window.
  for (auto& item : m_hRootItems) item = nullptr;
  for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2}) {
    m_model.ClearStore(location);
  }
  SetWindowText(GetString(u"SMS_WIN_TITLE"));
  SetIniFileName(u"\\App.Config.ini");

  ApplySkin();
  RegisterEditorNoticeTemplate();
  auto notice = std::make_unique<CUIMsgDlg>(this);
  // The notice window is kept only when it could be created. Otherwise the member is not set,
  // which is why Cleanup and the destructor test it before use.
  if (notice->Create(kTemplateEditorNotice, this)) m_pEditorNotice = std::move(notice);
  BuildListColumns();
  BuildListImages();
  ApplyTexts();
  BuildStoreTree();
  // No message is selected yet, so there is nothing for the commands to act on.
  EnableCommandButtons(FALSE);
  m_tree.SetDropOwner(this);
  // The list gets the address of m_bDragging rather than its value, so it and this window share
  // one flag.
  m_list.SetDragSource(&m_bDragging, kIdTree);
  return TRUE;
}

// Tells the host whether a load is due, and notes in m_bHostWaits that the host will wait for it.
// The setting is read on each call, so a change takes effect at the next one.
int CMessagesPaneDlg::GetLoadState() {
  m_nAutoLoad = GetIniInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 0);
  // All three conditions must hold: with the link up and m_bNeedsLoad at 1, SMS_AUTO_LOAD 1 gives
  // 1, while 0, a missing entry or a 2 gives 0.
  const int state = m_nConnectionState == kLinkUp && m_nAutoLoad == 1 ? m_bNeedsLoad.load() : 0;
  // The host opens its wait window after the activation that follows.
  m_bHostWaits = state;
  return state;
}

// Called by both Cleanup and the destructor, so it must bear being run twice. The waiting unit is
// dropped before the load is stopped, so that the load's end finds nothing left to start.
void CMessagesPaneDlg::StopJobs() {
  // A unit waiting for the phone's load stays kept (its record and its
  // copy) as a stopped hand-over does: the next run files it.
  m_afterPhoneLoad = nullptr;
  StopLoadThread();
  // The resend object may not exist, unlike the other jobs, which are members.
  if (m_resend) m_resend->Stop();
  m_storeJob.Stop();
  // A hand-over stopped here stays kept (its record and its copy): the
  // next run files it.
  m_handOverJob.Stop();
  // Reset only after Stop, so that a hand-over still running is not shown as finished.
  m_bHandOverBusy = false;
  m_bKeptDue = false;
}

// Releases what the window holds while its controls still exist. The order matters: jobs first,
// then the tree's node data, then the folder pointers, and last the folder records.
void CMessagesPaneDlg::Cleanup() {
  StopJobs();
  m_pSaved.reset();
  // Node data is reached through tree items, so it can be freed only while the tree control
  // exists.
  if (m_tree.GetSafeHwnd()) {
    FreeNodeData(m_hRootItems[kStorePc]);
    if (m_hRootItems[kStorePhone]) {
      FreeNodeData(m_hRootItems[kStorePhone]);
      m_hRootItems[kStorePhone] = nullptr;
    }
    // The SIM roots go whatever the two-SIM setting says now: it may have
    // changed since the tree was built.
    FreeNodeData(m_hRootItems[kStoreSim]);
    FreeNodeData(m_hRootItems[kStoreSim2]);
  }
  // Cleared before the records below are released, so that no folder pointer outlives them. Null
  // is a valid state: OnPluginKey then passes -1 as the folder's location.
  m_pCurrentFolder = nullptr;
  m_pSelectedFolder = nullptr;
  for (auto& root : m_rootBoxes) root.reset();
  m_boxRecords.clear();
  if (m_pEditorNotice) {
    // The window is destroyed before the object that wraps it is released.
    if (m_pEditorNotice->GetSafeHwnd()) m_pEditorNotice->DestroyWindow();
    m_pEditorNotice.reset();
  }
}

// ----------------------------------------------------------- message map

BEGIN_MESSAGE_MAP(CMessagesPaneDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_SHOWWINDOW()
ON_WM_CTLCOLOR()
ON_COMMAND(kIdMinimise, &CMessagesPaneDlg::OnMinimise)
ON_COMMAND(kIdClose, &CMessagesPaneDlg::OnHide)
ON_COMMAND(kIdNew, &CMessagesPaneDlg::OnNewButton)
ON_COMMAND(kIdEdit, &CMessagesPaneDlg::OnEditMessage)
ON_COMMAND(kCmdEdit, &CMessagesPaneDlg::OnEditMessage)
ON_COMMAND(kCmdNewSms, &CMessagesPaneDlg::OnNewSms)
ON_COMMAND(kCmdNewMms, &CMessagesPaneDlg::OnNewMms)
ON_COMMAND(kCmdNewMms2, &CMessagesPaneDlg::OnNewMms)
ON_COMMAND(kIdCopy, &CMessagesPaneDlg::OnCopy)
ON_COMMAND(kCmdCopy, &CMessagesPaneDlg::OnCopy)
ON_COMMAND(kIdCut, &CMessagesPaneDlg::OnCut)
ON_COMMAND(kCmdCut, &CMessagesPaneDlg::OnCut)
ON_COMMAND(kIdPaste, &CMessagesPaneDlg::OnPaste)
ON_COMMAND(kCmdPaste, &CMessagesPaneDlg::OnPaste)
ON_COMMAND(kIdDelete, &CMessagesPaneDlg::OnDelete)
ON_COMMAND(kCmdDelete, &CMessagesPaneDlg::OnDelete)
ON_COMMAND(kCmdClearFolder, &CMessagesPaneDlg::OnClearFolder)
ON_COMMAND(kIdSend, &CMessagesPaneDlg::OnSendButton)
ON_COMMAND(kCmdSendSms, &CMessagesPaneDlg::OnSendSms)
ON_COMMAND(kCmdSendSms2, &CMessagesPaneDlg::OnSendSms)
ON_COMMAND(kCmdSendMms, &CMessagesPaneDlg::OnSendMms)
ON_COMMAND(kCmdSendMms2, &CMessagesPaneDlg::OnSendMms)
ON_COMMAND(kCmdReplySms, &CMessagesPaneDlg::OnReplySms)
ON_COMMAND(kCmdReplySms2, &CMessagesPaneDlg::OnReplySms)
ON_COMMAND(kCmdReplyMms, &CMessagesPaneDlg::OnReplyMms)
ON_COMMAND(kCmdReplyMms2, &CMessagesPaneDlg::OnReplyMms)
ON_COMMAND(kIdForward, &CMessagesPaneDlg::OnForward)
ON_COMMAND(kCmdForward, &CMessagesPaneDlg::OnForward)
ON_COMMAND(kCmdView, &CMessagesPaneDlg::OnView)
ON_COMMAND(kCmdSelectAll, &CMessagesPaneDlg::OnSelectAll)
ON_COMMAND(kCmdSelectNone, &CMessagesPaneDlg::OnSelectNone)
ON_COMMAND(kCmdSaveAsText, &CMessagesPaneDlg::OnSaveAsText)
ON_COMMAND(kCmdPrint, &CMessagesPaneDlg::OnPrint)
ON_COMMAND(kCmdBackupPc, &CMessagesPaneDlg::OnBackupPc)
ON_COMMAND(kCmdBackupPhone, &CMessagesPaneDlg::OnBackupPhone)
ON_COMMAND(kCmdRestorePc, &CMessagesPaneDlg::OnRestorePc)
ON_COMMAND(kCmdRestorePhone, &CMessagesPaneDlg::OnRestorePhone)
ON_COMMAND(kIdOldCommand, &CMessagesPaneDlg::OnClearSearch)
ON_COMMAND(kIdRefresh, &CMessagesPaneDlg::OnRefresh)
ON_EN_CHANGE(kIdSearch, &CMessagesPaneDlg::OnSearchChange)
ON_EN_SETFOCUS(kIdSearch, &CMessagesPaneDlg::OnSearchSetFocus)
ON_EN_KILLFOCUS(kIdSearch, &CMessagesPaneDlg::OnSearchKillFocus)
ON_EN_SETFOCUS(kIdSummary, &CMessagesPaneDlg::OnSummarySetFocus)
ON_NOTIFY(NM_CLICK, kIdTree, &CMessagesPaneDlg::OnTreeClick)
ON_NOTIFY(NM_CLICK, kIdList, &CMessagesPaneDlg::OnListClick)
ON_NOTIFY(NM_RCLICK, kIdList, &CMessagesPaneDlg::OnListContextMenu)
ON_NOTIFY(NM_DBLCLK, kIdList, &CMessagesPaneDlg::OnListDoubleClick)
ON_NOTIFY(LVN_BEGINDRAG, kIdList, &CMessagesPaneDlg::OnListBeginDrag)
ON_MESSAGE(kMsgActivate, &CMessagesPaneDlg::OnActivate)
ON_MESSAGE(kMsgDeviceState, &CMessagesPaneDlg::OnDeviceState)
ON_MESSAGE(kMsgNewSms, &CMessagesPaneDlg::OnNewMessage)
ON_MESSAGE(kMsgSmsFull, &CMessagesPaneDlg::OnIgnored)
ON_MESSAGE(kMsgIgnored, &CMessagesPaneDlg::OnIgnored)
ON_MESSAGE(kMsgLanguageChanged, &CMessagesPaneDlg::OnLanguageChanged)
ON_MESSAGE(kMsgComposeSaved, &CMessagesPaneDlg::OnComposeSaved)
ON_MESSAGE(kMsgSendProgress, &CMessagesPaneDlg::OnSendProgress)
ON_MESSAGE(kMsgSmsLoaded, &CMessagesPaneDlg::OnConversationsLoaded)
ON_MESSAGE(kMsgSendSourceDeleted, &CMessagesPaneDlg::OnSendSourceDeleted)
ON_MESSAGE(kMsgFileKeptHandOvers, &CMessagesPaneDlg::OnFileKeptHandOvers)
ON_MESSAGE(kMsgEditorSend, &CMessagesPaneDlg::OnEditorNotice)
ON_MESSAGE(kMsgEditorSave, &CMessagesPaneDlg::OnEditorNotice)
ON_MESSAGE(kMsgEditorPick, &CMessagesPaneDlg::OnEditorNotice)
ON_MESSAGE(kMsgEditorClosed, &CMessagesPaneDlg::OnEditorNotice)
ON_MESSAGE(kMsgPluginKey, &CMessagesPaneDlg::OnPluginKey)
END_MESSAGE_MAP()

// ------------------------------------------------ handlers of this window

BOOL CMessagesPaneDlg::OnEraseBkgnd(CDC* dc) {
  // A zero from DrawBackground means it painted nothing, and the default erase takes over.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

void CMessagesPaneDlg::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  // While hidden, other windows may change the stores: the lists read until
  // now are read again when next shown.
  if (!show) messages::StoresMayHaveChanged();
}

// The search box's hint is grey; whatever the user types there is black.
HBRUSH CMessagesPaneDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
  // The base class runs first and supplies the brush; the text colour is set after it, so the
  // colour chosen here is the one that holds.
  HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
  // The kind arrives as an offset from WM_CTLCOLORMSGBOX, not as the message itself: 0x0133 -
  // 0x0132 = 1 for an edit control. A read-only edit reports itself as a static, so the summary
  // box is not coloured here.
  constexpr UINT kEditKind = WM_CTLCOLOREDIT - WM_CTLCOLORMSGBOX;
  if (kind == kEditKind && dc) dc->SetTextColor(m_bSearchHint ? RGB(140, 123, 131) : RGB(0, 0, 0));
  return brush;
}

void CMessagesPaneDlg::OnMinimise() { toolkit::PostMinimise(*this); }

// Closing only hides the window, so its lists and jobs live on. OnShowWindow runs inside the
// ShowWindow call and marks the stores as possibly changed before the host is told to go back to
// its previous window.
void CMessagesPaneDlg::OnHide() {
  ShowWindow(SW_HIDE);
  m_bShown = 0;
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

// The New button offers its commands through its drop-down menu only.
void CMessagesPaneDlg::OnNewButton() {}
void CMessagesPaneDlg::OnSendSms() { OnSendSelectedSms(); }
void CMessagesPaneDlg::OnSendMms() { OnSendSelectedMms(); }
// Setting the text of a single-line edit raises EN_CHANGE, so OnSearchChange runs before this
// returns.
void CMessagesPaneDlg::OnClearSearch() { m_edSearch.SetWindowText(u""); }
// The box shows its hint until it takes the focus; what the user types
// then filters the list.
void CMessagesPaneDlg::OnSearchSetFocus() {
  // The flag is cleared before the text, because setting the text already notifies OnSearchChange,
  // and OnCtlColor picks the colour by this flag.
  m_bSearchHint = 0;
  m_edSearch.SetWindowText(u"");
  m_btSearchPicture.ShowWindow(SW_HIDE);
}
// A click on a row found moves the focus into the list before the click
// lands: the rows found stay, so the click picks the message the user
// sees, and the box keeps the search that found them.
void CMessagesPaneDlg::OnSearchKillFocus() {
  // Three outcomes follow. Focus moving into the list with "abc" in the box changes nothing;
  // moving there with an empty box brings the hint back but leaves the rows alone, so they do not
  // shift under the click; moving anywhere else brings back the hint and refills the list with the
  // whole folder.
  const bool intoList = m_list.GetSafeHwnd() && ::GetFocus() == m_list.GetSafeHwnd();
  CString text;
  m_edSearch.GetWindowText(text);
  if (intoList && !text.IsEmpty()) return;
  // Set before the hint text, for the same reason as in OnSearchSetFocus: the text change is
  // notified while it is being made.
  m_bSearchHint = 1;
  m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));
  m_btSearchPicture.ShowWindow(SW_SHOW);
  // An empty box already shows the whole folder.
  if (!intoList) FillList(m_model.Shown());
}
void CMessagesPaneDlg::OnSummarySetFocus() { EnableCommandButtons(FALSE); }
// Enter arrives here as the dialog's default command. The base method is not called, since it
// would end the dialog; Enter opens the message when the list has the focus and does nothing
// elsewhere.
void CMessagesPaneDlg::OnOK() {
  if (::GetFocus() == m_list.GetSafeHwnd()) OnView();
}
void CMessagesPaneDlg::OnListDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  OnView();
}

LRESULT CMessagesPaneDlg::OnIgnored(WPARAM, LPARAM) { return 1; }
LRESULT CMessagesPaneDlg::OnConversationsLoaded(WPARAM, LPARAM) {
  // From here GetLoadState answers 0, so the host is not asked to load again until the flag is set
  // anew.
  m_bNeedsLoad = 0;
  // Its load mirrored the phone's stores again.
  messages::StoresMayHaveChanged();
  // A store this window could not read stays marked: that window tells its
  // end whether or not the phone answered, so only a load of this window
  // that reads the store clears the mark.
  return 1;
}
// Keys the main program relays while this window is in front. The arrow
// keys have moved the list's selection by the time this arrives, so the
// summary and the buttons follow it as after a click.
LRESULT CMessagesPaneDlg::OnPluginKey(WPARAM wParam, LPARAM lParam) {
  // wParam carries the kind of key message and lParam the key code, unlike a real WM_KEYDOWN,
  // whose wParam is the key. Other kinds, such as a key release, are answered with 1 and ignored.
  if (wParam != WM_KEYDOWN) return 1;
  KeyContext context;
  // The high bit of GetKeyState says the key is held down; the low bit is only its toggle state
  // and is masked out.
  context.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  context.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  context.currentStore = m_model.CurrentStore();
  context.folderLocation = m_pCurrentFolder ? m_pCurrentFolder->eLocation : -1;
  context.selectionCount = m_model.SelectionCount();
  // A borrowed pointer, null when the selected message has gone from its store. It is used only
  // while CommandForKey decides, before a handler can change the selection that keeps the message
  // alive.
  context.selected = m_model.Selected().get();
  context.pasteListEmpty = m_model.PasteList().empty();
  SetIniFileName(u"\\App.Config.ini");
  // The switches are read at each key press, so a card that became ready since the last one counts
  // at once. A missing entry reads as 0, meaning not allowed or not ready.
  context.writeToSim = GetIniInt(u"FEATURE_SWITCH", u"APP_WRITE_TO_SIM_OK", 0) != 0;
  context.sim1Ready = GetIniInt(u"USIM_SECTION", u"USIM1_STATUS", 0) != 0;
  context.sim2Ready = GetIniInt(u"USIM_SECTION", u"USIM2_STATUS", 0) != 0;
  // The model alone decides whether the key does anything in this context; the cases only call the
  // handlers that the buttons and menus use too. A new KeyCommand needs a case here, or its key is
  // silently ignored.
  switch (MessagesModel::CommandForKey(static_cast<UINT>(lParam), context)) {
    case KeyCommand::ListClick: HandleListClick(); break;
    case KeyCommand::Delete: OnDelete(); break;
    case KeyCommand::SelectAll: OnSelectAll(); break;
    case KeyCommand::Copy: OnCopy(); break;
    case KeyCommand::Edit: OnEditMessage(); break;
    case KeyCommand::NewSms: OnNewSms(); break;
    case KeyCommand::SaveAsText: OnSaveAsText(); break;
    case KeyCommand::Paste: OnPaste(); break;
    case KeyCommand::Cut: OnCut(); break;
    case KeyCommand::None: break;
  }
  return 1;
}
