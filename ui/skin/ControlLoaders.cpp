/*
 * Applies the keys of one skin entry to a control, with the class name deciding which keys count
 * beyond the common placement. LoadControl makes one SkinReader for the section and key and hands
 * it to the matching loader; the loaders for window controls place the control first and then set
 * its fonts, pictures or colours. The loaders cast the pointer by that name alone, so the name
 * must match the object's real type. An image list arrives through the same pointer without being
 * a window, so it is dealt with before any window call.
 */
#include "ui/skin/ControlLoaders.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "platform/controls/afxctl.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/image.h"
#include "platform/gdi/imagelist.h"
#include "platform/window/mfc.h"
#include "ui/skin/LinkStatic.h"
#include "ui/skin/SkinFonts.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/SortListCtrl.h"

namespace skin {

namespace {

// The transparent colour where the skin has no ".TRANS_COLOR".
constexpr COLORREF kMagenta = RGB(255, 0, 255);

std::u16string Wide(const std::string& path) { return velmar::Utf8ToUtf16(path); }

// --------------------------------------------------------------- placement

void ApplyVisible(CWnd* control, int visible) {
  // Any other value, such as the -1 passed for a missing key, leaves the visibility alone.
  if (visible == 1) control->ShowWindow(SW_SHOW);
  else if (visible == 0) control->ShowWindow(SW_HIDE);
}

// ------------------------------------------------------------------ fonts

// The font keys under `prefix` (".FONT", ".FONT0", ...) applied to a font
// description: nonzero sizes and weight replace, 1 and 0 set and clear the
// flags, a face name replaces.
void ApplyFontKeys(const SkinReader& skin, std::u16string_view prefix, LOGFONTW& font) {
  // Joins prefix and name: ".FONT0" and ".HEIGHT" give ".FONT0.HEIGHT".
  auto key = [&](const char16_t* name) { return std::u16string(prefix) + name; };
  if (int v = skin.Int(key(u".HEIGHT").c_str(), 0)) font.lfHeight = v;
  if (int v = skin.Int(key(u".WIDTH").c_str(), 0)) font.lfWidth = v;
  if (int v = skin.Int(key(u".WEIGHT").c_str(), 0)) font.lfWeight = v;
  auto flag = [&](const char16_t* name, BYTE& field) {
    // The default of -1 tells a missing key, which keeps the flag, from a 0, which clears it.
    int v = skin.Int(key(name).c_str(), -1);
    if (v == 1) field = 1;
    else if (v == 0) field = 0;
  };
  flag(u".ITALIC", font.lfItalic);
  flag(u".UNDERLINE", font.lfUnderline);
  flag(u".STRIKEOUT", font.lfStrikeOut);
  CString face = skin.Text(key(u".NAME").c_str());
  if (!face.IsEmpty()) {
    // lfFaceName has room for 32 units, so at most 31 are copied and the terminator follows them.
    size_t n = velmar::Utf16CutPoint(face.str(), 31);
    std::copy_n(face.GetString(), n, font.lfFaceName);
    font.lfFaceName[n] = 0;
  }
}

// The description of a window's current font; all zero without one.
LOGFONTW FontOf(HWND window) {
  // A window that was never given a font answers WM_GETFONT with null, and the description then
  // stays zero.
  LOGFONTW font{};
  if (!window) return font;
  if (auto current = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)))
    if (GetObjectW(current, sizeof font, &font) != sizeof font) font = LOGFONTW{};
  return font;
}

// The font step: the control's font with the skin's ".FONT." keys applied,
// made anew and set on the control (and on `alsoOn`, the list's header).
void FontStep(CWnd* control, const SkinReader& skin, HWND alsoOn = nullptr) {
  LOGFONTW font = FontOf(control->GetSafeHwnd());
  ApplyFontKeys(skin, u".FONT", font);
  // Size, angles, weight, flags and face come from the description; character set, precision and
  // quality do not, so those of the control's earlier font are not carried over.
  HFONT made = CreateFontW(font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight,
                           font.lfItalic, font.lfUnderline, font.lfStrikeOut, DEFAULT_CHARSET, 0, 0, 0, 0x20,
                           font.lfFaceName);
  // The new font goes to GiveFont together with both windows; nothing here deletes it. The second
  // handle is null for a control without a header.
  GiveFont(made, {control->GetSafeHwnd(), alsoOn});
}

// ---------------------------------------------------------- picture button

// "%d,%d,%d,%d" as the C library scans it: each number may follow blanks,
// each comma must follow its number at once, and the scan stops at the
// first part that does not fit, leaving the rest as it was.
void ScanColor(const CString& text, int (&parts)[4]) {
  // Parts that are not reached keep the caller's values: "255,128 ,0" sets the first two and
  // stops, because a blank and not a comma follows 128.
  const std::u16string& s = text.str();
  size_t i = 0;
  for (int n = 0; n < 4; ++n) {
    if (n > 0) {
      if (i >= s.size() || s[i] != u',') return;
      ++i;
    }
    while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    if (i >= s.size() || s[i] < u'0' || s[i] > u'9') return;
    // Wider than int, so that the next digit can be added before the value is capped: 99999999999
    // ends as INT_MAX instead of overflowing.
    long long value = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') value = std::min<long long>(value * 10 + (s[i++] - u'0'), INT_MAX);
    parts[n] = static_cast<int>(negative ? -value : value);
  }
}

