/*
 * Builds, skins, sizes and ends one notice box, whose link state lives apart in a shared BoxLink
 * guarded by a mutex. The constructor registers the dialog template, then RunModal, CreateModeless
 * or CreateProgress makes the window on the calling thread. OnInitDialog dresses it: skin first,
 * then texts, then FitText, which measures with the skin's result, and last Attach, which
 * publishes the window and takes what was asked for earlier. From then on counts and end requests
 * arrive as messages. A windowed box passes through Close and PostNcDestroy, which deletes it; a
 * modal box returns to RunModal and stays its creator's property.
 */
#include "ui/skin/NoticeBox.h"

#include <algorithm>
#include <mutex>

#include "platform/controls/paint.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/dialog_template.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using notice::kSection;

namespace {

// Template 6000 (308 x 110 dialog units of an 8-point dialog font, 6 x 13
// pixels per 4 x 8 units); the skin places everything again.
void RegisterTemplate() {
  // Each box constructor comes here, possibly on several threads at once; call_once lets one of
  // them register and makes the others wait until the template is there.
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = notice::kTemplate;
    // In pixels: 308 * 6 / 4 = 462 and 110 * 13 / 8 = 178, rounded down.
    t.rect = {0, 0, 462, 178};
    t.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    t.items = {
        {u"Button", u"OK", IDOK, {184, 144, 259, 166}, button | BS_DEFPUSHBUTTON},
        {u"Button", u"Cancel", IDCANCEL, {294, 143, 369, 165}, button | BS_PUSHBUTTON},
        {u"Static", u"", notice::kTextId, {64, 104, 394, 139}, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE},
        {ANIMATE_CLASSW, u"", notice::kAnimationId, {46, 27, 394, 80}, WS_CHILD | WS_VISIBLE | ACS_CENTER | ACS_TRANSPARENT},
        {u"Static", u"", notice::kTitleId, {10, 4, 134, 26}, WS_CHILD | WS_VISIBLE},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

// The folder of a settings value joined to the program folder, and a file in
// it, found without regard to case.
CString FileInFolder(const CString& folder, const CString& file) {
  CString path = toolkit::JoinProgramFolder(folder);
  // A separator is added only where the folder does not end in one. An empty path stays empty, so
  // the file name does not turn into a path from the root.
  if (!path.IsEmpty() && path[path.GetLength() - 1] != u'\\' && path[path.GetLength() - 1] != u'/') path += u'\\';
  path += file;
  return CString(velmar::Utf8ToUtf16(velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8(path.str())))));
}

}  // namespace

// ---------------------------------------------------------------- CNoticeText

