#include "plugins/conversations/DialoguePaneDlg.h"

#include <algorithm>
#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/conversations/ConversationRows.h"
#include "plugins/conversations/ConversationsIds.h"
#include "plugins/conversations/DialoguePaneProcess.h"
#include "plugins/conversations/DialoguePaneNew.h"
#include "plugins/conversations/DialoguePaneSingle.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/OffThread.h"

using namespace conversations;

namespace {

constexpr const char16_t* kSection = u"UI_SMS_CHAT_SECTION";
// The search box's text while it shows its hint.
constexpr COLORREF kHintColour = RGB(140, 123, 131);
// Rows high enough for the drawing's offsets (a head's line 18 pixels down,
// a continuation row's 12) and a line of the list's text.
constexpr int kRowHeight = 30;
// Answer of the confirmation box's Cancel.
constexpr int kCancelled = 2;
// While the link asks the phone its clock (two seconds at most), the window
// looks whether the answer has come this often, and gives up after this
// many looks.
constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockLookMs = 200;
constexpr int kMostClockLooks = 50;

struct SkinEntry {
  int id;
  const char16_t* className;
  const char16_t* key;
};
constexpr SkinEntry kSkinEntries[] = {
    {kIdClose, u"CButtonST", u"UI_SMS_CHAT_CLOSE"},        {kIdMinimise, u"CButtonST", u"UI_SMS_CHAT_MIN"},
    {kIdLogo, u"CButtonST", u"UI_SMS_CHAT_LOGO"},          {kIdList, u"CtrlFont", u"UI_SMS_CHAR_LS_RECT"},
    {kIdNew, u"CButtonST", u"UI_SMS_CHAT_NEW_SMS"},        {kIdDelete, u"CButtonST", u"UI_SMS_CHAT_DEL_SMS"},
    {kIdClear, u"CButtonST", u"UI_SMS_CHAT_CLR_SMS"},      {kIdSearch, u"CEdit", u"UI_SMS_CHAT_SEARCH"},
    {kIdSearchPicture, u"CButtonST", u"UI_SMS_CHAT_SEARCH_PIC"}, {kIdRefresh, u"CButtonST", u"UI_SMS_CHAT_FLASH"},
    {kIdTitle, u"CColorStatic", u"UI_SMS_CHAT_TITLE"},
};

// Template 22000: the window without a title bar; the skin places every
// control again, these places only serve a skin that leaves one out.
void RegisterMainTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    velmar::DialogTemplate t;
    t.id = kTemplateMain;
    t.rect = {0, 0, 900, 620};
    t.style = WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN | WS_MINIMIZEBOX;
    auto bt = [&](int id, int x, int y, int w, int h) { t.items.push_back({u"Button", u"", id, {x, y, x + w, y + h}, button}); };
    bt(kIdClose, 872, 5, 20, 20);
    bt(kIdMinimise, 848, 5, 20, 20);
    bt(kIdLogo, 8, 2, 32, 32);
    t.items.push_back({u"Static", u"", kIdTitle, {44, 8, 344, 26}, WS_CHILD | WS_VISIBLE});
    bt(kIdNew, 20, 52, 80, 24);
    bt(kIdDelete, 110, 52, 80, 24);
    bt(kIdClear, 200, 52, 80, 24);
    bt(kIdRefresh, 300, 44, 40, 40);
    bt(kIdSearchPicture, 636, 54, 20, 20);
    t.items.push_back({u"Edit", u"", kIdSearch, {660, 52, 880, 76}, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL});
    t.items.push_back({WC_LISTVIEWW, u"", kIdList, {20, 90, 880, 600},
                       child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER |
                           LVS_NOSORTHEADER | LVS_SHOWSELALWAYS});
    t.items.push_back({u"Static", u"", kIdColour, {0, 0, 10, 10}, WS_CHILD});
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

void WriteSkinInt(LPCWSTR key, int value) {
  const CCommonConfig settings(u"App.Config.ini");
  const CString folder =
      toolkit::JoinProgramFolder(settings.ReadString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  const std::string file =
      velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8((folder + u"\\Config.ini").GetString())));
  CString text;
  text.Format(u"%d", value);
  WritePrivateProfileStringW(kSection, key, text, CString(velmar::Utf8ToUtf16(file).c_str()));
}

