/*
 * Stacks the editor's five field panels in a scrolling container that draws and drives its own
 * scroll bar. Each panel is a child of a placeholder static, so a panel that changes height climbs
 * two parents to tell the container, which moves the placeholders from that one down and has the
 * editor window adjust. Arrows, paging, thumb drags, the wheel and requests to show a control all
 * become WM_VSCROLL messages, handled in one place. The scroll position and the placeholders'
 * actual places describe the same state and have to change together there.
 */
#include "plugins/contacts/PanelContainer.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/controls/paint.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/dialog_template.h"
#include "plugins/contacts/ContactsIds.h"

using namespace contacts;
using namespace contacts::editor;

namespace {

constexpr int kPlaceLeft = 4;
constexpr int kPlaceWidth = 344;
constexpr int kPlaceHeight = 100;  // a panel's first height: room for two rows
constexpr int kPlaceTop = 11;
// Applies to the first layout only; a restack spaces the panels by kPanelGap.
constexpr int kPlaceGap = 5;
constexpr int kBarWidth = 14;  // the container's scroll bar at its right edge

constexpr COLORREF kTrack = RGB(229, 233, 238);
constexpr COLORREF kThumb = RGB(163, 178, 196);
constexpr COLORREF kArrow = RGB(197, 207, 218);

}  // namespace

// Both kinds of template are registered once per process, however many containers are constructed.
void CUIPBallPanel::RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    velmar::DialogTemplate all;
    all.id = kTemplatePanels;
    all.title = u"ALL Panel";
    all.rect = {0, 0, 370, 402};
    all.style = WS_CHILD | WS_VSCROLL | WS_SYSMENU | WS_CLIPCHILDREN;
    for (int k = 0; k < kPanelCount; ++k) {
      // The tops come to 11, 116, 221, 326 and 431, so the fifth placeholder starts beyond the
      // template's height of 402.
      const int top = kPlaceTop + k * (kPlaceHeight + kPlaceGap);
      all.items.push_back(
          {u"Static", u"", kIdPanelPlace + k, {kPlaceLeft, top, kPlaceLeft + kPlaceWidth, top + kPlaceHeight}, child});
    }
    velmar::RegisterDialogTemplate(all);

    for (int k = 0; k < kPanelCount; ++k) {
      velmar::DialogTemplate panel;
      // Template ids, placeholder ids, the add buttons below and the container's m_panels all go
      // by the same index k; reordering one means reordering them all.
      panel.id = kTemplatePhonePanel + k;
      panel.rect = {0, 0, kPlaceWidth, kPlaceHeight};
      panel.style = WS_CHILD;
      panel.items.push_back({u"Static", u"", kIdPanelCaption, {10, 8, 210, 26}, child | SS_LEFT});
      static constexpr int kAddIds[kPanelCount] = {kIdPanelAdd, kIdEmailAdd, kIdImAdd, kIdAddressAdd, kIdMoreInfoAdd};
      panel.items.push_back({u"Button", u"+", kAddIds[k], {300, 4, 324, 28}, child | WS_TABSTOP});
      if (k == kPanelCount - 1) {
        // The birthday: its switch and a drop-down calendar aligned right.
        panel.items.push_back(
            {u"Button", u"", kIdBirthdayBox, {10, 35, 130, 58}, child | WS_TABSTOP | BS_AUTOCHECKBOX});
        panel.items.push_back(
            {DATETIMEPICK_CLASSW, u"", kIdBirthdayPicker, {135, 33, 295, 58}, child | WS_TABSTOP | DTS_RIGHTALIGN});
      }
      velmar::RegisterDialogTemplate(panel);
    }
  });
}

// ------------------------------------------------------------ field panel

BEGIN_MESSAGE_MAP(CPbPanel, CDialog)
ON_WM_SHOWWINDOW()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPbPanel::CPbPanel(UINT templateId, UINT resizedMessage)
    : CDialog(templateId, nullptr), m_nResizedMessage(resizedMessage) {}

void CPbPanel::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdPanelCaption, m_caption);
}

BOOL CPbPanel::OnInitDialog() {
  CDialog::OnInitDialog();
  m_caption.m_nFormat = DT_LEFT;
  GetClientRect(&m_rcCurrent);
  m_rcInitial = m_rcCurrent;
  return TRUE;
}

// Takes the current size as the initial one at every show. Derived panels that clear rows in their
// own version read m_rcInitial again afterwards.
void CPbPanel::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  GetClientRect(&m_rcInitial);
}

BOOL CPbPanel::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, RGB(244, 246, 249));
  return TRUE;
}

