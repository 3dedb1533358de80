#include "plugins/conversations/DialoguePaneSingle.h"

#include <algorithm>
#include <cwctype>
#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/controls/paint.h"
#include "platform/window/dialog_template.h"
#include "plugins/conversations/ComposeWindow.h"
#include "plugins/conversations/ConversationsDevice.h"
#include "plugins/conversations/ConversationsIds.h"
#include "plugins/conversations/DialoguePaneDlg.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace conversations;

namespace {

constexpr const char16_t* kSection = u"UI_SMS_CHAT_SECTION";
// Rows high enough for the list drawing's offsets (see the list window).
constexpr int kRowHeight = 30;

// The send buttons are skinned apart: their keys depend on the SIM cards.
// The list and the frame take place and font only: the skin loader would
// take them for objects of the classes the other names stand for.
constexpr SkinEntry kSkinEntries[] = {
    {kIdSingleClose, u"CButtonST", u"UI_SMS_CHAT_SINGLE_CLOSE"},
    {kIdSinglePicture, u"CButtonST", u"UI_SMS_CHAT_SINGLE_CONTACT_PIC"},
    {kIdSingleName, u"CColorStatic", u"UI_SMS_CHAT_SINGLE_CONTACT_NAME_PHONE"},
    {kIdSingleSave, u"CButtonST", u"UI_SMS_CHAT_SINGLE_SAVE"},
    {kIdSingleSearch, u"CEdit", u"UI_SMS_CHAT_SINGLE_SEARCH"},
    {kIdSingleSearchPicture, u"CButtonST", u"UI_SMS_CHAT_SINGLE_SEARCH_PIC"},
    {kIdSingleList, u"CtrlFont", u"UI_SMS_SINGLE_CHAR_LS_RECT"},
    {kIdSingleCompose, u"CEdit", u"UI_SMS_SINGLE_CHAR_EDIT"},
    {kIdSingleCount, u"CColorStatic", u"UI_SMS_SINGLE_CHAR_CONTENT_NUM"},
    {kIdSingleFrame, u"CtrlFont", u"UI_SMS_CHAT_SINGLE_GROUPBOX"},
};

// Template 22001: a pop-up without caption; the skin places every control
// again, these places only serve a skin that leaves one out.
void RegisterSingleTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    velmar::DialogTemplate t;
    t.id = kTemplateSingle;
    t.rect = {0, 0, 480, 600};
    t.style = WS_POPUP | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
    auto bt = [&](int id, int x, int y, int w, int h) { t.items.push_back({u"Button", u"", id, {x, y, x + w, y + h}, button}); };
    bt(kIdSingleClose, 452, 8, 20, 20);
    bt(kIdSinglePicture, 8, 4, 32, 32);
    t.items.push_back({u"Static", u"", kIdSingleName, {48, 12, 440, 30}, child});
    bt(kIdSingleSave, 10, 50, 24, 24);
    bt(kIdSingleSearchPicture, 248, 52, 20, 20);
    t.items.push_back({u"Edit", u"", kIdSingleSearch, {272, 52, 470, 74}, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL});
    t.items.push_back({WC_LISTVIEWW, u"", kIdSingleList, {10, 82, 470, 412},
                       child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER});
    t.items.push_back({u"Edit", u"", kIdSingleCompose, {20, 434, 460, 540},
                       child | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN});
    t.items.push_back({u"Static", u"", kIdSingleCount, {20, 546, 290, 562}, child});
    bt(kIdSingleSend, 300, 556, 80, 24);
    bt(kIdSingleSendSim2, 388, 556, 80, 24);
    // Last, so the controls it frames lie above it.
    t.items.push_back({u"Button", u"", kIdSingleFrame, {10, 420, 470, 590}, child | BS_GROUPBOX});
    velmar::RegisterDialogTemplate(t);
  });
}