BEGIN_MESSAGE_MAP(CNoticeText, CColorStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CNoticeText::SetScrolling(bool on) {
  m_bScrolling = on;
  m_nScroll = 0;
  InvalidateParentArea(TRUE);
}

// At least 1, so that a wheel notch or an arrow key still asks for a movement when the measurement
// gives 0.
int CNoticeText::LineHeight() const { return std::max(1, MeasureText(u"Ag", 0, DT_SINGLELINE)); }

int CNoticeText::TextWidth() const {
  CRect client;
  GetClientRect(&client);
  // The bar takes its 8 pixels and a gap of 2: a label 330 wide lays its text out at 320 while
  // scrolling, at 330 otherwise. A label narrower than that gives 0, not a negative width.
  return std::max(0, client.Width() - (m_bScrolling ? kBarWidth + 2 : 0));
}

bool CNoticeText::ScrollBy(int pixels) {
  if (!m_bScrolling) return false;
  CRect client;
  GetClientRect(&client);
  // The furthest position shows the last row at the label's foot: text 500 high in a label of 200
  // stops at 300. Text that fits gives 0, so nothing moves.
  const int most = std::max(0, TextHeight(TextWidth()) - client.Height());
  const int to = std::clamp(m_nScroll + pixels, 0, most);
  // False at either end, which also spares a repaint that would change nothing.
  if (to == m_nScroll) return false;
  m_nScroll = to;
  InvalidateParentArea(TRUE);
  return true;
}

void CNoticeText::OnPaint() {
  if (!m_bScrolling) {
    CColorStatic::OnPaint();
    return;
  }
  CPaintDC dc(this);
  PrepareText(dc);
  CRect client;
  GetClientRect(&client);
  const int width = TextWidth(), height = TextHeight(width);
  // The rectangle starts above the label by the scrolled distance and has the full text height;
  // the paint DC clips it to the label. The width must be the one TextHeight measured with, or the
  // lines would break elsewhere than the scroll range assumes.
  CRect text(client.left, client.top - m_nScroll, client.left + width, client.top - m_nScroll + height);
  dc.DrawText(m_strText, text, m_nFormat | DT_WORDBREAK);
  // The bar: the whole text's height as its track, the part shown as its thumb.
  CRect track(client.right - kBarWidth, client.top, client.right, client.bottom);
  ::FillRect(dc.GetSafeHdc(), &track, GetSysColorBrush(COLOR_BTNFACE));
  if (height > 0) {
    // Text 500 high in a label of 200 gives a thumb of 200 * 200 / 500 = 80 and leaves 120 of
    // travel for a range of 300, so a scroll of 150 puts the thumb 60 below the top. The thumb
    // keeps at least 12 pixels for very long texts, and the products are 64-bit so that they
    // cannot overflow.
    const int thumb = std::max(12, static_cast<int>(static_cast<int64_t>(track.Height()) * client.Height() / height));
    const int travel = std::max(0, track.Height() - thumb), range = std::max(1, height - client.Height());
    const int top = track.top + static_cast<int>(static_cast<int64_t>(travel) * m_nScroll / range);
    CRect knob(track.left + 1, top, track.right - 1, std::min<int>(track.bottom, top + thumb));
    ::FillRect(dc.GetSafeHdc(), &knob, GetSysColorBrush(COLOR_BTNSHADOW));
  }
}

// ---------------------------------------------------------------- CCommonMessageBox

BEGIN_MESSAGE_MAP(CCommonMessageBox, CDialog)
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_MOUSEWHEEL, &CCommonMessageBox::OnMouseWheel)
ON_WM_NCHITTEST()
ON_WM_CTLCOLOR()
ON_MESSAGE(notice::kShowCountMessage, &CCommonMessageBox::OnShowCount)
ON_MESSAGE(notice::kEndBoxMessage, &CCommonMessageBox::OnEndBox)
END_MESSAGE_MAP()

CCommonMessageBox::CCommonMessageBox(const CString& text, const CString& caption, int style, int modal, int operation,
                                     CWnd* parent, int total, int reserved)
    : CDialog(notice::kTemplate, parent),
      m_strCaption(caption),
      m_strText(text),
      m_nStyle(style),
      m_nReserved(reserved),
      m_nTotal(total),
      m_nOperation(operation),
      m_pParent(parent),
      m_link(std::make_shared<notice::BoxLink>(total, modal != 0)) {
  // The base class has been given only the template's number, so the template has to be registered
  // before DoModal or Create looks for it.
  RegisterTemplate();
  if (m_strCaption.IsEmpty()) m_strCaption = GetString(u"MAIN_LAB_TITLE_STR");
  notice::HoldSkinLoader();
}

CCommonMessageBox::~CCommonMessageBox() {
  // Members are destroyed after this body, so the picture is freed by hand while the hold on the
  // skin loader still stands.
  m_imgBackground.Destroy();
  notice::ReleaseSkinLoader();
}

INT_PTR CCommonMessageBox::RunModal() {
  {
    // The thread is recorded before the loop starts; the window follows from Attach, inside
    // DoModal.
    std::lock_guard<std::mutex> g(m_link->m);
    m_link->thread = GetCurrentThreadId();
  }
  INT_PTR result = DoModal();
  {
    std::lock_guard<std::mutex> g(m_link->m);
    // Cleared under the lock before waiters are woken, so whoever sees the box finished finds no
    // stale window handle. This also runs when DoModal could not make the dialog.
    m_link->window = nullptr;
    m_link->finished = true;
  }
  m_link->changed.notify_all();
  return result;
}