// The client rectangle starts at 0,0, so the move keeps the panel in its placeholder's top left
// corner. m_rcCurrent must hold the new height before the container is told, because the container
// reads it through CurrentHeight while handling the message.
void CPbPanel::Resize(int height) {
  GetClientRect(&m_rcCurrent);
  m_rcCurrent.bottom = height;
  MoveWindow(&m_rcCurrent, TRUE);
  TellContainer();
}

void CPbPanel::TellContainer() {
  // The panel sits in a placeholder static whose parent is the container.
  CWnd* place = GetParent();
  CWnd* container = place ? place->GetParent() : nullptr;
  // The message carries no arguments: its number alone says which panel changed. SendMessage
  // returns after the container has restacked.
  if (container) container->SendMessage(m_nResizedMessage, 0, 0);
}

void CPbPanel::ShowInContainer(CWnd* control) {
  CWnd* place = GetParent();
  CWnd* container = place ? place->GetParent() : nullptr;
  // Only the handle is passed; the container works out where the control lies in its own
  // coordinates.
  if (container && control && control->GetSafeHwnd())
    container->SendMessage(kMsgShowPanelControl, 0, reinterpret_cast<LPARAM>(control->GetSafeHwnd()));
}

// -------------------------------------------------------------- container

BEGIN_MESSAGE_MAP(CUIPBallPanel, CDialog)
ON_MESSAGE(kMsgPhonePanelResized, &CUIPBallPanel::OnPhoneResized)
ON_MESSAGE(kMsgPhonePanelResized + 1, &CUIPBallPanel::OnEmailResized)
ON_MESSAGE(kMsgPhonePanelResized + 2, &CUIPBallPanel::OnImResized)
ON_MESSAGE(kMsgPhonePanelResized + 3, &CUIPBallPanel::OnAddressResized)
ON_MESSAGE(kMsgPhonePanelResized + 4, &CUIPBallPanel::OnMoreInfoResized)
ON_MESSAGE(WM_VSCROLL, &CUIPBallPanel::OnVScroll)
ON_MESSAGE(kMsgShowPanelControl, &CUIPBallPanel::OnShowControl)
ON_WM_SHOWWINDOW()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_CAPTURECHANGED, &CUIPBallPanel::OnCaptureChanged)
ON_MESSAGE(WM_MOUSEWHEEL, &CUIPBallPanel::OnMouseWheel)
END_MESSAGE_MAP()

CUIPBallPanel::CUIPBallPanel(CWnd* parent)
    : CDialog(kTemplatePanels, parent),
      m_panels{&m_phone, &m_email, &m_im, &m_address, &m_moreInfo} {
  // Registered on construction, so the container's and the panels' templates exist before any of
  // these dialogs is created.
  RegisterTemplates();
}

void CUIPBallPanel::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  for (int k = 0; k < kPanelCount; ++k) DDX_Control(pDX, kIdPanelPlace + k, m_places[k]);
}

BOOL CUIPBallPanel::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_places; the loop below needs them
  // attached.
  CDialog::OnInitDialog();
  SetWindowText(u"ALL Panel");
  GetClientRect(&m_rcContainer);
  m_nScrollPos = 0;
  for (int k = 0; k < kPanelCount; ++k) {
    CRect r;
    m_places[k].GetClientRect(&r);
    // The placeholder is the panel's parent, which TellContainer and ShowInContainer rely on when
    // they take the parent's parent as the container.
    m_panels[k]->Create(kTemplatePhonePanel + k, &m_places[k]);
    m_panels[k]->MoveWindow(0, 0, r.Width(), r.Height(), FALSE);
  }
  for (CPbPanel* p : m_panels) p->ShowWindow(SW_SHOW);
  UpdateScrollRange();
  return TRUE;
}

// The rectangle is in client coordinates and so already includes the scrolling: a placeholder
// moved above the visible area has a negative top.
RECT CUIPBallPanel::PlaceOf(int k) {
  CRect r;
  m_places[k].GetWindowRect(&r);
  ScreenToClient(&r);
  return r;
}

void CUIPBallPanel::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  m_nScrollPos = 0;
  if (GetSafeHwnd()) {
    const RECT bar = ScrollBarRect();
    InvalidateRect(&bar, TRUE);
  }
}


