/*
 * Shows one stored SMS in a modal dialog and reports the button pressed as DoModal's result. The
 * constructor makes sure the template is registered, the owner sets message, direction and link
 * state, and OnInitDialog then binds the controls, skins them and fills in labels and texts. The
 * message is held by pointer, so it must outlive the dialog. While the dialog is open, posted
 * messages can renew the labels or disable Reply and Forward.
 */
#include "plugins/messages/MessagesViewDlg.h"

#include <mutex>

#include "platform/window/dialog_template.h"
#include "plugins/messages/MessagesDialogs.h"
#include "plugins/messages/MessagesIds.h"
#include "ui/toolkit/Captionless.h"

using namespace messages;

namespace {

constexpr int kIdSenderEdit = 9068;
constexpr int kIdSenderLabel = 9069;
constexpr int kIdContentLabel = 9070;
constexpr int kIdContentEdit = 9071;
constexpr int kIdTimeLabel = 9072;
constexpr int kIdTimeEdit = 9073;
// This id doubles as the dialog's result: OnReply ends the dialog with it, and the owner compares
// what DoModal returned with kReply.
constexpr int kIdReplyButton = CMessagesPaneViewDlg::kReply;
constexpr int kIdForwardButton = CMessagesPaneViewDlg::kForward;
constexpr int kIdCloseButton = 9092;
constexpr int kIdTitle = 9101;

void RegisterTemplate() {
  static std::once_flag once;
  // Each constructor comes through here, but the template is registered once per process. A second
  // thread arriving meanwhile waits until the registration is done.
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    // Read-only edits rather than statics, so the text can still be selected and copied; the tab
    // stop keeps them within reach of the keyboard.
    const DWORD readOnly = child | WS_TABSTOP | WS_BORDER | ES_READONLY;
    velmar::DialogTemplate t;
    t.id = kTemplateView;
    t.title = u"SMS View";
    t.rect = {0, 0, 360, 280};
    t.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
    // Rectangles are left, top, right, bottom: the close button at 332 to 352 ends 8 short of the
    // 360 wide dialog. Texts start empty because ApplyTexts and FillFields set them.
    t.items = {
        {u"Static", u"", kIdTitle, {12, 5, 312, 23}, child},
        {u"Button", u"", kIdCloseButton, {332, 4, 352, 24}, button},
        {u"Static", u"", kIdSenderLabel, {12, 42, 92, 58}, child},
        {u"Edit", u"", kIdSenderEdit, {96, 38, 348, 60}, readOnly | ES_AUTOHSCROLL},
        {u"Static", u"", kIdTimeLabel, {12, 70, 92, 86}, child},
        {u"Edit", u"", kIdTimeEdit, {96, 66, 348, 88}, readOnly},
        {u"Static", u"", kIdContentLabel, {12, 96, 160, 112}, child},
        {u"Edit", u"", kIdContentEdit, {12, 116, 348, 232}, readOnly | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL},
        {u"Button", u"", kIdReplyButton, {12, 244, 92, 268}, button},
        {u"Button", u"", kIdForwardButton, {100, 244, 180, 268}, button},
        {u"Button", u"", IDCANCEL, {268, 244, 348, 268}, button},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

// Cancel needs no entry: IDCANCEL reaches the overridden OnCancel through the CDialog map. The
// close button has an id of its own and is led to the same end by OnCloseButton.
BEGIN_MESSAGE_MAP(CMessagesPaneViewDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(kIdReplyButton, &CMessagesPaneViewDlg::OnReply)
ON_BN_CLICKED(kIdForwardButton, &CMessagesPaneViewDlg::OnForward)
ON_BN_CLICKED(kIdCloseButton, &CMessagesPaneViewDlg::OnCloseButton)
ON_MESSAGE(kMsgApplyTexts, &CMessagesPaneViewDlg::OnApplyTextsMessage)
ON_MESSAGE(kMsgDeviceState, &CMessagesPaneViewDlg::OnDeviceState)
END_MESSAGE_MAP()

CMessagesPaneViewDlg::CMessagesPaneViewDlg(CWnd* owner) : CDialog(kTemplateView, owner) { RegisterTemplate(); }

void CMessagesPaneViewDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdSenderLabel, m_lbSender);
  DDX_Control(pDX, kIdContentLabel, m_lbContent);
  DDX_Control(pDX, kIdTimeLabel, m_lbTime);
  DDX_Control(pDX, kIdSenderEdit, m_edSender);
  DDX_Control(pDX, kIdContentEdit, m_edContent);
  DDX_Control(pDX, kIdTimeEdit, m_edTime);
  DDX_Control(pDX, kIdReplyButton, m_btReply);
  DDX_Control(pDX, kIdForwardButton, m_btForward);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
  DDX_Control(pDX, kIdCloseButton, m_btClose);
  DDX_Control(pDX, kIdTitle, m_lbTitle);
}

BOOL CMessagesPaneViewDlg::OnInitDialog() {
  // Must come first: the base class runs DoDataExchange, and until then the control members have
  // no window to skin, label or enable.
  CDialog::OnInitDialog();
  SetWindowText(u"SMS View");
  LoadDialogImage(this, u"UI_SMS_SECTION", u"UI_NEW_SMS_BG");
  const bool sent = !m_bReceived;
  const struct {
    CWnd* control;
    const char16_t* className;
    const char16_t* key;
  } skin[] = {
      {&m_lbSender, u"CColorStatic", u"UI_SMS_VIEW_STATIC_SENDER"},
      {&m_lbContent, u"CColorStatic", u"UI_SMS_VIEW_STATIC_CONTECT"},
      {&m_lbTime, u"CColorStatic", u"UI_SMS_VIEW_STATIC_SENDTIME"},
      {&m_edSender, u"CEDIT", u"UI_SMS_VIEW_EDIT_SENDER"},
      {&m_edContent, u"CEDIT", u"UI_SMS_VIEW_EDIT_CONTENT"},
      {&m_edTime, u"CEDIT", u"UI_SMS_VIEW_EDIT_RECVTIME"},
      {&m_btReply, u"CButtonST", u"UI_SMS_VIEW_BTN_REPLY"},
      {&m_btForward, u"CButtonST", u"UI_SMS_VIEW_BTN_FORWARD"},
      {&m_btCancel, u"CButtonST", u"UI_SMS_VIEW_BTN_CANCEL"},
      {&m_btClose, u"CButtonST", u"UI_SMS_NEW_BT_CLOSE"},
      {&m_lbTitle, u"CColorStatic", u"UI_SMS_VIEW_TITLE"},
  };
  for (const auto& s : skin) LoadCtrlProperty(s.control, s.className, u"UI_SMS_SECTION", s.key);
  // A sent message has no Reply: Forward and Cancel take the sent box's places.
  if (sent) {
    // These loads must stay after the loop above, which would otherwise put the received layout
    // back on both buttons.
    LoadCtrlProperty(&m_btForward, u"CButtonST", u"UI_SMS_SECTION", u"UI_SMS_VIEW_BTN_FORWARD_SENTBOX");
    LoadCtrlProperty(&m_btCancel, u"CButtonST", u"UI_SMS_SECTION", u"UI_SMS_VIEW_BTN_CANCEL_SENTBOX");
  }
  ApplyTexts();
  FillFields();
  // Any state other than 1, the default 0 included, leaves both buttons disabled.
  m_btReply.EnableWindow(m_nConnectState == 1);
  m_btForward.EnableWindow(m_nConnectState == 1);
  // Reply is hidden, not removed, because the data exchange, ApplyTexts and OnDeviceState still
  // address it.
  if (sent) m_btReply.ShowWindow(SW_HIDE);
  return TRUE;
}

// Sets only labels and captions, so it can run again on kMsgApplyTexts without touching the
// message shown.
void CMessagesPaneViewDlg::ApplyTexts() {
  const bool sent = !m_bReceived;
  m_lbTitle.SetText(GetString(u"SMS_VIEW_TITLE_STR"));
  m_lbSender.SetText(GetString(sent ? u"SMS_CHAT_PB_RECV_CHAR" : u"SMS_STATIC_VIEW_SENDER"));
  m_lbContent.SetText(GetString(u"SMS_STATIC_VIEW_SMS_CONTENT"));
  m_lbTime.SetText(GetString(sent ? u"SMS_STATIC_VIEW_SENTTIME" : u"SMS_STATIC_VIEW_RECVTIME"));
  m_btReply.SetWindowText(GetString(u"SMS_BTN_REPLY"));
  m_btForward.SetWindowText(GetString(u"SMS_BTN_TRANSMIT"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
}

// Clears the edits first, so that without a message the dialog shows blanks.
void CMessagesPaneViewDlg::FillFields() {
  m_edSender.SetWindowText(u"");
  m_edContent.SetWindowText(u"");
  m_edTime.SetWindowText(u"");
  if (!m_pMessage) return;
  const StoredMessage& m = *m_pMessage;
  // The choice rests on the texts and not on m_bReceived: a filled `to` is shown, and `from`
  // stands in when `to` is empty.
  m_edSender.SetWindowText(CString((m.to.empty() ? m.from : m.to).c_str()));
  m_edContent.SetWindowText(CString(m.data.c_str()));
  const _MEC_DATE_TIME& t = m.fields.time;
  CString time;
  // Case is ignored, and any other style gives the year first. 5 March 2024, 9:07:03 becomes
  // "05-03-2024 09:07:03" here and "2024-03-05 09:07:03" otherwise.
  if (GetString(u"UI_DATE_STYLE").CompareNoCase(u"DDMMYYYY") == 0)
    time.Format(u"%02d-%02d-%04d %02d:%02d:%02d", t.uDay, t.uMonth, t.uYear, t.uHour, t.uMinute, t.uSecond);
  else
    time.Format(u"%04d-%02d-%02d %02d:%02d:%02d", t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond);
  m_edTime.SetWindowText(time);
}

BOOL CMessagesPaneViewDlg::OnEraseBkgnd(CDC* dc) {
  // A zero result means no background was drawn, and the base class then erases the window.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CMessagesPaneViewDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

LRESULT CMessagesPaneViewDlg::OnApplyTextsMessage(WPARAM, LPARAM) {
  ApplyTexts();
  return 1;
}

// A change of the link: nothing from this dialog goes to the phone now.
LRESULT CMessagesPaneViewDlg::OnDeviceState(WPARAM, LPARAM) {
  // The parameters are not read, so any link change disables both buttons, and they stay disabled
  // until a message is opened anew.
  m_btReply.EnableWindow(FALSE);
  m_btForward.EnableWindow(FALSE);
  return 1;
}