BEGIN_MESSAGE_MAP(CDialoguePaneDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_CTLCOLOR()
ON_MESSAGE(kMsgActivate, &CDialoguePaneDlg::OnActivate)
ON_MESSAGE(kMsgDeviceState, &CDialoguePaneDlg::OnDeviceState)
ON_MESSAGE(kMsgSmsLoaded, &CDialoguePaneDlg::OnSmsLoaded)
ON_MESSAGE(kMsgNewSms, &CDialoguePaneDlg::OnNewSms)
ON_MESSAGE(kMsgSmsFull, &CDialoguePaneDlg::OnSmsFull)
ON_MESSAGE(kMsgOpenConversation, &CDialoguePaneDlg::OnOpenConversation)
ON_WM_TIMER()
ON_NOTIFY(NM_CLICK, kIdList, &CDialoguePaneDlg::OnListClick)
ON_EN_SETFOCUS(kIdSearch, &CDialoguePaneDlg::OnSearchSetFocus)
ON_EN_KILLFOCUS(kIdSearch, &CDialoguePaneDlg::OnSearchKillFocus)
ON_EN_CHANGE(kIdSearch, &CDialoguePaneDlg::OnSearchChange)
ON_BN_CLICKED(kIdNew, &CDialoguePaneDlg::OnNewConversation)
ON_BN_CLICKED(kIdDelete, &CDialoguePaneDlg::OnDeleteConversation)
ON_BN_CLICKED(kIdClear, &CDialoguePaneDlg::OnClearAll)
ON_BN_CLICKED(kIdRefresh, &CDialoguePaneDlg::OnRefresh)
ON_BN_CLICKED(kIdClose, &CDialoguePaneDlg::OnCloseButton)
ON_BN_CLICKED(kIdMinimise, &CDialoguePaneDlg::OnMinimise)
END_MESSAGE_MAP()

// --------------------------------------------------------------- lifetime

CDialoguePaneDlg::CDialoguePaneDlg() : CDialog(kTemplateMain, nullptr) {
  // The load's end comes through its job's one channel, on this thread.
  m_load.OnEnd([this](const toolkit::JobResult&) { OnLoadFinished(0, 0); });
  m_runConversation = [this](const CString& title) {
    CDialoguePaneSingle conversation(this, title);
    conversation.m_nConnection = m_nConnectionState;
    conversation.DoModal();
  };
  m_runNewConversation = [this] {
    CDialoguePaneNewDlg dialog(this);
    dialog.m_nConnection = m_nConnectionState;
    dialog.DoModal();
  };
}

CDialoguePaneDlg::~CDialoguePaneDlg() {
  m_load.Stop();
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDialoguePaneDlg::CreateHidden() {
  RegisterMainTemplate();
  return Create(kTemplateMain, nullptr);
}

void CDialoguePaneDlg::Cleanup() {
  m_pMessagePlugin = nullptr;
  m_load.Stop();
  TakeLoadResult();
}

void CDialoguePaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdMinimise, m_btMinimise);
  DDX_Control(pDX, kIdLogo, m_btLogo);
  DDX_Control(pDX, kIdNew, m_btNew);
  DDX_Control(pDX, kIdDelete, m_btDelete);
  DDX_Control(pDX, kIdClear, m_btClear);
  DDX_Control(pDX, kIdSearchPicture, m_btSearchPicture);
  DDX_Control(pDX, kIdList, m_list);
  DDX_Control(pDX, kIdSearch, m_edSearch);
  DDX_Control(pDX, kIdRefresh, m_btRefresh);
  DDX_Control(pDX, kIdColour, m_stColour);
  DDX_Control(pDX, kIdTitle, m_stTitle);
}

BOOL CDialoguePaneDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_nConnectionState = 0;
  m_bShown = 0;
  SetWindowText(GetString(u"SMS_CHAT_TITLE_STR"));
  SetIniFileName(u"\\App.Config.ini");
  LoadDialogImage(this, kSection, u"UI_SMS_CHAT_BG");
  for (const SkinEntry& entry : kSkinEntries) LoadCtrlProperty(GetDlgItem(entry.id), entry.className, kSection, entry.key);
  ApplyTexts();
  // The rows take the list's whole width (the skin sizes the list), less
  // the time column and room for the scroll bar.
  CRect area;
  m_list.GetClientRect(&area);
  constexpr int kTimeWidth = 95;
  m_list.InsertColumn(0, u"", LVCFMT_LEFT, std::max(415, area.Width() - kTimeWidth - GetSystemMetrics(SM_CXVSCROLL)));
  m_list.InsertColumn(1, u"", LVCFMT_LEFT, kTimeWidth);
  m_list.SetRowHeight(kRowHeight);
  m_strSkinFolder = toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  SetListPicture(m_list, m_strSkinFolder);
  return TRUE;
}