void CUIPBallPanel::Restack(int k) {
  // These are the placeholders' heights, so entry k is still the old one; the panel's new height
  // goes in separately through CurrentHeight.
  std::array<int, kPanelCount> heights{};
  for (int j = 0; j < kPanelCount; ++j) {
    CRect r;
    m_places[j].GetClientRect(&r);
    heights[j] = r.Height();
  }
  const auto spans = editor::Restack(heights, k, m_panels[k]->CurrentHeight(), m_nScrollPos);
  if (spans) {
    // Starts at k because the spans before it are empty, and applying them would shrink those
    // placeholders to nothing.
    for (int j = k; j < kPanelCount; ++j) {
      const RECT place = PlaceOf(j);
      m_places[j].MoveWindow(place.left, (*spans)[j].top, place.right - place.left, (*spans)[j].bottom - (*spans)[j].top,
                             TRUE);
    }
    // The container's own rectangle grows and the editor puts it back at
    // its fixed place, as the editor has always done.
    m_rcContainer.bottom += k == 0 ? kPanelGap : kPanelGap - kScrollUnit * m_nScrollPos;
    MoveWindow(0, 0, m_rcContainer.right - m_rcContainer.left, m_rcContainer.bottom - m_rcContainer.top, TRUE);
    ShowWindow(SW_SHOW);
    CWnd* area = GetParent();
    CWnd* editorWindow = area ? area->GetParent() : nullptr;
    if (editorWindow) editorWindow->SendMessage(kMsgEditorPanelsResized, 0, 0);
    // Comes after the moves and the editor's answer, since it measures the last placeholder and
    // the client height as they now stand.
    UpdateScrollRange();
  }
  Invalidate();
  UpdateWindow();
  for (CPbPanel* p : m_panels) p->ShowWindow(SW_SHOW);
  ShowWindow(SW_SHOW);
}

void CUIPBallPanel::UpdateScrollRange() {
  // The content's height: the last placeholder's bottom as it stands when
  // scrolled to the top.
  const RECT last = PlaceOf(kPanelCount - 1);
  CRect client;
  GetClientRect(&client);
  // Adding back the scrolled pixels gives the height as at the top: a bottom of 500 at position 3
  // makes 500 + 36 + 11 = 547, and a client height of 400 then allows (147 + 11) / 12 = 13 units.
  m_nScrollLast = LastScrollPosition(last.bottom + kScrollUnit * m_nScrollPos + kPlaceTop, client.Height());
  if (m_nScrollPos > m_nScrollLast) {
    // The content shrank under the position: scroll back to its end.
    const int back = m_nScrollLast - m_nScrollPos;
    m_nScrollPos = m_nScrollLast;
    for (CStatic& place : m_places) {
      const RECT r = PlaceOf(static_cast<int>(&place - m_places));
      place.MoveWindow(r.left, r.top - kScrollUnit * back, r.right - r.left, r.bottom - r.top, TRUE);
    }
  }
  const RECT bar = ScrollBarRect();
  InvalidateRect(&bar, TRUE);
}

LRESULT CUIPBallPanel::OnVScroll(WPARAM wParam, LPARAM) {
  GetClientRect(&m_rcContainer);
  const int h = m_rcContainer.bottom - m_rcContainer.top;
  // A thumb position travels in the high word, 16 bits wide, and is read back as signed. It is an
  // absolute position, while the result is the move from the present one.
  const int move = ScrollMove(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), m_nScrollPos, h, m_nScrollLast);
  if (move != 0) {
    // Position and placeholders change by the same amount. UpdateScrollRange computes the content
    // height from both, so changing just one would give a wrong range.
    m_nScrollPos += move;
    for (int k = 0; k < kPanelCount; ++k) {
      const RECT r = PlaceOf(k);
      m_places[k].MoveWindow(r.left, r.top - kScrollUnit * move, r.right - r.left, r.bottom - r.top, TRUE);
    }
    Invalidate();
  }
  return 0;
}

RECT CUIPBallPanel::ScrollBarRect() {
  CRect c;
  GetClientRect(&c);
  return RECT{c.right - kBarWidth, 0, c.right, c.bottom};
}

Thumb CUIPBallPanel::ThumbNow() {
  const RECT bar = ScrollBarRect();
  return ThumbOf(bar.bottom - bar.top, kBarWidth, m_nScrollPos, m_nScrollLast);
}

RECT CUIPBallPanel::ThumbRect() {
  const RECT bar = ScrollBarRect();
  const Thumb t = ThumbNow();
  return RECT{bar.left + 2, bar.top + t.top, bar.right - 2, bar.top + t.top + t.size};
}

BOOL CUIPBallPanel::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, RGB(244, 246, 249));
  return TRUE;
}

