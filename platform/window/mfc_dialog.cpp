// CDialog, data exchange, CFormView and CFrameWnd.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/core/sync.h"
#include "platform/window/internal.h"
#include "platform/window/mfc.h"

// ---------------------------------------------------------------------------
// Windows from templates

HWND CWnd::CreateFromTemplate(UINT nIDTemplate, HWND hWndOwner, bool child, const RECT* place, UINT childId) {
  // Works on a copy, so the id and place set below don't alter the registered template. An id that
  // isn't found leaves the default template in use rather than failing here.
  velmar::DialogTemplate t;
  if (const velmar::DialogTemplate* found = velmar::FindDialogTemplate(nIDTemplate)) t = *found;
  t.id = nIDTemplate;
  if (place) t.rect = *place;
  HookNextCreate();
  HWND h = velmar::CreateDialogWindow(t, hWndOwner, nullptr, child, nullptr);
  // Cleared whether or not the window was made, so that a hook left over from a failed create
  // can't catch some later, unrelated window.
  velmar::wm::SetCreateHook(nullptr);
  if (h && child) ::SetWindowLongPtrW(h, GWLP_ID, static_cast<LONG_PTR>(childId));
  return h;
}

// ---------------------------------------------------------------------------
// Data exchange

HWND CDataExchange::PrepareCtrl(int nIDC) {
  // The handle is remembered for the steps that follow: Fail puts the focus on it and DDV_MaxChars
  // sends it the text limit.
  m_hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  return m_hWndLastControl;
}

// Once m_bFailed is set, the DDX and DDV functions below return at once, so one pass reports one
// error and leaves the remaining values as they were.
void CDataExchange::Fail() {
  m_bFailed = true;
  if (m_hWndLastControl) ::SetFocus(m_hWndLastControl);
}

