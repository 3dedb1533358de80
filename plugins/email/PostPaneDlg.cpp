/*
 * Shows the phone's mail accounts as a check-box tree and hands the checked ones to the export
 * job. A show message starts the account load; its end arrives in OnLoadFinished, which swaps in
 * the new list, rebuilds the tree and shows the page. OnExport copies the checked accounts out of
 * the tree, runs the job under a modal progress window and passes the outcome to Report. Losing
 * the link stops the load first and then empties the tree. m_load.Running() and m_bExporting keep
 * load and export apart.
 */
#include "plugins/email/PostPaneDlg.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/core/format.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/email/EMailIds.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/LoadProgressDlg.h"

using namespace email;

namespace {

// The export's progress window: the call log's look, its own text.
LoadProgressLook ExportProgressLook() {
  LoadProgressLook look;
  look.labelText = u"EMAIL_EXPORT_PROGRESS";
  return look;
}

constexpr LPCWSTR kSection = u"UI_EMAIL_EXPORT_SECTION";
constexpr UINT kCheckMask = TVIS_STATEIMAGEMASK;
// A tree item keeps its state image number in bits 12 to 15, the bits of kCheckMask: Check(1) is
// 0x1000 and Check(3) is 0x3000. Here 3 counts as checked and 1 as not checked.
UINT Check(int n) { return static_cast<UINT>(n) << 12; }

// Must run before Create, which finds the template by its id; call_once makes later windows reuse
// the first registration. The rectangles are left, top, right, bottom, so the tree's {16, 66, 624,
// 346} is 608 wide and 280 high.
void RegisterMainTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    velmar::DialogTemplate t;
    t.id = kTemplateMain;
    t.rect = {0, 0, 640, 400};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU;
    t.items.push_back({u"Static", u"", kIdTip, {16, 44, 616, 62}, child});
    t.items.push_back({WC_TREEVIEWW, u"", kIdTree, {16, 66, 624, 346},
                       child | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                           TVS_SHOWSELALWAYS});
    t.items.push_back({u"Button", u"", kIdClose, {614, 4, 634, 24}, button});
    t.items.push_back({u"Button", u"softLogo", kIdLogo, {8, 2, 40, 34}, child});
    t.items.push_back({u"Button", u"", kIdOK, {432, 360, 512, 384}, button});
    t.items.push_back({u"Button", u"", kIdCancel, {528, 360, 608, 384}, button});
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CAccountTree, CMutiTreeCtrl)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CAccountTree::OnLButtonDown(UINT, CPoint point) {
  // Stored before Default() runs the tree's own handling, so that a click notification sent from
  // within it already finds this press.
  m_ptLastPress = point;
  Default();
}

BEGIN_MESSAGE_MAP(CPostPaneDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(kIdOK, &CPostPaneDlg::OnExport)
ON_BN_CLICKED(kIdClose, &CPostPaneDlg::OnCloseButton)
ON_BN_CLICKED(kIdCancel, &CPostPaneDlg::OnCloseButton)
ON_NOTIFY(NM_CLICK, kIdTree, &CPostPaneDlg::OnTreeClick)
ON_MESSAGE(kMsgActivate, &CPostPaneDlg::OnPluginShow)
ON_MESSAGE(kMsgDeviceState, &CPostPaneDlg::OnDeviceState)
END_MESSAGE_MAP()

CPostPaneDlg::CPostPaneDlg() : CDialog(kTemplateMain, nullptr) {
  // The load's end comes through its job's one channel, on this thread.
  m_load.OnEnd([this](const toolkit::JobResult&) { OnLoadFinished(0, 0); });
}

// The load is stopped while the members and the button it reports to still exist; only then does
// the window go.
CPostPaneDlg::~CPostPaneDlg() {
  StopLoad();
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CPostPaneDlg::CreateHidden() {
  RegisterMainTemplate();
  return Create(kTemplateMain, nullptr);
}

void CPostPaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdTip, m_stTip);
  DDX_Control(pDX, kIdTree, m_tree);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdLogo, m_btLogo);
  DDX_Control(pDX, kIdOK, m_btOK);
  DDX_Control(pDX, kIdCancel, m_btCancel);
}

// The base call comes first: it runs DoDataExchange, which ties the control members to their
// windows, and the steps after it use those members.
BOOL CPostPaneDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"EMAIL_EXPORT_WIN_TITLE"));
  SetIniFileName(u"\\App.Config.ini");
  ApplySkin();
  ApplyTexts();
  InitTree();
  return TRUE;
}

void CPostPaneDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_EMAIL_EXPORT_BG");
  LoadCtrlProperty(&m_btLogo, u"CButtonST", kSection, u"UI_EMAIL_BTN_LOGO");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_EMAIL_EXPORT_BTN_CLOSE");
  LoadCtrlProperty(&m_btOK, u"CButtonST", kSection, u"UI_EMAIL_EXPORT_BTN_OK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_EMAIL_EXPORT_BTN_CANCEL");
  LoadCtrlProperty(&m_stTip, u"CColorStatic", kSection, u"UI_EMAIL_EXPORT_TIP");
  LoadCtrlProperty(&m_tree, u"CMutiTreeCtrl", kSection, u"UI_EMAIL_EXPORT_TREE");
}

void CPostPaneDlg::ApplyTexts() {
  m_stTip.SetText(GetString(u"EMAIL_EXPORT_TIP"));
  m_btOK.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  UpdateRootText();
  toolkit::SetLoadTexts({GetString(u"START_LOGO_WIN_STR"), GetString(u"UI_PUBLIC_SYN_MEDATA")});
}

void CPostPaneDlg::UpdateRootText() {
  // ApplyTexts first runs before InitTree, when m_hRoot is still null and there is nothing to
  // rename; InitTree then sets the text itself. Later shows come through here to refresh it.
  if (m_hRoot) m_tree.SetItemText(m_hRoot, GetString(u"EMAIL_EXPORT_TREE_ROOT"));
}

void CPostPaneDlg::InitTree() {
  DrawCheckBoxImages(m_stateImages);
  // The tree control does not own a state image list, so the list is a member of the dialog and
  // not a local.
  m_tree.SetImageList(&m_stateImages, TVSIL_STATE);
  m_hRoot = m_tree.InsertItem(GetString(u"EMAIL_EXPORT_TREE_ROOT"), 0, 1, TVI_ROOT, TVI_LAST);
  m_tree.SetItemState(m_hRoot, Check(1), kCheckMask, FALSE);
}

// The pointer is borrowed from m_copies and is good only until the next DeleteTreeItems; whoever
// needs the account longer copies it, as OnExport does.
const _MEC_EMAIL_ACCOUNT* CPostPaneDlg::AccountOf(HTREEITEM item) const {
  if (!item || item == m_hRoot) return nullptr;
  return reinterpret_cast<const _MEC_EMAIL_ACCOUNT*>(m_tree.GetItemData(item));
}

void CPostPaneDlg::DeleteTreeItems() {
  // Asks for the first child anew on each pass, since a deleted item can no longer lead to its
  // sibling. The copies are freed after the items, so no item is left pointing at freed memory.
  for (HTREEITEM child = m_tree.GetChildItem(m_hRoot); child; child = m_tree.GetChildItem(m_hRoot)) {
    m_tree.DeleteItem(child);
  }
  m_copies.clear();
}

// Only appends, so DeleteTreeItems has to run first or accounts would be listed twice.
void CPostPaneDlg::FillTree() {
  for (const _MEC_EMAIL_ACCOUNT& account : m_accounts) {
    auto copy = std::make_unique<_MEC_EMAIL_ACCOUNT>(AccountCopy(account));
    HTREEITEM item = m_tree.InsertItem(CString(AccountLabel(account).c_str()), 0, 0, m_hRoot, TVI_LAST);
    // The item points at the heap copy, not at a vector element: when m_copies grows, the
    // unique_ptrs move but the accounts stay put. The address is taken before the move below
    // empties `copy`.
    m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(copy.get()));
    m_copies.push_back(std::move(copy));
    m_tree.SetItemState(item, Check(1), kCheckMask, TRUE);
  }
  m_tree.Expand(m_hRoot, TVE_EXPAND);
}

int CPostPaneDlg::Notice(const CString& text) {
  return Notices().Notice(text, GetString(u"MAIN_LAB_TITLE_STR"), 1);
}