void CUIPBallPanel::OnPaint() {
  CPaintDC dc(this);
  const RECT bar = ScrollBarRect();
  dc.FillSolidRect(&bar, kTrack);
  // The arrow boxes fill squares of kBarWidth, the same length ThumbNow passes to ThumbOf, so the
  // thumb's track begins where they end.
  dc.FillSolidRect(bar.left + 2, bar.top + 2, kBarWidth - 4, kBarWidth - 4, kArrow);
  dc.FillSolidRect(bar.left + 2, bar.bottom - kBarWidth + 2, kBarWidth - 4, kBarWidth - 4, kArrow);
  const RECT thumb = ThumbRect();
  dc.FillSolidRect(&thumb, kThumb);
}

void CUIPBallPanel::OnLButtonDown(UINT, CPoint point) {
  const RECT bar = ScrollBarRect();
  if (point.x < bar.left) return;
  const RECT thumb = ThumbRect();
  if (m_nScrollLast > 0 && point.y >= thumb.top && point.y < thumb.bottom) {
    // The thumb follows the pointer until the button is let go.
    m_bThumbDrag = true;
    // Remembers where on the thumb the press fell, so that the thumb does not jump to put its top
    // under the pointer.
    m_nThumbGrab = point.y - thumb.top;
    SetCapture();
    return;
  }
  // Stays -1 for a press on the thumb while everything fits, when there is nothing to scroll.
  int code = -1;
  if (point.y < bar.top + kBarWidth) code = SB_LINEUP;
  else if (point.y >= bar.bottom - kBarWidth) code = SB_LINEDOWN;
  else if (point.y < thumb.top) code = SB_PAGEUP;
  else if (point.y >= thumb.bottom) code = SB_PAGEDOWN;
  if (code >= 0) SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), 0);
}

void CUIPBallPanel::DragThumbTo(int y, int code) {
  const RECT bar = ScrollBarRect();
  // With the thumb pressed 12 pixels below its top, a pointer at 95 means a top of 83. For a track
  // of 272 from 14, a thumb of 136 and last 25, that is (69 * 25 + 68) / 136 = position 13.
  const int position = PositionOfThumbTop(ThumbNow(), y - m_nThumbGrab - bar.top, m_nScrollLast);
  SendMessage(WM_VSCROLL, MAKEWPARAM(code, position), 0);
}

void CUIPBallPanel::OnMouseMove(UINT, CPoint point) {
  if (m_bThumbDrag) DragThumbTo(point.y, SB_THUMBTRACK);
}

void CUIPBallPanel::OnLButtonUp(UINT, CPoint point) {
  if (!m_bThumbDrag) return;
  // The final position must be sent while the drag still holds, before the flag and the capture
  // are given up.
  DragThumbTo(point.y, SB_THUMBPOSITION);
  m_bThumbDrag = false;
  if (::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
}

// Capture can also go to another window in mid-drag; without this, later pointer moves would keep
// scrolling with no button held.
LRESULT CUIPBallPanel::OnCaptureChanged(WPARAM, LPARAM) {
  m_bThumbDrag = false;
  return 0;
}

LRESULT CUIPBallPanel::OnMouseWheel(WPARAM wParam, LPARAM) {
  // Turned over any panel, row or caption: those hand the wheel up here.
  CRect client;
  GetClientRect(&client);
  // The high word is signed: a turn towards the user is negative and must not be read as a large
  // positive number.
  const int move = WheelMove(static_cast<short>(HIWORD(wParam)), m_nScrollPos, client.Height(), m_nScrollLast);
  if (move != 0) SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m_nScrollPos + move), 0);
  return 0;
}

LRESULT CUIPBallPanel::OnShowControl(WPARAM, LPARAM lParam) {
  const HWND control = reinterpret_cast<HWND>(lParam);
  if (!::IsWindow(control)) return 0;
  CRect r, client;
  ::GetWindowRect(control, &r);
  ScreenToClient(&r);
  GetClientRect(&client);
  // The least scroll that shows the whole control, a little room around it.
  constexpr int kRoom = 4;
  int move = 0;
  // A bottom of 420 in a client area of 400 gives (424 - 400 + 11) / 12 = 2 units, leaving exactly
  // the 4 pixels of room. The bottom is tested first, so a control too tall to fit is scrolled by
  // its lower edge.
  if (r.bottom + kRoom > client.bottom) move = (r.bottom + kRoom - client.bottom + kScrollUnit - 1) / kScrollUnit;
  else if (r.top - kRoom < 0) move = -((kRoom - r.top + kScrollUnit - 1) / kScrollUnit);
  // A negative target is cut to 0 here; the upper end is left to ScrollMove.
  if (move != 0) SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::max(m_nScrollPos + move, 0)), 0);
  return 0;
}