void LoadPictureButton(CWnd* control, const SkinReader& skin) {
  PlaceControl(control, skin);
  // Taken after the skin's keys have moved the button and before SetImage, so that the restore
  // below returns to the skin's rectangle.
  RECT placed = PlaceInParent(control);
  control->SetWindowText(u"");
  auto* button = static_cast<CButtonST*>(control);
  button->SetImage(Wide(skin.ImagePath(skin.Text(u".IMAGE"))).c_str(), 0);
  // A picture that cannot be read has no frames: the button keeps the place
  // the skin gave it instead of shrinking to nothing.
  if (button->GetFrameWidth() <= 0 || button->GetFrameHeight() <= 0) control->MoveWindow(&placed, TRUE);

  CString face = skin.Text(u".FONT.NAME");
  if (!face.IsEmpty()) button->SetFontName(face);
  if (int size = skin.Int(u".FONT.SIZE", 0); size > 0) button->SetFontSize(size);
  // Here the colour is text of up to four numbers; the labels and lists below read ".FONT.COLOR"
  // as a single integer.
  CString color = skin.Text(u".FONT.COLOR");
  if (!color.IsEmpty()) {
    // These values stand in for parts the text does not give: "10,20" ends as 10, 20, 0, 255.
    int parts[4] = {0, 0, 0, 255};
    ScanColor(color, parts);
    button->SetTextColor(parts[0], parts[1], parts[2], parts[3]);
  }
}

// ------------------------------------------------------------- the others

void LoadTransparentImage(CWnd* control, const SkinReader& skin) {
  PlaceControl(control, skin);
  std::string path = skin.ImagePath(skin.Text(u".IMAGE"));
  ApplyVisible(control, skin.Int(u".VISIABLE", -1));
  COLORREF transparent = static_cast<COLORREF>(skin.Int(u".TRANS_COLOR", static_cast<int>(kMagenta)));
  static_cast<CTransparentImage*>(control)->LoadImage(CString(Wide(path)), transparent);
}

// Cuts a vertical strip of pictures into frames of ".W" by ".H", the topmost first, and fills the
// list with them.
void LoadImageList(CImageList* list, const SkinReader& skin) {
  CImage strip;
  if (FAILED(strip.Load(Wide(skin.ImagePath(skin.Text(u".IMAGE"))).c_str()))) return;
  int width = skin.Int(u".W", 0), height = skin.Int(u".H", 0);
  int bpp = skin.Int(u".BPP", 32);
  COLORREF mask = static_cast<COLORREF>(skin.Int(u".TRANS_COLOR", static_cast<int>(kMagenta)));
  // No frame size, no frames: the list stays as it was.
  if (width <= 0 || height <= 0) return;
  // The old frames are dropped only now, after the strip was read and the frame size checked, so
  // an unusable skin entry leaves the list intact.
  if (list->GetSafeHandle()) list->DeleteImageList();
  if (!list->Create(width, height, ILC_COLOR32 | ILC_MASK, 0, 20)) return;
  // Frames with alpha keep it when the strip has it.
  DWORD flags = bpp == 32 && strip.GetBPP() == 32 ? CImage::createAlphaChannel : 0;
  // Only whole frames count: a strip 100 pixels high with frames of 16 gives 6, and the last 4
  // rows are not used. The check above keeps the divisor from being zero.
  const int count = strip.GetHeight() / height;
  for (int i = 0; i < count; ++i) {
    CImage frame;
    if (!frame.Create(width, height, bpp, flags)) return;
    strip.BitBlt(frame.GetDC(), 0, 0, width, height, 0, i * height, SRCCOPY);
    // The bitmap has to be out of its drawing context before the image list reads it.
    frame.ReleaseDC();
    // The image list copies the pixels, so the frame may go at the end of each round; pixels of
    // the mask colour become transparent.
    ImageList_AddMasked(list->GetSafeHandle(), frame, mask);
  }
}

void LoadColorStatic(CWnd* control, const SkinReader& skin) {
  PlaceControl(control, skin);
  FontStep(control, skin);
  auto* label = static_cast<CColorStatic*>(control);
  label->SetTextColor(static_cast<COLORREF>(skin.Int(u".FONT.COLOR", 0)));
  // The format is 0 for left, 1 for centre and 2 for right. A missing key takes it from the
  // control's style, while a word other than the three keeps the present one.
  CString align = skin.Text(u".FONT.ALIGN");
  if (align == u"Left") label->m_nFormat = 0;
  else if (align == u"Center") label->m_nFormat = 1;
  else if (align == u"Right") label->m_nFormat = 2;
  else if (align.IsEmpty()) {
    DWORD style = control->GetStyle();
    // SS_LEFT is 0 and cannot be tested as a bit, so left is what remains when neither of the
    // others is set.
    label->m_nFormat = (style & SS_CENTER) ? 1 : (style & SS_RIGHT) ? 2 : 0;
  }
  // The format is assigned straight to the member, so the repaint has to be asked for here.
  label->Invalidate(TRUE);
}