namespace {

// Trims spaces and tabs at both ends. A character outside ASCII becomes '?', which the number
// parsers reject, so such input is refused instead of being silently shortened.
std::string Narrow(const CString& s) {
  std::string out;
  for (char16_t c : s.str()) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  size_t b = out.find_first_not_of(" \t");
  size_t e = out.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

CString TextOf(HWND h) {
  CString s;
  CWnd::FromHandle(h)->GetWindowText(s);
  return s;
}

void Refuse(CDataExchange* pDX, const CString& message) {
  // The box comes first because it takes the focus while it is open; Fail then moves the focus to
  // the offending control.
  AfxMessageBox(message, MB_ICONEXCLAMATION);
  pDX->Fail();
}

bool ParseLong(const std::string& s, long long& out) {
  if (s.empty()) return false;
  // strtoll sets errno on overflow but doesn't reset it on success, so an old error has to be
  // cleared first. The check of end rejects trailing text: "12abc" stops at 'a' and fails.
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(s.c_str(), &end, 10);
  return errno == 0 && end && *end == 0;
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // A control object that already has a window is left alone, so repeated exchange passes in
  // either direction subclass it just once.
  if (pDX->m_bFailed || rControl.m_hWnd) return;
  if (HWND h = pDX->PrepareCtrl(nIDC)) rControl.SubclassWindow(h);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  if (pDX->m_bFailed) return;
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) value = TextOf(h);
  else ::SetWindowTextW(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->m_bFailed) return;
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (!pDX->m_bSaveAndValidate) {
    ::SetWindowTextW(h, velmar::WFromAscii(std::to_string(value)).c_str());
    return;
  }
  long long v = 0;
  // The range is tested while the value is still a long long, before the cast could change it:
  // 3000000000 parses but exceeds INT_MAX and is refused, leaving value untouched.
  if (!ParseLong(Narrow(TextOf(h)), v) || v < INT_MIN || v > INT_MAX) return Refuse(pDX, u"Please enter an integer.");
  value = static_cast<int>(v);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  if (pDX->m_bFailed) return;
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (!pDX->m_bSaveAndValidate) {
    ::SetWindowTextW(h, velmar::WFromAscii(std::to_string(value)).c_str());
    return;
  }
  long long v = 0;
  // Accepts 0 through UINT_MAX. Parsing as signed keeps "-1" negative, so it is refused here
  // instead of wrapping to a huge unsigned number.
  if (!ParseLong(Narrow(TextOf(h)), v) || v < 0 || v > UINT_MAX) return Refuse(pDX, u"Please enter a positive integer.");
  value = static_cast<UINT>(v);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  if (pDX->m_bFailed) return;
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (!pDX->m_bSaveAndValidate) {
    char buf[64];
    // Fifteen significant digits keep short decimals readable: 0.1 is shown as "0.1", where
    // seventeen digits would give 0.10000000000000001.
    snprintf(buf, sizeof buf, "%.15g", value);
    ::SetWindowTextW(h, velmar::WFromAscii(buf).c_str());
    return;
  }
  std::string s = Narrow(TextOf(h));
  char* end = nullptr;
  errno = 0;
  double v = s.empty() ? 0 : std::strtod(s.c_str(), &end);
  if (s.empty() || errno != 0 || !end || *end) return Refuse(pDX, u"Please enter a number.");
  value = v;
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->m_bFailed) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessageW(h, BM_GETCHECK, 0, 0));
  else ::SendMessageW(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// The value is the zero-based position of the checked button in its group: with the second of
// three checked, saving gives 1. With none checked it gives -1, and loading -1 unchecks them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->m_bFailed) return;
  HWND first = pDX->PrepareCtrl(nIDC);
  if (!first) return;
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT), ++index) {
    // The next window with WS_GROUP starts another group. The first one is exempt because it
    // normally carries that style itself, and the walk would otherwise end before it began.
    if (h != first && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP)) break;
    if (pDX->m_bSaveAndValidate) {
      if (value < 0 && ::SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageW(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

// Call this right after the DDX_Text for the same control. When loading, the limit goes to the
// last control prepared, so another exchange in between would send it to the wrong one.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bFailed) return;
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() > nChars) {
      CString m;
      m.Format(u"Enter no more than %d characters.", nChars);
      Refuse(pDX, m);
    }
  } else if (pDX->m_hWndLastControl) {
    ::SendMessageW(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
  }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  // Both bounds are allowed. The test reads the member, not the control, so the matching DDX_Text
  // must already have stored the new value.
  if (pDX->m_bFailed || !pDX->m_bSaveAndValidate) return;
  if (value < minVal || value > maxVal) {
    CString m;
    m.Format(u"Enter an integer between %d and %d.", minVal, maxVal);
    Refuse(pDX, m);
  }
}

// ---------------------------------------------------------------------------
// CDialog

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

// The result of OnInitDialog becomes the return value of the SendMessageW call in DoModal, which
// uses it to decide whether to set the focus.
BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_INITDIALOG) {
    *pResult = OnInitDialog();
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

// Copies the members into the controls. An override that sets the focus itself should return
// FALSE, or DoModal moves it to the first tab stop.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A refused value keeps the dialog open, with the focus on the control that failed.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

INT_PTR CDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!owner) {
    // Without a parent the window the user works in owns it: this thread's
    // active window while it is shown, else the application's main window
    // when this thread runs that window. A box owned by a hidden main window
    // would be kept under the shown one by the window manager, and would
    // leave that window open to clicks behind it.
    HWND active = ::GetActiveWindow();
    if (active && active != m_hWnd && ::IsWindowVisible(active)) {
      owner = active;
    } else {
      CWnd* main = AfxGetMainWnd();
      if (main && main != this && main->m_hWnd &&
          GetWindowThreadProcessId(main->m_hWnd, nullptr) == GetCurrentThreadId())
        owner = main->m_hWnd;
    }
  }
  // An owner has to be a top-level window, so a parent that is itself a child, such as a form
  // view, is replaced by its root.
  if (owner) owner = ::GetAncestor(owner, GA_ROOT);
  m_nModalResult = -1;
  HWND h = CreateFromTemplate(m_nIDTemplate, owner, false);
  if (!h) return -1;
  m_nFlags |= WF_CONTINUEMODAL;
  // The handler may already end or destroy the dialog, which is why each later step asks IsWindow
  // again. If the window is gone, the modal loop is skipped and DoModal returns -1.
  BOOL focusFirst = static_cast<BOOL>(::SendMessageW(h, WM_INITDIALOG, 0, 0));
  if (focusFirst && ::IsWindow(h))
    if (HWND first = ::GetNextDlgTabItem(h, nullptr, FALSE)) ::SetFocus(first);
  INT_PTR result = -1;
  if (::IsWindow(h))
    result = velmar::RunDialogModalLoop(h, owner, [](MSG& m) { return WalkPreTranslateTree(nullptr, &m) != FALSE; });
  m_nFlags &= ~static_cast<UINT>(WF_CONTINUEMODAL);
  // The window may have been destroyed during the loop, so it is destroyed here just when this
  // object still holds the same live handle.
  if (m_hWnd == h && ::IsWindow(h)) DestroyWindow();
  return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  if (m_hWnd) return FALSE;
  m_nIDTemplate = nIDTemplate;
  m_pParentWnd = pParentWnd;
  const velmar::DialogTemplate* t = velmar::FindDialogTemplate(nIDTemplate);
  // Without WS_CHILD in the template, the parent passed in serves as the owner of a separate
  // window instead of containing it.
  bool child = t && (t->style & WS_CHILD) && pParentWnd;
  HWND h = CreateFromTemplate(nIDTemplate, pParentWnd ? pParentWnd->m_hWnd : nullptr, child, nullptr,
                              0);
  if (!h) return FALSE;
  ::SendMessageW(h, WM_INITDIALOG, 0, 0);
  // Shown after WM_INITDIALOG, so the controls are filled before they appear. SW_SHOWNA shows a
  // child without activating it.
  if (::IsWindow(h) && t && (t->style & WS_VISIBLE)) ::ShowWindow(h, child ? SW_SHOWNA : SW_SHOWNORMAL);
  return ::IsWindow(h) ? TRUE : FALSE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Lets through just the keyboard range, and below just messages for this window or its
  // descendants. IsDialogMessageW then handles dialog keys such as Tab, Enter and Esc.
  if (pMsg->message < WM_KEYDOWN || pMsg->message > 0x0109 || !m_hWnd) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