std::u16string Upper(std::u16string s) {
  for (char16_t& c : s) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
  return s;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialoguePaneSingle, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_CTLCOLOR()
ON_EN_CHANGE(kIdSingleSearch, &CDialoguePaneSingle::OnSearchChange)
ON_EN_SETFOCUS(kIdSingleSearch, &CDialoguePaneSingle::OnSearchSetFocus)
ON_EN_KILLFOCUS(kIdSingleSearch, &CDialoguePaneSingle::OnSearchKillFocus)
ON_EN_CHANGE(kIdSingleCompose, &CDialoguePaneSingle::OnComposeChange)
ON_BN_CLICKED(kIdSingleClose, &CDialoguePaneSingle::OnCloseButton)
ON_BN_CLICKED(kIdSingleSend, &CDialoguePaneSingle::OnSend)
ON_BN_CLICKED(kIdSingleSendSim2, &CDialoguePaneSingle::OnSendSim2)
ON_BN_CLICKED(kIdSingleSave, &CDialoguePaneSingle::OnNothing)
ON_COMMAND(kIdSingleNothing, &CDialoguePaneSingle::OnNothing)
ON_NOTIFY(NM_CLICK, kIdSingleList, &CDialoguePaneSingle::OnListClick)
ON_NOTIFY(NM_RCLICK, kIdSingleList, &CDialoguePaneSingle::OnListQuiet)
ON_NOTIFY(LVN_ITEMCHANGED, kIdSingleList, &CDialoguePaneSingle::OnListQuiet)
ON_MESSAGE(kMsgDeviceState, &CDialoguePaneSingle::OnDeviceState)
ON_MESSAGE(kMsgNewSms, &CDialoguePaneSingle::OnNewSms)
ON_MESSAGE(kMsgSmsFull, &CDialoguePaneSingle::OnSmsFull)
END_MESSAGE_MAP()

// --------------------------------------------------------------- lifetime

CDialoguePaneSingle::CDialoguePaneSingle(CDialoguePaneDlg* owner, const CString& title)
    : CDialog(kTemplateSingle, owner), m_pOwner(owner), m_strTitle(title), m_strNumber(title) {
  RegisterSingleTemplate();
}

// A window ended from outside while sending: its job stops and joins before
// the record it holds goes.
CDialoguePaneSingle::~CDialoguePaneSingle() = default;

bool CDialoguePaneSingle::TwoSims() { return GetIniInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 0) == 1; }

void CDialoguePaneSingle::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdSingleClose, m_btClose);
  DDX_Control(pDX, kIdSinglePicture, m_btPicture);
  DDX_Control(pDX, kIdSingleName, m_stName);
  DDX_Control(pDX, kIdSingleSave, m_btSave);
  DDX_Control(pDX, kIdSingleSearch, m_edSearch);
  DDX_Control(pDX, kIdSingleSearchPicture, m_btSearchPicture);
  DDX_Control(pDX, kIdSingleSend, m_btSend);
  DDX_Control(pDX, kIdSingleCompose, m_edCompose);
  DDX_Control(pDX, kIdSingleCount, m_stCount);
  DDX_Control(pDX, kIdSingleList, m_list);
  DDX_Control(pDX, kIdSingleSendSim2, m_btSendSim2);
}

BOOL CDialoguePaneSingle::OnInitDialog() {
  CDialog::OnInitDialog();
  m_edCompose.LimitText(kMaxComposeChars);
  SetWindowText(GetString(u"SMS_CHAT_SINGLE_STR"));
  SetIniFileName(u"\\App.Config.ini");
  ApplySkin();
  ApplyTexts();
  m_list.InsertColumn(0, u"", LVCFMT_LEFT, 440);
  m_list.SetRowHeight(kRowHeight);
  LoadConversation();
  m_strSkinFolder = toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  SetListPicture(m_list, m_strSkinFolder);
  return TRUE;
}

void CDialoguePaneSingle::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_SMS_CHAT_SINGLE_BG");
  for (const SkinEntry& entry : kSkinEntries) LoadCtrlProperty(GetDlgItem(entry.id), entry.className, kSection, entry.key);
  if (TwoSims()) {
    LoadCtrlProperty(&m_btSend, u"CButtonST", kSection, u"UI_SMS_SINGLE_CHAR_SEND_BTN_SIM1");
    LoadCtrlProperty(&m_btSendSim2, u"CButtonST", kSection, u"UI_SMS_SINGLE_CHAR_SEND_BTN_SIM2");
  } else {
    LoadCtrlProperty(&m_btSend, u"CButtonST", kSection, u"UI_SMS_SINGLE_CHAR_SEND_BTN");
    m_btSendSim2.ShowWindow(SW_HIDE);
  }
}

void CDialoguePaneSingle::ApplyTexts() {
  SetWindowText(GetString(u"SMS_CHAT_SINGLE_STR"));
  m_stName.SetText(GetString(u"SMS_SEARCH_STATIC_TEXT") + u": " + m_strTitle);
  m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));
  if (TwoSims()) {
    m_btSend.SetWindowText(GetString(u"SMS_MENU_SEND_STR_SIM1"));
    m_btSendSim2.SetWindowText(GetString(u"SMS_MENU_SEND_STR_SIM2"));
  } else {
    m_btSend.SetWindowText(GetString(u"SMS_MENU_SEND_STR"));
  }
  m_btSend.EnableWindow(FALSE);
  m_btSendSim2.EnableWindow(FALSE);
  m_countTexts = CountTexts::FromTexts(*this);
  m_stCount.SetText(EmptyCountLine(m_countTexts));
}

