// Painting for the built-in buttons, labels, edits and dialogs, and the
// behaviour they lack: images, password characters, margins, clipboard
// commands. Everything else stays with the window layer's models.
#include <algorithm>

#include "platform/controls/clipboard.h"
#include "platform/controls/controls_internal.h"

namespace velmar::ctl {

namespace {

// The procedures that TakeOverClass hands back in RegisterButtonClasses. The code below calls them
// directly, without a null check, so that function has to run before one of its window procedures
// gets a message. Calling them directly instead of sending a message also keeps a call from coming
// back through the procedure here.
WNDPROC g_button = nullptr;
WNDPROC g_static = nullptr;
WNDPROC g_edit = nullptr;
WNDPROC g_dialog = nullptr;

// Kept per window and used by buttons and statics alike. The handle is borrowed: the set messages
// return the previous one to the caller, and nothing here deletes either.
struct ImageState {
  HANDLE image = nullptr;  // BM_SETIMAGE / STM_SETIMAGE
  UINT type = IMAGE_BITMAP;
};

// What PaintEdit and CharAt both need to place text. Margins are in pixels, measured from inside
// the border. A change to how one of the two functions uses them has to be made in the other, or
// clicks land beside the drawn letters.
struct EditExtra {
  char16_t passwordChar = u'*';
  int leftMargin = 1;
  int rightMargin = 1;
};

// Draws the image at its own size, without scaling. A 16 pixel wide bitmap in a 20 pixel wide
// rectangle starts 2 pixels in; one 32 pixels wide starts at -6, so it overhangs equally on both
// sides. A null handle, or an object that is not a bitmap, draws nothing.
void DrawImageCentred(HDC dc, HANDLE image, const RECT& r) {
  BITMAP bm{};
  if (!image || GetObjectType(image) != OBJ_BITMAP || !GetObjectW(image, sizeof bm, &bm)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, image);
  int x = r.left + (r.right - r.left - bm.bmWidth) / 2, y = r.top + (r.bottom - r.top - bm.bmHeight) / 2;
  // A 32-bit bitmap is blended by its own alpha channel, which AC_SRC_ALPHA expects to be
  // premultiplied into the colours. Other depths have no alpha and are copied opaque.
  if (bm.bmBitsPixel == 32)
    AlphaBlend(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, bm.bmWidth, bm.bmHeight,
               BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  else
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  // The caller's bitmap has to leave the memory dc before the dc is deleted, since a bitmap can be
  // selected into just one dc at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
}

// Turns button styles into DrawText flags. With no alignment style, push buttons centre their text
// while check boxes and radio buttons keep it at the left. Multi-line text gives up DT_VCENTER,
// which DrawText honours only together with DT_SINGLELINE.
UINT TextFormat(DWORD style, bool pushLike) {
  UINT f = DT_SINGLELINE | DT_VCENTER;
  if (style & BS_MULTILINE) f = DT_WORDBREAK;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask for both bits and the
  // result is compared as a whole value; testing single bits would take a centred button for a
  // left-aligned one.
  DWORD h = style & BS_CENTER;
  if (h == BS_LEFT) f |= DT_LEFT;
  else if (h == BS_RIGHT) f |= DT_RIGHT;
  else if (h == BS_CENTER || (h == 0 && pushLike)) f |= DT_CENTER;
  return f;
}

void PaintButton(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  DWORD type = style & BS_TYPEMASK;
  RECT r = ClientRect(hwnd);
  // The state word holds the check in its low two bits (mask 3), the pressed look in bit 4 and the
  // focus in bit 8. The window layer keeps it; nothing here stores a copy.
  UINT state = static_cast<UINT>(g_button(hwnd, BM_GETSTATE, 0, 0));
  bool enabled = IsWindowEnabled(hwnd);
  bool pushed = state & 4;
  std::u16string text = TextOf(hwnd);
  // The parent paints the whole button, so this returns before the background is filled. Without a
  // parent nothing is drawn.
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT d{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE,
                     (pushed ? ODS_SELECTED : 0u) | (enabled ? 0u : ODS_DISABLED) | ((state & 8) ? ODS_FOCUS : 0u),
                     hwnd, dc, r, 0};
    if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(d.CtlID), reinterpret_cast<LPARAM>(&d));
    return;
  }
  auto img = State<ImageState>(hwnd);
  SetBkMode(dc, TRANSPARENT);
  if (type == BS_GROUPBOX) {
    FillBackground(hwnd, dc, r, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    int h = LineHeight(dc);
    // The frame's top edge runs through the middle of the caption line: with a line height of 16
    // it starts 8 pixels down.
    RECT frame{r.left, r.top + h / 2, r.right, r.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      RECT t{r.left + 8, r.top, r.right - 8, r.top + h};
      // DT_CALCRECT overwrites the rectangle it is given, so the measuring is done on a copy and t
      // keeps its full width for the drawing.
      RECT size = t;
      PaintText(dc, text, size, DT_SINGLELINE | DT_CALCRECT);
      // Clears the frame line behind the caption with 2 pixels to spare on either side. A caption
      // 40 pixels wide, starting at 8, clears from 6 to 50. The cap at t.right keeps a long
      // caption from wiping out the frame's right corner.
      RECT back{t.left - 2, t.top, std::min(size.right + 2, t.right), t.bottom};
      FillBackground(hwnd, dc, back, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
      if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      PaintText(dc, text, t, DT_SINGLELINE | DT_LEFT | DT_TOP);
    }
    return;
  }
  bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
  bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  if (check || radio) {
    FillBackground(hwnd, dc, r, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    int box = 13;
    // A 13 pixel square, centred vertically: in a button 21 pixels high it runs from 4 to 17. The
    // bottom is filled in afterwards because it depends on the computed top.
    RECT glyph{r.left, r.top + (r.bottom - r.top - box) / 2, r.left + box, 0};
    glyph.bottom = glyph.top + box;
    UINT dfcs = (radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | ((state & 3) ? DFCS_CHECKED : 0u) |
                (enabled ? 0u : DFCS_INACTIVE) | (pushed ? DFCS_PUSHED : 0u);
    DrawFrameControl(dc, &glyph, DFC_BUTTON, dfcs);
    RECT t{r.left + box + 4, r.top, r.right, r.bottom};
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    PaintText(dc, text, t, TextFormat(style, false));
    return;
  }
  // Push buttons.
  HBRUSH b = AskColours(hwnd, dc, WM_CTLCOLORBTN);
  // The system text colour is set only when AskColours gave no brush, so a text colour that came
  // with a brush stays in force.
  if (!b) SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT face = r;
  UINT dfcs = DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0u);
  // The default button's outline takes one pixel on each side. The face shrinks by that much, and
  // the text rectangle, being derived from the face, moves in with it.
  if (type == BS_DEFPUSHBUTTON) {
    FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
    face = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  DrawFrameControl(dc, &face, DFC_BUTTON, dfcs);
  RECT t{face.left + 3, face.top + 2, face.right - 3, face.bottom - 2};
  // Moves the text or image one pixel down and to the right, so that it follows the pressed face.
  if (pushed) OffsetRect(&t, 1, 1);
  // A picture style with no image set yet falls through to the text, so the button is not left
  // blank.
  if ((style & (BS_BITMAP | BS_ICON)) && img->image) {
    DrawImageCentred(dc, img->image, t);
  } else {
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    PaintText(dc, text, t, TextFormat(style, true));
  }
}

// Painting, erasing and the image messages are answered here and never reach the window layer. The
// messages that change the look are passed on first and then cause a repaint; the rest just pass
// through.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: PaintButton(hwnd); return 0;
    case WM_ERASEBKGND: return 1;  // painting covers the whole button
    case BM_SETIMAGE: {
      auto s = State<ImageState>(hwnd);
      // The previous handle goes back to the sender, who can then free it; this is the last place
      // it is known.
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      s->type = static_cast<UINT>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(State<ImageState>(hwnd)->image);
    case BM_SETCHECK:
    case BM_SETSTATE:
    case BM_SETSTYLE:
    case WM_SETTEXT:
    case WM_ENABLE:
    // A press, a release or a click may change the pressed look or the
    // check of the button itself, which the window layer sets directly.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_KEYUP:
    case BM_CLICK: {
      // The window layer goes first so that the repaint finds the new check, text or pressed
      // state, and its result is what the sender gets.
      LRESULT r = g_button(hwnd, msg, wParam, lParam);
      // An owner-drawn button is drawn again without being erased, as the
      // system's are: it is erased only when its parent was painted under
      // it. A picture button that keeps its parent's pixels from its erase
      // would otherwise keep its own last look (a hover frame) as its
      // background.
      InvalidateRect(hwnd, nullptr, (StyleOf(hwnd) & BS_TYPEMASK) == BS_OWNERDRAW ? FALSE : TRUE);
      return r;
    }
    default: return g_button(hwnd, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- Static

// How a static draws its text, by its style.
UINT StaticTextFormat(DWORD style) {
  // The type is a number in the low bits, not a set of flags, so it is masked out and compared for
  // equality. The remaining styles are separate bits and can combine with it.
  const DWORD type = style & SS_TYPEMASK;
  UINT f = 0;
  if (type == SS_CENTER) f |= DT_CENTER;
  else if (type == SS_RIGHT) f |= DT_RIGHT;
  // Picks one of three layouts: a single line at the top, a single line centred vertically, or
  // wrapped text. SS_CENTER with SS_CENTERIMAGE, for example, gives DT_CENTER, DT_SINGLELINE and
  // DT_VCENTER, while SS_CENTER alone wraps.
  if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) f |= DT_SINGLELINE;
  else if (style & SS_CENTERIMAGE) f |= DT_SINGLELINE | DT_VCENTER;
  else f |= DT_WORDBREAK;
  if (style & SS_NOPREFIX) f |= DT_NOPREFIX;
  if (style & SS_ENDELLIPSIS) f |= DT_END_ELLIPSIS;
  if (style & SS_PATHELLIPSIS) f |= DT_PATH_ELLIPSIS;
  return f;
}

// The height the static's text takes at the static's width, in its font.
LRESULT StaticTextHeight(HWND hwnd) {
  // A memory dc is enough for measuring, so this works outside WM_PAINT and touches nothing on the
  // screen.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  // Falls back to the default GUI font when the window has none or reports something that is not a
  // font. The font is not deleted here, as it belongs to the window or to the system.
  SelectObject(dc, font && GetObjectType(font) == OBJ_FONT ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  RECT r = ClientRect(hwnd);
  // The rectangle keeps its width, at which the text wraps, and starts with no height; DT_CALCRECT
  // then moves the bottom down. Text that wraps to three lines of 16 pixels returns 48.
  // PaintStatic takes its flags from the same StaticTextFormat, so both break lines by the same
  // rules.
  r.bottom = r.top;
  const std::u16string text = TextOf(hwnd);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, StaticTextFormat(StyleOf(hwnd)) | DT_CALCRECT);
  DeleteDC(dc);
  return r.bottom - r.top;
}

void PaintStatic(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  DWORD type = style & SS_TYPEMASK;
  RECT r = ClientRect(hwnd);
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT d{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE,
                     IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED, hwnd, dc, r, 0};
    if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(d.CtlID), reinterpret_cast<LPARAM>(&d));
    return;
  }
  // The rectangle, frame and etched types are complete once drawn and return before the background
  // and text steps. They never show the window's text.
  switch (type) {
    case SS_BLACKRECT: case SS_GRAYRECT: case SS_WHITERECT: {
      int c = type == SS_BLACKRECT ? COLOR_3DDKSHADOW : type == SS_GRAYRECT ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
      FillRect(dc, &r, GetSysColorBrush(c));
      return;
    }
    case SS_BLACKFRAME: case SS_GRAYFRAME: case SS_WHITEFRAME: {
      int c = type == SS_BLACKFRAME ? COLOR_3DDKSHADOW : type == SS_GRAYFRAME ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
      FrameRect(dc, &r, GetSysColorBrush(c));
      return;
    }
    case SS_ETCHEDHORZ: case SS_ETCHEDVERT: case SS_ETCHEDFRAME: {
      // A horizontal or vertical rule is one side of an etched edge, drawn along the top or the
      // left of the window; the rest of the window is left as it was.
      UINT sides = type == SS_ETCHEDHORZ ? BF_TOP : type == SS_ETCHEDVERT ? BF_LEFT : BF_RECT;
      DrawEdge(dc, &r, EDGE_ETCHED, sides);
      return;
    }
    default: break;
  }
  FillBackground(hwnd, dc, r, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  // BF_ADJUST shrinks r to the inside of the edge, so the image or text that follows does not
  // cover it.
  if (style & SS_SUNKEN) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (type == SS_BITMAP || type == SS_ICON) {
    DrawImageCentred(dc, State<ImageState>(hwnd)->image, r);
    return;
  }
  SetBkMode(dc, TRANSPARENT);
  // Comes after FillBackground, so that grey wins over a text colour set while the background was
  // being asked for.
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  PaintText(dc, TextOf(hwnd), r, StaticTextFormat(style));
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: PaintStatic(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case STM_SETIMAGE:
    case STM_SETICON: {
      auto s = State<ImageState>(hwnd);
      HANDLE old = s->image;
      // The two messages carry the handle differently: STM_SETICON in wParam, STM_SETIMAGE in
      // lParam with the image type in wParam.
      s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
      s->type = msg == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON: return reinterpret_cast<LRESULT>(State<ImageState>(hwnd)->image);
    case STM_VELMAR_TEXTHEIGHT: return StaticTextHeight(hwnd);
    case WM_SETTEXT:
    case WM_ENABLE: {
      LRESULT r = g_static(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    default: return g_static(hwnd, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- Edit

std::pair<int, int> Selection(HWND hwnd) {
  // Both ends start at zero, so the result is an empty selection at the start if the window layer
  // writes nothing. Callers treat the first value as the start and use the difference as a length.
  DWORD a = 0, b = 0;
  g_edit(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return {static_cast<int>(a), static_cast<int>(b)};
}

void PaintEdit(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  RECT r = ClientRect(hwnd);
  // A disabled edit is coloured like a read-only one: the parent is asked with the static message
  // and the face colour is the default.
  bool readOnly = (style & ES_READONLY) || !IsWindowEnabled(hwnd);
  FillBackground(hwnd, dc, r, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, readOnly ? COLOR_BTNFACE : COLOR_WINDOW);
  // BF_ADJUST moves r inside the two pixel sunken edge. CharAt repeats this as a fixed 2, so
  // another edge style here needs another number there.
  if ((style & WS_BORDER) || (ExStyleOf(hwnd) & WS_EX_CLIENTEDGE)) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  auto extra = State<EditExtra>(hwnd);
  std::u16string text = TextOf(hwnd);
  // The mask has as many characters as the text, so selection positions stay valid, and the widths
  // measured below are those of the mask that is drawn.
  if ((style & ES_PASSWORD) && !(style & ES_MULTILINE)) text.assign(text.size(), extra->passwordChar);
  // A box that outlines the keys' focus (below) keeps its text off the
  // outline's side lines.
  const int beside = (style & (ES_MULTILINE | ES_CENTER | ES_RIGHT)) ? 2 : 0;
  // With a border and the default margins, a box 100 pixels wide gives its text 3 to 97, or 5 to
  // 95 when it is centred.
  RECT t{r.left + extra->leftMargin + beside, r.top + 1, r.right - extra->rightMargin - beside, r.bottom - 1};
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  UINT f = DT_NOPREFIX | DT_EXPANDTABS;
  // A multi-line edit that scrolls sideways breaks its lines only where the
  // text does; a single line is centred in the box, as the one-line value
  // boxes that use that style expect.
  const bool multiline = (style & ES_MULTILINE) != 0;
  if (multiline && !(style & ES_AUTOHSCROLL)) f |= DT_WORDBREAK;
  else if (!multiline || text.find(u'\n') == std::u16string::npos) f |= DT_SINGLELINE | DT_VCENTER;
  if (style & ES_CENTER) f |= DT_CENTER;
  else if (style & ES_RIGHT) f |= DT_RIGHT;
  // The caret and selection are placed by measuring from the left edge of the text rectangle,
  // which is right only for one left-aligned line. Other edits get the outline at the end instead.
  bool caretShown = GetFocus() == hwnd && IsWindowEnabled(hwnd) && !(style & (ES_MULTILINE | ES_CENTER | ES_RIGHT));
  if (caretShown) {
    // The selection behind the text, and the caret at the end the keys move.
    auto [a, b] = Selection(hwnd);
    // The selection and the text come from separate calls; clamping keeps the measuring below from
    // reading past the end of the string.
    a = std::clamp(a, 0, static_cast<int>(text.size()));
    b = std::clamp(b, 0, static_cast<int>(text.size()));
    auto xAt = [&](int i) {
      SIZE s{};
      GetTextExtentPoint32W(dc, text.c_str(), i, &s);
      return t.left + s.cx;
    };
    int h = LineHeight(dc);
    // Centres the bar the way DT_VCENTER centres the line: in a text rectangle from 3 to 21 with a
    // line height of 16, it runs from 4 to 20.
    int top = (t.top + t.bottom - h) / 2;
    if (a != b) {
      RECT sel{xAt(a), top, xAt(b), top + h};
      FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    } else {
      RECT caret{xAt(a), top, xAt(a) + 1, top + h};
      FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  PaintText(dc, text, t, f);
  // A box that draws no caret (several lines, or text centred or to the
  // right) still shows that the keys go to it: a dotted outline inside its
  // border, so a Tab into it is seen. It runs right along the border, around
  // the text: never through a letter.
  if (!caretShown && GetFocus() == hwnd && IsWindowEnabled(hwnd)) {
    RECT outline{r.left, r.top, r.right, r.bottom};
    if (outline.right > outline.left && outline.bottom > outline.top) DrawFocusRect(dc, &outline);
  }
}

// The character boundary nearest to x (client coordinates) in a
// single-line edit, for placing the caret where the user clicks.
int CharAt(HWND hwnd, int x) {
  // Measures the width of each prefix of the text and keeps the closest. Edits that draw no caret,
  // and a failed GetDC, answer with the end of the text.
  DWORD style = StyleOf(hwnd);
  std::u16string text = TextOf(hwnd);
  if ((style & ES_PASSWORD) && !(style & ES_MULTILINE)) text.assign(text.size(), State<EditExtra>(hwnd)->passwordChar);
  if (style & (ES_MULTILINE | ES_CENTER | ES_RIGHT)) return static_cast<int>(text.size());
  HDC dc = GetDC(hwnd);
  if (!dc) return static_cast<int>(text.size());
  RECT r = ClientRect(hwnd);
  // The same border inset that PaintEdit gets from BF_ADJUST.
  if ((style & WS_BORDER) || (ExStyleOf(hwnd) & WS_EX_CLIENTEDGE)) r.left += 2;
  int left = r.left + State<EditExtra>(hwnd)->leftMargin;
  int best = 0, bestDistance = std::abs(x - left);
  for (int i = 1; i <= static_cast<int>(text.size()); ++i) {
    if (i < static_cast<int>(text.size()) && text[i] >= 0xDC00 && text[i] <= 0xDFFF) continue;  // inside a pair
    SIZE s{};
    GetTextExtentPoint32W(dc, text.c_str(), i, &s);
    int d = std::abs(x - (left + s.cx));
    // A strict comparison, so a tie keeps the earlier boundary. With letters 8 pixels wide
    // starting at 3, the boundaries lie at 3, 11 and 19: a click at 14 picks 1, and so does one at
    // 15, halfway between.
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  ReleaseDC(hwnd, dc);
  return best;
}

std::u16string ClipboardText() {
  std::u16string out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    auto* p = static_cast<const char16_t*>(GlobalLock(h));
    // GlobalSize counts bytes and can exceed the text's length, so the search for the terminator
    // stops at the block's end. Data without a terminator is then taken whole.
    size_t n = GlobalSize(h) / 2;
    if (p) out.assign(p, std::find(p, p + n, u'\0'));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

bool PutClipboardText(HWND owner, const std::u16string& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  // Clipboard data has to be a movable block. The size is in bytes with room for the terminator:
  // three characters take 8.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
  auto* p = static_cast<char16_t*>(GlobalLock(h));
  std::copy(text.begin(), text.end(), p);
  p[text.size()] = 0;
  GlobalUnlock(h);
  // Once the clipboard accepts the block the system owns it, which is why it is not freed here.
  SetClipboardData(CF_UNICODETEXT, h);
  return CloseClipboard() != FALSE;
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_PAINT: PaintEdit(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case EM_SETPASSWORDCHAR: {
      auto s = State<EditExtra>(hwnd);
      // A zero character ends password mode and puts the stored one back to the asterisk. The mode
      // itself lives in the ES_PASSWORD style bit, which painting, CharAt and copying test, so the
      // style has to be written back too.
      s->passwordChar = wParam ? static_cast<char16_t>(wParam) : u'*';
      DWORD st = wParam ? (style | ES_PASSWORD) : (style & ~static_cast<DWORD>(ES_PASSWORD));
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(st));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_GETPASSWORDCHAR: return (style & ES_PASSWORD) ? State<EditExtra>(hwnd)->passwordChar : 0;
    case EM_SETMARGINS: {
      auto s = State<EditExtra>(hwnd);
      // Changes just the sides named in wParam: with EC_LEFTMARGIN alone, the right half of lParam
      // is ignored.
      if (wParam & EC_LEFTMARGIN) s->leftMargin = LOWORD(lParam);
      if (wParam & EC_RIGHTMARGIN) s->rightMargin = HIWORD(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_GETMARGINS: {
      auto s = State<EditExtra>(hwnd);
      return MAKELONG(s->leftMargin, s->rightMargin);
    }
    case EM_LINESCROLL: return (style & ES_MULTILINE) ? TRUE : FALSE;
    case WM_COPY:
    case WM_CUT: {
      // A password never leaves its box.
      if (style & ES_PASSWORD) return 0;
      auto [a, b] = Selection(hwnd);
      if (a == b) return 0;
      std::u16string text = TextOf(hwnd);
      // substr throws when its start lies past the end, so the positions are brought into the text
      // first.
      a = std::clamp(a, 0, static_cast<int>(text.size()));
      b = std::clamp(b, 0, static_cast<int>(text.size()));
      PutClipboardText(hwnd, text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
      // Cutting from a read-only edit still copies but removes nothing. The TRUE lets the removal
      // be undone.
      if (msg == WM_CUT && !(style & ES_READONLY)) g_edit(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u""));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_PASTE: {
      if (style & ES_READONLY) return 0;
      std::u16string text = ClipboardText();
      if (!(style & ES_MULTILINE)) {
        // One line: the text up to the first line break, as a single-line edit takes it.
        size_t cut = text.find_first_of(u"\r\n");
        if (cut != std::u16string::npos) text.resize(cut);
      }
      if (style & ES_NUMBER) {
        // One character that is not a digit rejects the whole paste, so "12a" inserts nothing. In
        // a single-line edit the cut at the line break comes first, so "12" followed by a line of
        // letters still pastes 12.
        if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c < u'0' || c > u'9'; })) return 0;
      }
      g_edit(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_CLEAR:
      if (!(style & ES_READONLY)) g_edit(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u""));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      int at = CharAt(hwnd, GET_X_LPARAM(lParam));
      LRESULT r = g_edit(hwnd, msg, wParam, lParam);
      // Sent after the window layer has handled the click, so the position worked out above
      // replaces whatever selection that left. Equal ends mean a caret with nothing selected.
      g_edit(hwnd, EM_SETSEL, static_cast<WPARAM>(at), at);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_LBUTTONDBLCLK:
      // From 0 to -1 selects the whole text. The window layer does not see the double click.
      g_edit(hwnd, EM_SETSEL, 0, -1);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETTEXT:
    case WM_CHAR:
    case WM_KEYDOWN:
    case EM_REPLACESEL:
    case EM_SETSEL:
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case EM_SETREADONLY: {
      // Each of these can change the text, selection, focus or colours, all of which PaintEdit
      // reads afresh, so the whole edit is repainted once the change is made.
      LRESULT r = g_edit(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    default: return g_edit(hwnd, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- dialogs

LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) {
    // The dialog face colour, as the system erases dialogs.
    RECT r = ClientRect(hwnd);
    // For WM_ERASEBKGND wParam is the dc to draw in. Returning 1 reports the background as done,
    // and the window layer is not asked.
    FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
    return 1;
  }
  return g_dialog(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterButtonClasses() {
  g_button = TakeOverClass(u"Button", &ButtonProc);
  g_static = TakeOverClass(u"Static", &StaticProc);
  g_edit = TakeOverClass(u"Edit", &EditProc);
  // #32770 is the system's class name for dialog boxes.
  g_dialog = TakeOverClass(u"#32770", &DialogProc);
}

}  // namespace velmar::ctl