BOOL CCommonMessageBox::CreateModeless() {
  {
    std::lock_guard<std::mutex> g(m_link->m);
    m_link->thread = GetCurrentThreadId();
  }
  if (!Create(notice::kTemplate, m_pParent)) return FALSE;
  // Set only once Create has succeeded. PostNcDestroy deletes the object when this flag is set, so
  // after a failed Create the caller's pointer remains valid.
  m_bWindow = true;
  ShowWindow(SW_SHOW);
  UpdateWindow();
  return TRUE;
}

BOOL CCommonMessageBox::CreateProgress() {
  {
    std::lock_guard<std::mutex> g(m_link->m);
    m_link->thread = GetCurrentThreadId();
  }
  // Over its caller's window as a modal box would be: the window takes no
  // input while the box is up.
  HWND owner = m_pParent ? ::GetAncestor(m_pParent->GetSafeHwnd(), GA_ROOT) : nullptr;
  // The box takes the focus; the window the user worked in gets it back, so
  // what its thread shows after the box stands above that window.
  m_hActiveBefore = ::GetActiveWindow();
  if (!Create(notice::kTemplate, m_pParent)) return FALSE;
  m_bWindow = true;
  // Only a window that is enabled now is disabled and remembered. One that something else had
  // already disabled is not recorded, so GiveBackOwner will not enable it too early. Coming after
  // Create, this also leaves the owner usable when the box could not be made.
  if (owner && ::IsWindow(owner) && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    m_hDisabled = owner;
  }
  ShowWindow(SW_SHOW);
  UpdateWindow();
  return TRUE;
}

void CCommonMessageBox::DoDataExchange(CDataExchange* pDX) {
  // The controls are bound on the first exchange, which CDialog::OnInitDialog starts; before that
  // the members have no window to skin or fill.
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, notice::kTextId, m_stText);
  DDX_Control(pDX, notice::kAnimationId, m_animation);
  DDX_Control(pDX, IDOK, m_btOK);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
  DDX_Control(pDX, notice::kTitleId, m_stTitle);
}

BOOL CCommonMessageBox::OnInitDialog() {
  // The order below matters: the base call binds the controls, the settings file must be named
  // before it is read, and FitText needs the skin's placing and font as well as the final text.
  CDialog::OnInitDialog();
  m_strItemNumber = GetString(u"PRG_OPER_ITEMNUMBER");
  SetIniFileName(u"\\App.Config.ini");
  m_strSkinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  ApplySkin();

  const notice::Operation* operation = notice::FindOperation(m_nOperation);
  // An unknown operation gives an empty text, and a count line then starts with the item label.
  m_strOperation = operation ? GetString(operation->textKey) : CString();
  SetWindowText(m_strCaption);
  SetLine(m_stTitle, m_strCaption);
  SetLine(m_stText, m_strText);
  FitText();
  m_btOK.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));

  if (m_nStyle == notice::kStyleProgress) {
    // Above the middle of the screen, where the window it reports on is, and
    // above every other window.
    CRect place;
    GetWindowRect(&place);
    // A box 178 high goes up by 188, so its foot stands 10 pixels above where its top was.
    place.OffsetRect(0, -(place.Height() + 10));
    MoveWindow(&place);
    SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  // Last, since it can write a waiting count over the text or end the box at once.
  Attach();
  return TRUE;
}