void CDialoguePaneDlg::ApplyTexts() {
  SetWindowText(GetString(u"SMS_CHAT_TITLE_STR"));
  m_stTitle.SetText(GetString(u"SMS_CHAT_TITLE_STR"));
  m_btNew.SetWindowText(GetString(u"SMS_CHAT_BTN_NEW"));
  m_btDelete.SetWindowText(GetString(u"SMS_CHAT_BTN_DEL"));
  m_btClear.SetWindowText(GetString(u"SMS_CHAT_BTN_CLR"));
  if (m_bSearchHint) m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));
  LoadTexts texts;
  texts.waitTitle = GetString(u"START_LOGO_WIN_STR");
  texts.label = GetString(u"UI_PUBLIC_SYN_MEDATA");
  texts.simLabel = GetString(TwoSims() ? u"UI_PUBLIC_SYN_SIM1DATA" : u"UI_PUBLIC_SYN_SIMDATA");
  texts.sim2Label = GetString(u"UI_PUBLIC_SYN_SIM2DATA");
  SetLoadTexts(texts);
}

// ------------------------------------------------------------ the list

void CDialoguePaneDlg::Fill() {
  FillConversationRows(m_list, m_model.Rows(RowStyle::FromTexts(*this), Today()));
}

void CDialoguePaneDlg::BuildConversationList() {
  AwaitPhoneClock(m_model.Rebuild());
  Fill();
  UpdateButtons();
}

void CDialoguePaneDlg::AwaitPhoneClock(bool asking) {
  if (!asking || !GetSafeHwnd()) return;
  m_clockLooks = 0;
  SetTimer(kClockTimer, kClockLookMs);
}

// A list built before the phone told its clock paired the PC's copies of
// sends that keep no stamp of the phone's with the phone's copies as if
// the clocks agreed: a phone an hour ahead showed each such send twice
// until a Refresh.
void CDialoguePaneDlg::OnTimer(UINT_PTR id) {
  if (id != kClockTimer) return;
  const PhoneClock clock = ReadPhoneClock();
  if (clock.asking && ++m_clockLooks < kMostClockLooks) return;
  KillTimer(kClockTimer);
  if (clock.ahead == m_model.ClockAheadUsed()) return;
  m_model.Regroup(clock.ahead);
  // A search shown stays shown.
  CString text;
  m_edSearch.GetWindowText(text);
  if (!m_bSearchHint && !text.IsEmpty()) m_model.Filter(text.str(), NumberMatchLength());
  Fill();
  UpdateButtons();
}

void CDialoguePaneDlg::ShowFilteredConversations() {
  Fill();
  UpdateButtons();
}

void CDialoguePaneDlg::UpdateButtons() {
  m_btDelete.EnableWindow(FALSE);
  m_btClear.EnableWindow(m_list.GetItemCount() > 0);
  m_btNew.EnableWindow(TRUE);
}

int CDialoguePaneDlg::SelectedHeadRow() const {
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return -1;
  return row % 2 == 0 ? row : row - 1;
}

int CDialoguePaneDlg::SelectedConversation() const {
  const int head = SelectedHeadRow();
  return head < 0 ? -1 : head / 2;
}

void CDialoguePaneDlg::OnListClick(NMHDR*, LRESULT* result) {
  *result = 0;
  m_strSelected = u"";
  const int head = SelectedHeadRow();
  if (head >= 0) m_strSelected = m_list.GetItemText(head, 0);
  m_btDelete.EnableWindow(head >= 0);
  if (int cr = m_strSelected.Find(u'\r'); cr >= 0) m_strSelected = m_strSelected.Left(cr);
  m_list.Invalidate();
}

LRESULT CDialoguePaneDlg::OnOpenConversation(WPARAM, LPARAM) {
  if (m_bConversationOpen) return 1;
  const int head = SelectedHeadRow();
  if (head < 0) return 1;
  CString title = m_list.GetItemText(head, 0);
  if (title.IsEmpty()) return 1;
  if (int cr = title.Find(u'\r'); cr >= 0) title = title.Left(cr);
  m_bConversationOpen = 1;
  const int close = title.ReverseFind(u'>');
  title = close < 0 ? CString() : title.Left(close + 1);
  if (m_runConversation) m_runConversation(title);
  m_bConversationOpen = 0;
  return 1;
}