void LoadSortList(CWnd* control, const SkinReader& skin) {
  PlaceControl(control, skin);
  auto* list = static_cast<CSortListCtrl*>(control);
  CHeaderCtrl* header = list->GetHeaderCtrl();
  // The header is a window of its own and needs the font set on it as well.
  FontStep(control, skin, header ? header->GetSafeHwnd() : nullptr);
  list->m_clrText = static_cast<COLORREF>(skin.Int(u".FONT.COLOR", 0));
  list->Invalidate(TRUE);
}

void LoadLinkStatic(CWnd* control, const SkinReader& skin) {
  PlaceControl(control, skin);
  CWnd* parent = control->GetParent();
  // The three states start from the parent's font, not the label's own, so a key the skin leaves
  // out falls back to how the surrounding window looks.
  const LOGFONTW base = FontOf(parent ? parent->GetSafeHwnd() : nullptr);
  LOGFONTW fonts[3] = {base, base, base};
  for (int n = 0; n < 3; ++n) {
    // ".FONT0" is the normal state, ".FONT1" the hovered one and ".FONT2" the clicked one, in the
    // order SetStateStyles is given them.
    std::u16string prefix = u".FONT" + velmar::Utf8ToUtf16(std::to_string(n));
    ApplyFontKeys(skin, prefix, fonts[n]);
  }
  auto color = [&](const char16_t* suffix) {
    // -1 stands for a missing key and becomes 0, black.
    int v = skin.Int(suffix, -1);
    return static_cast<COLORREF>(v == -1 ? 0 : v);
  };
  static_cast<CLinkStatic*>(control)->SetStateStyles(color(u".NORMALCOLOR"), fonts[0], color(u".HOVERCOLOR"),
                                                     fonts[1], color(u".CLICKCOLOR"), fonts[2]);
}

// A null name matches nothing, so LoadControl gives such a control the common placement only.
bool Is(LPCWSTR name, std::u16string_view expected) { return name && std::u16string_view(name) == expected; }

}  // namespace

RECT PlaceInParent(CWnd* window) {
  CRect place;
  window->GetWindowRect(&place);
  // GetParent returns the owner for a popup, whose position is in screen coordinates; only a
  // child's rectangle may be converted.
  if (CWnd* parent = window->GetParent(); parent && (window->GetStyle() & WS_CHILD)) parent->ScreenToClient(&place);
  return place;
}

POINT CentreOnWorkArea(int width, int height) {
  // The whole screen is set beforehand, so there is still a rectangle to centre on if the work
  // area cannot be read.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // In a work area of 1920 by 1040 at the origin, a window of 800 by 600 goes to 560, 220. One
  // wider than the area starts left of it by half the excess.
  return POINT{work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2};
}

void PlaceControl(CWnd* control, const SkinReader& skin) {
  if (skin.Has(u".X") || skin.Has(u".Y") || skin.Has(u".W") || skin.Has(u".H")) {
    // Parent client coordinates are what MoveWindow expects for a child, so these values can fill
    // in for missing keys directly.
    RECT now = PlaceInParent(control);
    control->MoveWindow(skin.Int(u".X", now.left), skin.Int(u".Y", now.top), skin.Int(u".W", now.right - now.left),
                        skin.Int(u".H", now.bottom - now.top), TRUE);
  }
  ApplyVisible(control, skin.Int(u".VISIABLE", -1));
  // Only 0 acts: a 1 does not enable a control that is already disabled.
  if (skin.Int(u".ENABLE", -1) == 0) control->EnableWindow(FALSE);
}

void LoadControl(CWnd* control, LPCWSTR className, LPCWSTR section, LPCWSTR key) {
  if (!control) return;
  SkinReader skin(section, key);
  if (Is(className, u"CImageList")) {
    // Not a window: the caller hands its image list in the window's place.
    LoadImageList(reinterpret_cast<CImageList*>(control), skin);
    return;
  }
  // What follows moves or changes a real window, so an object with no window attached is passed
  // over.
  if (!control->GetSafeHwnd()) return;
  if (Is(className, u"CDialog")) LoadDialog(control, skin);
  else if (Is(className, u"CButtonST")) LoadPictureButton(control, skin);
  else if (Is(className, u"CTransparentImage")) LoadTransparentImage(control, skin);
  else if (Is(className, u"CColorStatic")) LoadColorStatic(control, skin);
  else if (Is(className, u"CSortListCtrl")) LoadSortList(control, skin);
  else if (Is(className, u"CLinkStatic")) LoadLinkStatic(control, skin);
  else if (Is(className, u"CButtonFT") || Is(className, u"CStaticFT") || Is(className, u"CtrlFont") ||
           Is(className, u"CTransparentBT")) {
    // These classes take the font keys on top of the placement and have no colour or picture of
    // their own here.
    PlaceControl(control, skin);
    FontStep(control, skin);
  } else {
    PlaceControl(control, skin);
  }
}

}  // namespace skin