void CCommonMessageBox::ApplySkin() {
  CImage background;
  notice::LoadDialogImage(this, kSection, u"UI_PROGRESS_BG", &background);
  if (!background.IsNull()) {
    m_imgBackground.Destroy();
    if (m_imgBackground.Create(background.GetWidth(), background.GetHeight(), background.GetBPP())) {
      // Copied into an image the box owns, because the loaded one goes at the end of this function
      // while OnEraseBkgnd needs the picture for the box's whole life.
      background.BitBlt(m_imgBackground.GetDC(), 0, 0, SRCCOPY);
      m_imgBackground.ReleaseDC();
    }
  }
  notice::LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_PROGRESS_ST_TITLE");
  notice::LoadCtrlProperty(&m_animation, u"CAnimateCtrl", kSection, u"UI_PROGRESS_ANIMATION");
  notice::LoadCtrlProperty(&m_stText, u"CColorStatic", kSection, u"UI_PROGRESS_CONTENT_UNPROG_TEXT");
  // All styles share one template, so the animation is hidden here and shown again below for the
  // progress style alone.
  m_animation.ShowWindow(SW_HIDE);

  const notice::StyleLook look = notice::LookOfStyle(m_nStyle);
  if (look.okKey) notice::LoadCtrlProperty(&m_btOK, u"CButtonST", kSection, look.okKey);
  if (look.cancelKey) notice::LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, look.cancelKey);
  m_btOK.ShowWindow(look.ok ? SW_SHOW : SW_HIDE);
  m_btCancel.ShowWindow(look.cancel ? SW_SHOW : SW_HIDE);
  if (m_nStyle != notice::kStyleProgress) return;

  m_animation.ShowWindow(SW_SHOW);
  notice::LoadCtrlProperty(&m_stText, u"CColorStatic", kSection, u"UI_PROGRESS_CONTENT_TEXT");
  const notice::Operation* operation = notice::FindOperation(m_nOperation);
  if (!operation) return;  // no clip either
  if (operation->deletion) {
    // The entries for deletions are loaded after the general ones, so that theirs are the last
    // applied.
    notice::LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_PROGRESS_BT_OKORCANCLE_DELETE");
    notice::LoadCtrlProperty(&m_stText, u"CColorStatic", kSection, u"UI_PROGRESS_CONTENT_DELETE_TEXT");
    notice::LoadCtrlProperty(&m_animation, u"CAnimateCtrl", kSection, u"UI_PROGRESS_ANIMATION_DELETE");
    m_animation.ShowWindow(SW_SHOW);
  }
  // Set after the skin and the style have had their say on the button. OnCancel reads the button's
  // own visible and enabled state, so this choice also decides whether Esc can cancel.
  if (operation->cancel == notice::CancelButton::Hidden) m_btCancel.ShowWindow(SW_HIDE);
  if (operation->cancel == notice::CancelButton::Disabled) m_btCancel.EnableWindow(FALSE);
  PlayClip(operation);
}

void CCommonMessageBox::PlayClip(const notice::Operation* operation) {
  CString folder = GetIniString(u"APP_SECTION", u"APP_AVI_FOLDER", u"\\Resource\\avi\\");
  CString clip = FileInFolder(folder, CString(operation->clip) + u".gif");
  // From the first frame to the last, repeated until stopped. A clip that does not open leaves the
  // animation empty and the box works on without it.
  if (m_animation.Open(clip)) m_animation.Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1));
}

void CCommonMessageBox::SetLine(CColorStatic& line, const CString& text) {
  // The window text too, so the line reads like any label.
  line.SetWindowText(text);
  line.SetText(text);
}