// ------------------------------------------------------------ the messages

void CDialoguePaneSingle::LoadConversation() {
  if (m_list.GetItemCount() > 0) m_list.DeleteAllItems();
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_list.SetBkColor(RGB(255, 255, 255));
  m_list.m_clrSeparator = RGB(0, 64, 128);
  m_list.Invalidate();
  // While a send runs the window keeps what it has and only shows it again.
  if (!m_nSending) {
    m_messages.clear();
    if (m_pOwner) m_pOwner->ReloadMessageCache();
    m_strNumber = CString(ConversationNumber(m_strNumber.str()).c_str());
    if (m_pOwner) m_messages = ConversationMessages(m_pOwner->Model(), m_strNumber.str());
  }
  ShowMessages();
}

void CDialoguePaneSingle::ShowMessages() {
  // Whatever the list showed goes: a search shows fewer entries than a load.
  if (m_list.GetItemCount() > 0) m_list.DeleteAllItems();
  m_rowStarts.assign(1, 0);
  EntryStyle style = EntryStyle::FromTexts(*this);
  // A line is drawn 2 pixels into its cell and cut at the cell's end: one
  // that would pass it breaks before, measured in the list's own font.
  CClientDC dc(&m_list);
  HGDIOBJ before = nullptr;
  if (HFONT font = reinterpret_cast<HFONT>(m_list.SendMessage(WM_GETFONT))) before = ::SelectObject(dc.GetSafeHdc(), font);
  CRect client;
  m_list.GetClientRect(&client);
  const int room = std::min(m_list.GetColumnWidth(0), static_cast<int>(client.Width())) - TextIndent(0) - 1;
  if (room > 0) {
    style.fits = [&dc, room](std::u16string_view line) {
      SIZE size{};
      ::GetTextExtentPoint32W(dc.GetSafeHdc(), line.data(), static_cast<int>(line.size()), &size);
      return size.cx <= room;
    };
  }
  const _MEC_DATE_TIME today = Today();
  m_list.SetRedraw(FALSE);
  for (size_t k = 0; k < m_messages.size(); ++k) {
    const int row = static_cast<int>(k);
    if (m_list.InsertItem(row, u"") < 0) break;
    const Entry entry = EntryOf(m_messages[k], style, today);
    if (k + 1 < m_messages.size()) m_rowStarts.push_back(m_rowStarts.back() + entry.lines);
    m_list.SetItemText(row, 0, entry.text);
  }
  for (int start : m_rowStarts) {
    if (start < m_list.GetItemCount()) m_list.ExpandRow(start);
  }
  if (before) ::SelectObject(dc.GetSafeHdc(), before);
  m_list.SetRedraw(TRUE);
  m_list.Invalidate();
}

void CDialoguePaneSingle::OnListClick(NMHDR*, LRESULT* result) {
  *result = 0;
  m_list.Invalidate(TRUE);
}

// ------------------------------------------------------------ the search

void CDialoguePaneSingle::OnSearchChange() {
  if (m_bSearchHint) return;
  CString text;
  m_edSearch.GetWindowText(text);
  LoadConversation();
  if (text.IsEmpty()) return;
  const std::u16string wanted = Upper(text.str());
  std::erase_if(m_messages, [&](const ChatMessage& m) { return Upper(m.text).find(wanted) == std::u16string::npos; });
  ShowMessages();
}

void CDialoguePaneSingle::OnSearchSetFocus() {
  m_bSearchHint = 0;
  m_edSearch.SetWindowText(u"");
  m_btSearchPicture.ShowWindow(SW_HIDE);
}

void CDialoguePaneSingle::OnSearchKillFocus() {
  m_bSearchHint = 1;
  m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));
  m_btSearchPicture.ShowWindow(SW_SHOW);
  LoadConversation();
}

HBRUSH CDialoguePaneSingle::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
  HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
  ColourEditText(dc, window, kind, m_bSearchHint, m_edSearch);
  return brush;
}

// ------------------------------------------------------------ the compose box

void CDialoguePaneSingle::OnComposeChange() {
  CString text;
  m_edCompose.GetWindowText(text);
  // A conversation without a number (none, or a sender's name) has no one
  // to send to.
  const SendButtons buttons = SendButtonsFor(!text.IsEmpty() && CanSendTo(m_strNumber.str()), m_nConnection,
                                             GetIniInt(u"USIM_SECTION", u"USIM1_STATUS", 0),
                                             GetIniInt(u"USIM_SECTION", u"USIM2_STATUS", 0));
  m_btSend.EnableWindow(buttons.send);
  m_btSendSim2.EnableWindow(buttons.sim2);

  CountComposeText(m_edCompose, m_stCount, m_countTexts);
}

