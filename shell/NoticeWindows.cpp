/*
 * Runs two self-hiding notice windows on one shared base. A notice message reaches a derived
 * handler, which calls ShowNotice to place the window, refresh its text and restart the hide
 * timer; when that timer fires, the window is hidden and OnHidden lets the derived class reset its
 * state. The derived classes supply only the text and, for new messages, a count that lasts from
 * one hiding to the next.
 */
#include "shell/NoticeWindows.h"

#include "platform/window/dialog_template.h"
#include "shell/ShellDefs.h"

using namespace shell;

namespace {

void RegisterNoticeTemplate(UINT id, int labelId, LPCWSTR title) {
  velmar::DialogTemplate t;
  t.id = id;
  t.title = title;
  t.rect = {0, 0, CMessageNoticeDlg::kWidth, CMessageNoticeDlg::kHeight};
  // A popup off the taskbar: it comes and goes by itself.
  t.style = WS_POPUP;
  t.exStyle = WS_EX_TOOLWINDOW;
  t.items = {{u"Static", u"", labelId, {12, 40, 236, 100}, WS_CHILD | WS_VISIBLE}};
  velmar::RegisterDialogTemplate(t);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared

BEGIN_MESSAGE_MAP(CMessageNoticeDlg, CShellDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_LANGUAGE_CHANGED, &CMessageNoticeDlg::OnLanguageChanged)
END_MESSAGE_MAP()

CMessageNoticeDlg::CMessageNoticeDlg(UINT templateId, int labelId, LPCWSTR title)
    : CShellDialog(templateId, nullptr), m_nTemplate(templateId), m_nLabelId(labelId), m_strTitle(title) {
  // The base class gets only the id, so the template must be registered before CreateHidden looks
  // it up.
  RegisterNoticeTemplate(templateId, labelId, title);
}

BOOL CMessageNoticeDlg::CreateHidden() { return Create(m_nTemplate, nullptr); }

void CMessageNoticeDlg::DoDataExchange(CDataExchange* pDX) {
  CShellDialog::DoDataExchange(pDX);
  DDX_Control(pDX, m_nLabelId, m_stLabel);
}

BOOL CMessageNoticeDlg::OnInitDialog() {
  CShellDialog::OnInitDialog();
  SetWindowText(m_strTitle);
  PlaceAboveTaskbar();
  LoadDialogImage(this, u"UI_SMS_SECTION", u"UI_NEW_SMS_REIV");
  LoadCtrlProperty(&m_stLabel, u"CColorStatic", u"UI_MAIN_SECTION", u"UI_MAIN_SMS_RECV");
  SetNoticeText();
  return TRUE;
}

void CMessageNoticeDlg::PlaceAboveTaskbar() {
  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  RECT work{};
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return;
  const int taskbar = screenHeight - work.bottom;
  // On a 1920 by 1080 screen with a work area ending at 1040, the taskbar takes 40, so the window
  // goes to x 1672, y 922.
  MoveWindow(screenWidth - kWidth, screenHeight - kHeight - taskbar, kWidth, kHeight, TRUE);
}

void CMessageNoticeDlg::SetNoticeText() { SetLabel(m_stLabel, NoticeText()); }

// Expects the window to be made visible by the sender: the SetWindowPos call here raises it but
// carries no show flag.
LRESULT CMessageNoticeDlg::ShowNotice() {
  // Repeated for each notice, as the work area may have changed since the window was created.
  PlaceAboveTaskbar();
  SetNoticeText();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // In front without taking the keyboard from the window the user types in.
  SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Restarts the full wait: a second notice 2000 ms after the first moves the hiding to 5000 ms
  // after the first.
  KillTimer(kHideTimer);
  SetTimer(kHideTimer, kHideMs);
  return 1;
}

void CMessageNoticeDlg::OnTimer(UINT_PTR id) {
  if (id != kHideTimer) return;
  ShowWindow(SW_HIDE);
  // A window timer repeats until killed, so without this it would fire again every 3000 ms and
  // keep hiding the window.
  KillTimer(kHideTimer);
  OnHidden();
}

LRESULT CMessageNoticeDlg::OnLanguageChanged(WPARAM, LPARAM) {
  // Changes the text only; the hide timer and any count go on as they were.
  SetNoticeText();
  return 1;
}

// ---------------------------------------------------------------------------
// New messages

BEGIN_MESSAGE_MAP(CMessagesPaneReceiverDlg, CMessageNoticeDlg)
ON_MESSAGE(WM_NEW_SMS, &CMessagesPaneReceiverDlg::OnNewSms)
END_MESSAGE_MAP()

CMessagesPaneReceiverDlg::CMessagesPaneReceiverDlg() : CMessageNoticeDlg(IDD, IDC_LABEL, kNewSmsNoticeTitle) {}

CString CMessagesPaneReceiverDlg::NoticeText() {
  // The language text is a format with the count as its one number; the
  // checked formatter never reads an argument the text asks for and does
  // not get.
  CString text;
  text.Format(GetString(u"SMS_REIV_STR"), m_nCount);
  return text.Left(kTextChars);
}

LRESULT CMessagesPaneReceiverDlg::OnNewSms(WPARAM, LPARAM) {
  // Counted before ShowNotice, because NoticeText reads the count there. Three messages in quick
  // succession end with 3 in the text; the first one after a hiding shows 1 again.
  ++m_nCount;
  return ShowNotice();
}

// ---------------------------------------------------------------------------
// Store full

BEGIN_MESSAGE_MAP(CMessagesPaneFullDlg, CMessageNoticeDlg)
ON_MESSAGE(WM_SMS_FULL, &CMessagesPaneFullDlg::OnSmsFull)
END_MESSAGE_MAP()

CMessagesPaneFullDlg::CMessagesPaneFullDlg() : CMessageNoticeDlg(IDD, IDC_LABEL, kStoreFullNoticeTitle) {}

CString CMessagesPaneFullDlg::NoticeText() { return GetString(u"SMS_COUNT_FULL_SIM"); }

// Keeps no count, so a repeated message just refreshes the notice and extends its time on screen.
LRESULT CMessagesPaneFullDlg::OnSmsFull(WPARAM, LPARAM) { return ShowNotice(); }