void CCommonMessageBox::FitText() {
  if (!m_stText.GetSafeHwnd()) return;
  CRect line;
  m_stText.GetWindowRect(&line);
  ScreenToClient(&line);
  const int needed = m_stText.TextHeight(line.Width());
  if (needed <= line.Height()) return;
  CRect outer;
  GetWindowRect(&outer);
  // Filled with the whole screen first, which remains in force if the work area cannot be read.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int room = std::max(0, static_cast<int>(work.bottom - work.top) - outer.Height());
  int grow = needed - line.Height();
  if (grow > room) {
    // Past the work area's height the text scrolls in its line (laid out
    // narrower then, beside its bar, so taller still).
    m_stText.SetScrolling(true);
    grow = room;
  }
  // A box already as tall as the work area scrolls its text without growing.
  if (grow <= 0) return;
  // OnEraseBkgnd needs these three to stretch the picture; the line's edges are kept as they were
  // before growing.
  m_nGrown = grow;
  m_nStretchTop = line.top;
  m_nStretchBottom = line.bottom;
  // What stands below the text line (the buttons) moves down with the foot.
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (child == m_stText.GetSafeHwnd()) continue;
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    // Only controls that start at or below the line's old foot move; the title and anything beside
    // the line stay.
    if (r.top >= line.bottom)
      ::SetWindowPos(child, nullptr, r.left, r.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  m_stText.SetWindowPos(nullptr, 0, 0, line.Width(), line.Height() + grow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Grown about its middle, and inside the work area.
  const int height = outer.Height() + grow;
  // The upper bound is never less than the work area's top, since clamp needs its bounds in order
  // even when the box is taller than the area.
  const int top = std::clamp(static_cast<int>(outer.top) - grow / 2, static_cast<int>(work.top),
                             std::max(static_cast<int>(work.top), static_cast<int>(work.bottom) - height));
  SetWindowPos(nullptr, outer.left, top, outer.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCommonMessageBox::Attach() {
  bool endNow;
  int count = 0;
  bool showCount;
  {
    // The window is published and the waiting requests are read under one lock, so no request
    // stored under it can fall between the two. They are acted on after it is released, because
    // Close takes the same mutex, which cannot be locked twice by one thread.
    std::lock_guard<std::mutex> g(m_link->m);
    m_link->window = m_hWnd;
    endNow = m_link->endRequested;
    showCount = m_link->countPending;
    count = m_link->count;
    m_link->countPending = false;
  }
  // The count goes first, since Close may destroy the window.
  if (showCount) OnShowCount(static_cast<WPARAM>(count), 0);
  if (endNow) Close();
}

void CCommonMessageBox::GiveBackOwner() {
  HWND owner = m_hDisabled, before = m_hActiveBefore;
  // Cleared before use, so the second call, from PostNcDestroy after Close, does nothing.
  m_hDisabled = m_hActiveBefore = nullptr;
  // Enabled before it is activated and before the box is destroyed; otherwise Windows would pass
  // the activation to some other window.
  if (owner && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  HWND back = owner && ::IsWindow(owner) ? owner : before;
  // The focus is handed on only if the box has it, so a user who has moved to another window is
  // not pulled back.
  if (back && back != m_hWnd && ::IsWindow(back) && m_hWnd && ::GetActiveWindow() == m_hWnd)
    ::SetActiveWindow(back);
}

void CCommonMessageBox::Close() {
  if (m_bWindow) {
    GiveBackOwner();
    {
      std::lock_guard<std::mutex> g(m_link->m);
      // Other threads lose the handle before it dies. The lock ends before DestroyWindow, which
      // leads to PostNcDestroy and the same mutex.
      m_link->window = nullptr;
    }
    // PostNcDestroy deletes the object during this call, so no member may be touched afterwards.
    DestroyWindow();
    return;
  }
  EndDialog(IDOK);
}

void CCommonMessageBox::OnOK() { Close(); }

void CCommonMessageBox::OnCancel() {
  if (m_nStyle != notice::kStyleProgress) {
    EndDialog(IDCANCEL);
    return;
  }
  // The progress box stays until its caller sees the cancel; where Cancel is
  // hidden or disabled, Esc and the system menu cannot cancel either.
  if (m_btCancel.IsWindowVisible() && m_btCancel.IsWindowEnabled()) m_link->cancelled = true;
}

void CCommonMessageBox::PostNcDestroy() {
  // A modal box belongs to the code that called RunModal, and RunModal itself marks the link
  // finished.
  if (!m_bWindow) return;
  // Needed here too, for a window destroyed without Close, for example along with its parent.
  GiveBackOwner();
  {
    std::lock_guard<std::mutex> g(m_link->m);
    m_link->window = nullptr;
    m_link->finished = true;
  }
  m_link->changed.notify_all();
  notice::Forget(m_link);
  // Must stay last. The link outlives the box for as long as another holder shares it.
  delete this;
}

BOOL CCommonMessageBox::OnEraseBkgnd(CDC* dc) {
  if (m_imgBackground.IsNull()) return CDialog::OnEraseBkgnd(dc);
  CRect client;
  GetClientRect(&client);
  // A box that did not grow takes the whole picture, scaled to its client area.
  if (m_nGrown <= 0) return m_imgBackground.Draw(dc->GetSafeHdc(), client);
  // A box grown for its text: the picture's title band above the text line
  // and its foot below it keep their height; the rows beside the text line
  // stretch. The picture is laid over the box as it was before it grew.
  const int before = std::max(1, client.Height() - m_nGrown), picture = m_imgBackground.GetHeight();
  // Turns a row of the box before it grew into a picture row. With a box of 178, a picture of 356,
  // a text line from 104 to 139 and a growth of 60, the box bands 0-104, 104-199 and 199-238 take
  // picture rows 0-208, 208-278 and 278-356.
  auto rowOf = [&](int y) { return static_cast<int>(static_cast<int64_t>(y) * picture / before); };
  const int top = std::clamp(m_nStretchTop, 0, before), bottom = std::clamp(m_nStretchBottom, top, before);
  const RECT slices[3][2] = {
      {{0, 0, client.right, top}, {0, 0, m_imgBackground.GetWidth(), rowOf(top)}},
      {{0, top, client.right, bottom + m_nGrown}, {0, rowOf(top), m_imgBackground.GetWidth(), rowOf(bottom)}},
      {{0, bottom + m_nGrown, client.right, client.bottom}, {0, rowOf(bottom), m_imgBackground.GetWidth(), picture}},
  };
  for (const auto& slice : slices) {
    // A band is empty when the text line touches the box's top or foot; there is nothing to draw
    // for it.
    if (slice[0].bottom > slice[0].top && slice[1].bottom > slice[1].top)
      m_imgBackground.Draw(dc->GetSafeHdc(), slice[0], slice[1]);
  }
  return TRUE;
}

LRESULT CCommonMessageBox::OnMouseWheel(WPARAM wParam, LPARAM) {
  // Three lines a notch, as the desktop scrolls.
  const int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
  // Rolling towards the user gives a negative delta, so the sign is turned to move the text up:
  // one such notch with lines of 16 is 48 pixels. Less than a full notch divides to 0 and is
  // dropped.
  m_stText.ScrollBy(-notches * 3 * m_stText.LineHeight());
  return 0;
}

BOOL CCommonMessageBox::PreTranslateMessage(MSG* msg) {
  // The keys that move a text read them while it scrolls; the buttons keep
  // every other key (Enter, Esc, Tab).
  if (msg->message == WM_KEYDOWN && m_stText.Scrolling() && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
    CRect line;
    m_stText.GetClientRect(&line);
    // A page keeps one line of the previous view in sight: 184 pixels for a label of 200 with
    // lines of 16. It is at least one line, even in a very low label.
    const int page = std::max(m_stText.LineHeight(), line.Height() - m_stText.LineHeight());
    switch (msg->wParam) {
      case VK_UP: m_stText.ScrollBy(-m_stText.LineHeight()); return TRUE;
      case VK_DOWN: m_stText.ScrollBy(m_stText.LineHeight()); return TRUE;
      case VK_PRIOR: m_stText.ScrollBy(-page); return TRUE;
      case VK_NEXT: m_stText.ScrollBy(page); return TRUE;
      case VK_HOME: m_stText.ScrollBy(-m_stText.ScrollPos()); return TRUE;
      // Simply further than a text reaches; ScrollBy stops it at the end.
      case VK_END: m_stText.ScrollBy(1 << 24); return TRUE;
      default: break;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

LRESULT CCommonMessageBox::OnNcHitTest(CPoint point) {
  // The whole box drags like a title bar.
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

HBRUSH CCommonMessageBox::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  if (control && control->GetDlgCtrlID() == notice::kTextId) {
    dc->SetBkMode(TRANSPARENT);
    // The text line fills no background, so the box's picture shows behind the letters.
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  return CDialog::OnCtlColor(dc, control, kind);
}

LRESULT CCommonMessageBox::OnShowCount(WPARAM count, LPARAM) {
  int n = static_cast<int>(count);
  CString line;
  // A count of 0 is shown as 1, so the first item reads as number 1 before any is done.
  line.Format(u"%d", n == 0 ? 1 : n);
  // Replaces the whole line, the original message included. FitText is not run again, so the line
  // keeps the size it got at the start.
  if (m_stText.GetSafeHwnd()) SetLine(m_stText, m_strOperation + m_strItemNumber + line);
  return 0;
}

LRESULT CCommonMessageBox::OnEndBox(WPARAM, LPARAM) {
  // A windowed box may be deleted when this returns, so nothing of the object is used after it.
  Close();
  return 0;
}