BOOL CPostPaneDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CPostPaneDlg::OnNcHitTest(CPoint point) {
  // The template has no WS_CAPTION, so CaptionHitTest gets the point and the base class's answer
  // and decides what the window reports.
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

void CPostPaneDlg::ShowPage() {
  ForwardSysCommand(this, SC_CLOSE, 0);
  ShowWindow(SW_SHOW);
  BringWindowToTop();
}

void CPostPaneDlg::OnCloseButton() {
  ShowWindow(SW_HIDE);
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

// -------------------------------------------------------------- the load

int CPostPaneDlg::NeedsLoad() {
  // Read from the settings at each question, so a change counts without a restart; a missing key
  // means 1.
  m_nAutoLoad = GetIniInt(u"REMEMBER_SELECTION_SECTION", u"EMAIL_AUTO_LOAD", 1);
  return m_nConnectionState == kLinkUp && m_nAutoLoad == 1 && m_bNeedsLoad ? 1 : 0;
}

void CPostPaneDlg::StartLoad(bool waitComing) {
  // OK stays disabled until OnLoadFinished or StopLoad enables it again.
  m_btOK.EnableWindow(FALSE);
  m_load.Start(waitComing, nullptr);
}

void CPostPaneDlg::StopLoad() {
  m_load.Stop();
  // The result is taken and dropped, so an end notice that still arrives finds none in
  // OnLoadFinished and leaves the tree alone. The handle test below covers a dialog destroyed
  // before its window was made.
  m_load.TakeResult();
  if (m_btOK.GetSafeHwnd()) m_btOK.EnableWindow(TRUE);
}

LRESULT CPostPaneDlg::OnLoadFinished(WPARAM, LPARAM) {
  const std::optional<bool> result = m_load.TakeResult();
  if (!result) return 0;
  if (*result) {
    // Cleared on success only: after a failed load the next show still counts as one with a load
    // due. An empty account list is a success too and leaves the root without children.
    m_bNeedsLoad = false;
    m_accounts = m_load.TakeAccounts();
    DeleteTreeItems();
    FillTree();
  }
  m_btOK.EnableWindow(TRUE);
  ShowPage();
  // The tree stays as it was; the user learns why it is not new.
  if (!*result && !m_load.WasCancelled())
    Notice(toolkit::LoadFailureMessage(*this, u"EMAIL_LOAD_FAILED", m_load.FailureReason()));
  return 0;
}

// ------------------------------------------------- the host's messages

LRESULT CPostPaneDlg::OnPluginShow(WPARAM, LPARAM) {
  m_nAutoLoad = GetIniInt(u"REMEMBER_SELECTION_SECTION", u"EMAIL_AUTO_LOAD", 1);
  ApplyTexts();
  // A connected show reloads the list even when m_bNeedsLoad is false; the flag then only tells
  // the job that no wait window is coming. Offline, with auto-load off or during an export, the
  // page shows at once with the tree as it stands.
  if (m_nConnectionState == kLinkUp && m_nAutoLoad == 1 && !m_bExporting) {
    // The page shows at the end of the load. A show during a load leaves
    // it to the load already running. The host opens its wait window after
    // this message only while a load is due (NeedsLoad).
    if (!m_load.Running()) StartLoad(m_bNeedsLoad);
    return 1;
  }
  ShowPage();
  return 1;
}

LRESULT CPostPaneDlg::OnDeviceState(WPARAM wParam, LPARAM) {
  m_nConnectionState = static_cast<int>(wParam);
  // Set on every device state message, up or down, so a list read over an earlier link is not
  // taken as current. Link-up starts no load itself; the next show does.
  m_bNeedsLoad = true;
  if (wParam == kLinkUp) return 1;
  // The load is over before the tree it fills goes; a stopped load closes
  // no wait window, so the window does.
  StopLoad();
  DeleteTreeItems();
  m_accounts.clear();
  m_tree.SetItemState(m_hRoot, Check(1), kCheckMask, FALSE);
  // The page goes; the main window, hidden while it showed, comes back, or
  // no window of the suite would be left on the screen.
  if (IsWindowVisible()) {
    ShowWindow(SW_HIDE);
    ForwardSysCommand(this, SC_PREVWINDOW, 0);
  }
  // The wait window is found by its title, the same text ApplyTexts gives to SetLoadTexts.
  if (HWND wait = toolkit::FindOwnWindow(GetString(u"START_LOGO_WIN_STR"))) ::PostMessageW(wait, WM_CLOSE, 0, 0);
  return 1;
}

void CPostPaneDlg::OnTreeClick(NMHDR*, LRESULT* result) {
  *result = 0;
  TVHITTESTINFO info{};
  // The notification carries no position, so the press kept by CAccountTree is tested, in the
  // tree's own coordinates. Only a hit on the state icon toggles; a click on the label changes no
  // check.
  info.pt = m_tree.m_ptLastPress;
  HTREEITEM item = m_tree.HitTest(&info);
  if (!item || !(info.flags & TVHT_ONITEMSTATEICON)) return;
  // State 3 goes to 1 and anything else to 3, so a root in state 2 becomes 3, not 1.
  const int next = m_tree.GetCheck(item) == 3 ? 1 : 3;
  m_tree.SetItemState(item, Check(next), kCheckMask, TRUE);
}

// ------------------------------------------------------------ the export

void CPostPaneDlg::OnExport() {
  // The load fills the tree that the export reads: one after the other.
  if (m_load.Running() || m_bExporting) return;
  // The root's state stands for its children: 2 or 3 means there is something to export. The child
  // test is still needed, because clicking the root's box in an empty tree also sets it to 3.
  const int root = m_tree.GetCheck(m_hRoot);
  if ((root != 2 && root != 3) || !m_tree.GetChildItem(m_hRoot)) {
    Notice(GetString(u"EMAIL_EXPORT_NULL_TIP"));
    return;
  }
  std::vector<_MEC_EMAIL_ACCOUNT> checked;
  for (HTREEITEM i = m_tree.GetChildItem(m_hRoot); i; i = m_tree.GetNextSiblingItem(i)) {
    const _MEC_EMAIL_ACCOUNT* account = AccountOf(i);
    if (account && m_tree.GetCheck(i) == 3) checked.push_back(*account);
  }
  // Set before DoModal, which keeps dispatching messages: a show message or another OK arriving
  // meanwhile must see that an export is running.
  m_bExporting = true;
  m_btOK.EnableWindow(FALSE);
  // Off the window's thread: the window paints and answers while the phone
  // and the mail folders work, and the progress window's Cancel stops the
  // export at its next mail.
  m_export.SetAccounts(std::move(checked));
  CLoadProgressDlg progress(this, {kTemplateProgress, kIdProgressAnimation, kIdProgressLabel, kIdProgressCount},
                            ExportProgressLook());
  // The job needs the progress window's handle, which exists only once DoModal has made the
  // window, so the start waits for m_onShown.
  progress.m_onShown = [this, &progress] { m_export.Start(false, progress.GetSafeHwnd()); };
  progress.CancelsJob(m_export);
  progress.DoModal();
  // The job is stopped before its result is read and before `progress`, whose handle it was given,
  // goes out of scope.
  m_export.Stop();
  m_export.TakeResult();
  const ExportResult result = m_export.TakeExport();
  m_btOK.EnableWindow(TRUE);
  m_bExporting = false;
  Report(result);
}

// The first four outcomes end with their own box and leave the page open. A cancelled export and a
// complete one both go on to the counts below.
void CPostPaneDlg::Report(const ExportResult& result) {
  switch (result.stop) {
    case ExportResult::Stop::NoSession:
      Notice(GetString(u"STR_CALENDAR_IMPORT_OUTLOOK_TIPS4"));
      return;
    case ExportResult::Stop::NoFolder:
      Notice(GetString(u"EMAIL_EXPORT_OUTLOOK_TIPS2"));
      return;
    case ExportResult::Stop::NotMail:
      Notice(GetString(u"EMAIL_EXPORT_NOT_MAIL_TIP"));
      return;
    case ExportResult::Stop::Error: {
      const CString format = GetString(u"EMAIL_EXPORT_FAILED_TIP");
      // result.error is UTF-8 and the text pattern UTF-16, so the error is converted before it is
      // put in.
      Notice(CString(velmar::Format<char16_t>(std::u16string_view(format.GetString(), format.GetLength()),
                                              velmar::Utf8ToUtf16(result.error))
                         .c_str()));
      return;
    }
    case ExportResult::Stop::Cancelled:
    case ExportResult::Stop::None:
      break;
  }
  const CString format = GetString(u"EMAIL_EXPORT_RESULT_STR");
  CString told(velmar::Format<char16_t>(std::u16string_view(format.GetString(), format.GetLength()), result.exported,
                                        result.skipped, result.accountsFailed)
                   .c_str());
  // Mails already in the folder get a line of their own only when there are some: with already at
  // 0 the notice holds just the three counts.
  if (result.already > 0) {
    const CString already = GetString(u"EMAIL_EXPORT_ALREADY_STR");
    told += u"\n";
    told += velmar::Format<char16_t>(std::u16string_view(already.GetString(), already.GetLength()), result.already).c_str();
  }
  // A cancelled export tells what it did, and the page stays for another go.
  if (result.stop == ExportResult::Stop::Cancelled) {
    told = GetString(u"EMAIL_EXPORT_CANCELLED_STR") + u"\n" + told;
    Notice(told);
    return;
  }
  Notice(told);
  // Done: the page goes and the main window comes back, as after Cancel.
  ShowWindow(SW_HIDE);
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}