void CDialog::NextDlgCtrl() const {
  if (HWND h = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE)) ::SetFocus(h);
}

void CDialog::PrevDlgCtrl() const {
  if (HWND h = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE)) ::SetFocus(h);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl) ::SetFocus(pWndCtrl->m_hWnd);
}

// ---------------------------------------------------------------------------
// CFormView

IMPLEMENT_DYNAMIC(CFormView, CWnd)

CFormView::CFormView(UINT nIDTemplate) : m_nIDTemplate(nIDTemplate) {}

BOOL CFormView::Create(LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext*) {
  if (m_hWnd || !pParentWnd) return FALSE;
  HWND h = CreateFromTemplate(m_nIDTemplate, pParentWnd->m_hWnd, true, &rect, nID);
  if (!h) return FALSE;
  if (lpszWindowName) ::SetWindowTextW(h, lpszWindowName);
  if (dwStyle & WS_VISIBLE) ::ShowWindow(h, SW_SHOWNA);
  return TRUE;
}

void CFormView::OnInitialUpdate() { UpdateData(FALSE); }

BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message < WM_KEYDOWN || pMsg->message > 0x0109 || !m_hWnd) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

// The view frees itself once its window is gone, so it must be created with new, and no caller may
// use or delete it afterwards.
void CFormView::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------------------
// CFrameWnd

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::CFrameWnd() = default;

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR, DWORD dwExStyle, CCreateContext*) {
  // rectDefault marks itself by its left edge. Its width can't be computed, since 0 -
  // CW_USEDEFAULT overflows, so all four values pass on the default. A normal rect of 10, 20, 110,
  // 70 gives a size of 100 by 50.
  bool byDefault = rect.left == CW_USEDEFAULT;
  int x = byDefault ? CW_USEDEFAULT : rect.left;
  int y = byDefault ? CW_USEDEFAULT : rect.top;
  int w = byDefault ? CW_USEDEFAULT : rect.right - rect.left;
  int h = byDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, w, h,
                  pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
}

// As with the form view, the frame must live on the heap and deletes itself after its window is
// destroyed.
void CFrameWnd::PostNcDestroy() { delete this; }