// ------------------------------------------------------------ the search

void CDialoguePaneDlg::OnSearchSetFocus() {
  m_bSearchHint = 0;
  m_edSearch.SetWindowText(u"");
  m_btSearchPicture.ShowWindow(SW_HIDE);
}

// A press in the list takes the focus before the list finds the row under
// the pointer: rows filled again now would scroll back to the top and put
// another conversation there. So while the focus goes into the list, the
// list keeps the rows it shows (and the box the search that chose them);
// the full list comes back when the box is entered again.
void CDialoguePaneDlg::OnSearchKillFocus() {
  const bool intoList = m_list.GetSafeHwnd() && ::GetFocus() == m_list.GetSafeHwnd();
  CString text;
  m_edSearch.GetWindowText(text);
  if (intoList && !text.IsEmpty()) return;
  m_bSearchHint = 1;
  m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));
  m_btSearchPicture.ShowWindow(SW_SHOW);
  // An empty box already shows the full list.
  if (!intoList) BuildConversationList();
}

void CDialoguePaneDlg::OnSearchChange() {
  if (m_bSearchHint) return;
  CString text;
  m_edSearch.GetWindowText(text);
  BuildConversationList();
  if (text.IsEmpty()) return;
  m_model.Filter(text.str(), NumberMatchLength());
  ShowFilteredConversations();
}

HBRUSH CDialoguePaneDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
  HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
  constexpr UINT kEdit = WM_CTLCOLOREDIT - WM_CTLCOLORMSGBOX;
  if (kind == kEdit && dc) {
    const bool hint = m_bSearchHint && window && window->GetSafeHwnd() == m_edSearch.GetSafeHwnd();
    dc->SetTextColor(hint ? kHintColour : RGB(0, 0, 0));
  }
  return brush;
}

// ------------------------------------------------------------ the buttons

void CDialoguePaneDlg::OnNewConversation() {
  if (m_runNewConversation) m_runNewConversation();
}

// Deletes exactly the messages the grouping put into the selected
// conversation, on the device and so in the cache read again after.
void CDialoguePaneDlg::OnDeleteConversation() {
  if (Notices().Notice(GetString(u"SMS_LAB_DELETE_CONFIRM_STR"), GetString(u"MAIN_LAB_TITLE_STR"), 2) == kCancelled)
    return;
  const int position = SelectedConversation();
  if (position >= 0) {
    // A message the device layer refuses stays; no box is shown.
    toolkit::RunJobToEnd(m_phoneJob, [stored = m_model.StoredOf(static_cast<size_t>(position))](toolkit::JobContext&) {
      DeleteMessages(stored);
      return MEC_ERROR_SUCCESS;
    });
  }
  BuildConversationList();
  m_btDelete.EnableWindow(FALSE);
}

// Clears the phone's boxes and the SIM cards (the second only on a phone
// with two); only when all of them cleared does the PC store follow. The
// list shows what is left either way.
void CDialoguePaneDlg::OnClearAll() {
  if (Notices().Notice(GetString(u"SMS_LAB_CLEAR_CONFIRM_STR"), GetString(u"MAIN_LAB_TITLE_STR"), 2) == kCancelled)
    return;
  const bool cleared = toolkit::RunJobToEnd(m_phoneJob, [twoSims = TwoSims()](toolkit::JobContext&) {
                         return ClearAllStores(twoSims) ? MEC_ERROR_SUCCESS : MEC_ERROR_FAILURE;
                       }) == MEC_ERROR_SUCCESS;
  if (!cleared) {
    Notices().Notice(GetString(u"SMS_CLEAR_FAIL_STR"), GetString(u"MAIN_LAB_TITLE_STR"), 1);
    BuildConversationList();
    return;
  }
  BuildConversationList();
  m_btClear.EnableWindow(FALSE);
}