// ------------------------------------------------------------ the send

void CDialoguePaneSingle::OnSend() {
  m_nSimChoice = TwoSims() ? 1 : 0;
  StartSend();
}

void CDialoguePaneSingle::OnSendSim2() {
  m_nSimChoice = 2;
  StartSend();
}

CButtonST& CDialoguePaneSingle::PressedButton() { return m_nSimChoice == 2 ? m_btSendSim2 : m_btSend; }

CString CDialoguePaneSingle::PressedButtonText() const { return SendButtonText(*this, m_nSimChoice); }

void CDialoguePaneSingle::StartSend() {
  if (m_nSending || (m_pJob && m_pJob->Running())) return;
  PressedButton().SetWindowText(GetString(u"SMS_BTN_SENDING"));
  m_btSend.EnableWindow(FALSE);
  m_btSendSim2.EnableWindow(FALSE);
  m_nSending = 1;
  m_edCompose.EnableWindow(FALSE);
  m_edSearch.EnableWindow(FALSE);
  m_btClose.EnableWindow(FALSE);
  CString text;
  m_edCompose.GetWindowText(text);
  // The job touches no control: it hands the record to the device layer
  // and tells the window, which takes the record back at the end.
  m_pJob = std::make_unique<SingleSendJob>(std::make_unique<OutgoingSms>(m_strNumber.str(), text.str(), m_nSimChoice));
  m_pJob->OnFinished([this] { OnSendFinished(0, 0); });
  m_pJob->Start(1);
}

LRESULT CDialoguePaneSingle::OnSendFinished(WPARAM, LPARAM) {
  if (!m_pJob) return 0;
  const _MEC_ERROR result = m_pJob->Result();
  std::unique_ptr<OutgoingSms> sent = m_pJob->TakeSent();
  m_pJob.reset();
  if (!sent) return 0;
  // The message joins the conversation as the device layer left it (its
  // status says whether it went), sent or not. One whose whole text went
  // and whose answer the link's end took may have gone or not: the device
  // layer keeps it as a draft of the PC, which is no message of the
  // conversation.
  const bool notKnown = result == MEC_ERROR_SEND_NOT_KNOWN;
  if (!notKnown) m_messages.insert(m_messages.begin(), ChatMessage::FromFacade(sent->record));
  m_edCompose.SetWindowText(u"");
  PressedButton().SetWindowText(PressedButtonText());
  PressedButton().EnableWindow(FALSE);
  // The list window shows the conversation's new head; this window keeps
  // what it has, the sent message first, while the sending flag stands.
  if (m_pOwner) m_pOwner->BuildConversationList();
  LoadConversation();
  m_nSending = 0;
  m_edCompose.SetWindowText(u"");
  m_edCompose.EnableWindow(TRUE);
  m_edSearch.EnableWindow(TRUE);
  m_btClose.EnableWindow(TRUE);
  // The result stays in view until the next keystroke.
  if (!notKnown) {
    m_stCount.SetText(GetString(result == MEC_ERROR_SUCCESS ? u"SMS_SEND_SUCCESS" : u"SMS_SEND_FAIL"));
    return 0;
  }
  // Told as not known, never as not sent, with where it is kept and what to
  // look at first: more than the count line holds.
  m_stCount.SetText(EmptyCountLine(m_countTexts));
  Notices().Notice(GetString(u"SMS_SEND_NOT_KNOWN_ONE"), GetString(u"MAIN_LAB_TITLE_STR"), 1);
  return 0;
}

// ------------------------------------------------------------ the link

LRESULT CDialoguePaneSingle::OnDeviceState(WPARAM, LPARAM) {
  m_btSend.EnableWindow(FALSE);
  m_btSendSim2.EnableWindow(FALSE);
  m_nConnection = kLinkDown;
  return 1;
}

LRESULT CDialoguePaneSingle::OnNewSms(WPARAM, LPARAM) {
  LoadConversation();
  return 1;
}

// ------------------------------------------------------------ the end

void CDialoguePaneSingle::EndWindow(int result) {
  if (m_nSending) return;
  if (m_pOwner) m_pOwner->m_bConversationOpen = 0;
  EndDialog(result);
}

void CDialoguePaneSingle::OnOK() { EndWindow(IDOK); }
void CDialoguePaneSingle::OnCancel() { EndWindow(IDCANCEL); }
void CDialoguePaneSingle::OnCloseButton() { EndWindow(IDCANCEL); }

BOOL CDialoguePaneSingle::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CDialoguePaneSingle::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}