void CDialoguePaneDlg::OnRefresh() {
  if (m_nConnectionState != kLinkUp) {
    Notices().Notice(GetString(u"BOOKMARK_LAB_CONNECT_STR"), GetString(u"MAIN_LAB_TITLE_STR"), 1);
    return;
  }
  // The progress window carries the title a load looks for: a load still
  // running must not find this one.
  m_load.Stop();
  TakeLoadResult();
  m_bLoadPending = 1;
  CDialoguePaneProcess progress(this);
  progress.m_onShown = [this, &progress] { StartLoad(false, progress.m_hWnd); };
  m_pProgress = &progress;
  progress.DoModal();
  m_pProgress = nullptr;
  // Whatever closed the window, the load is over before its result is
  // taken; one that ended by itself keeps its end, which comes through the
  // job's channel.
  if (m_load.Running()) m_load.Stop();
  if (TakeLoadResult()) {
    ForwardSysCommand(this, SC_CLOSE, 0);
    ShowWindow(SW_SHOWNORMAL);
  }
}

void CDialoguePaneDlg::OnCloseButton() {
  ShowWindow(SW_HIDE);
  m_bShown = 0;
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

void CDialoguePaneDlg::OnMinimise() { toolkit::PostMinimise(*this); }

// -------------------------------------------------- the host and the load

void CDialoguePaneDlg::StartLoad(bool waitComing, HWND waitWindow) {
  m_load.Start(m_bLoadPending != 0, waitComing, waitWindow);
}

bool CDialoguePaneDlg::TakeLoadResult() {
  std::optional<ConversationsLoad::Result> result = m_load.TakeResult();
  if (!result) return false;
  if (!result->cancelled) m_bLoadPending = 0;
  m_model.Build(std::move(result->cache), result->phoneClockAhead);
  AwaitPhoneClock(result->clockAsking);
  Fill();
  UpdateButtons();
  return true;
}

LRESULT CDialoguePaneDlg::OnLoadFinished(WPARAM, LPARAM) {
  if (!TakeLoadResult()) return 0;
  ForwardSysCommand(this, SC_CLOSE, 0);
  ShowWindow(SW_SHOWNORMAL);
  return 0;
}

LRESULT CDialoguePaneDlg::OnActivate(WPARAM wParam, LPARAM) {
  m_bShown = static_cast<int>(wParam);
  ApplyTexts();
  if (m_nConnectionState == kLinkUp) {
    m_btRefresh.EnableWindow(TRUE);
    if (m_bLoadPending) {
      // The host shows its wait window now (the load state said 1); the
      // window stays hidden until the load has ended.
      StartLoad(true, nullptr);
      UpdateButtons();
      return 1;
    }
    BuildConversationList();
    ForwardSysCommand(this, SC_CLOSE, 0);
  } else {
    ForwardSysCommand(this, SC_CLOSE, 0);
    m_btRefresh.EnableWindow(FALSE);
  }
  ShowWindow(SW_SHOWNORMAL);
  UpdateButtons();
  return 1;
}

LRESULT CDialoguePaneDlg::OnDeviceState(WPARAM wParam, LPARAM) {
  m_nConnectionState = static_cast<int>(wParam);
  // A distance still awaited was that of the link before.
  if (GetSafeHwnd()) KillTimer(kClockTimer);
  m_list.DeleteAllItems();
  if (wParam == kLinkUp && m_bShown) {
    // Shown at the connect, the window lists what the stores hold at once
    // and offers Refresh to read the phone again.
    m_bLoadPending = 0;
    m_btRefresh.EnableWindow(TRUE);
    BuildConversationList();
    ShowWindow(SW_SHOWNORMAL);
  } else if (wParam == kLinkDown) {
    m_bLoadPending = 1;
    PostToOwnWindows(GetString(u"SMS_NEW_CHAT_STR"), kMsgDeviceState);
    PostToOwnWindows(GetString(u"SMS_CHAT_SINGLE_STR"), kMsgDeviceState);
    m_btRefresh.EnableWindow(FALSE);
  }
  return 1;
}

LRESULT CDialoguePaneDlg::OnSmsLoaded(WPARAM, LPARAM) {
  m_bLoadPending = 0;
  return 1;
}

LRESULT CDialoguePaneDlg::OnNewSms(WPARAM, LPARAM) {
  BuildConversationList();
  if (HWND single = FindOwnWindow(GetString(u"SMS_CHAT_SINGLE_STR"))) ::SendMessageW(single, kMsgNewSms, 0, 0);
  return 1;
}

LRESULT CDialoguePaneDlg::OnSmsFull(WPARAM, LPARAM) {
  if (HWND single = FindOwnWindow(GetString(u"SMS_CHAT_SINGLE_STR"))) ::SendMessageW(single, kMsgSmsFull, 0, 0);
  return 1;
}

// ------------------------------------------------------------ the frame

BOOL CDialoguePaneDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CDialoguePaneDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}
