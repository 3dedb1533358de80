// Device contexts on window surfaces, the framework DCs, window regions,
// icons, cursors, the pointer, and rendering a window to PNG.
#include "platform/controls/paint.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/controls/menu.h"
#include "platform/core/utf.h"
#include "platform/gdi/surface.h"
#include "platform/window/screen.h"

namespace {

// ---------------------------------------------------------------- surfaces

struct Surface {
  HBITMAP bitmap = nullptr;
  // The window size the bitmap was made for; a mismatch makes SurfaceOf build a new one.
  SIZE size{0, 0};
};

// Guards the surfaces, the window regions, the table of open DCs and the drawn hook. It is not
// recursive, so callbacks that may come back here run after it is released.
std::mutex& SurfaceMutex() {
  static std::mutex m;
  return m;
}
std::map<DWORD, Surface>& Surfaces() {
  static auto* m = new std::map<DWORD, Surface>();
  return *m;
}
// The map owns its regions: they are deleted when replaced or when their window is destroyed.
std::map<DWORD, HRGN>& Regions() {
  static auto* m = new std::map<DWORD, HRGN>();
  return *m;
}

HWND TopOf(HWND hwnd) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  return top ? top : hwnd;
}

// The surface of a top-level window, made (or remade) at the window's size.
HBITMAP SurfaceOf(HWND top, bool fresh) {
  RECT r{};
  if (!GetWindowRect(top, &r)) return nullptr;
  // At least 1 x 1, so a window collapsed to nothing still gets a bitmap.
  SIZE size{std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top)};
  std::lock_guard<std::mutex> g(SurfaceMutex());
  Surface& s = Surfaces()[velmar::HwndValue(top)];
  // Remaking discards the old picture, so after a resize the surface holds only the face colour
  // until the windows paint again.
  if (!s.bitmap || fresh || s.size.cx != size.cx || s.size.cy != size.cy) {
    if (s.bitmap) DeleteObject(s.bitmap);
    s.bitmap = velmar::gdi::CreateSurfaceBitmap(size.cx, size.cy);
    s.size = size;
    // Until something paints, a window shows the face colour.
    HDC dc = velmar::gdi::CreateSurfaceDC(s.bitmap, POINT{0, 0}, nullptr);
    RECT all{0, 0, size.cx, size.cy};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    DeleteDC(dc);
  }
  return s.bitmap;
}

// Where a window's client area lies on its top-level surface, and the part
// of it that its ancestors leave visible.
bool Placement(HWND hwnd, HWND top, POINT& origin, RECT& visible) {
  RECT wr{};
  if (!GetWindowRect(hwnd, &wr)) return false;
  RECT tr{};
  GetWindowRect(top, &tr);
  // Surface coordinates are screen coordinates less the top-level window's corner: a child at
  // (110, 70) in a window at (100, 50) has origin (10, 20).
  origin = POINT{wr.left - tr.left, wr.top - tr.top};
  visible = RECT{origin.x, origin.y, origin.x + (wr.right - wr.left), origin.y + (wr.bottom - wr.top)};
  // Up the chain of parents only: an owned popup's GetParent is its owner,
  // which must not clip it.
  for (HWND p = GetAncestor(hwnd, GA_PARENT); p && p != top && p != GetDesktopWindow(); p = GetAncestor(p, GA_PARENT)) {
    RECT pr{};
    GetWindowRect(p, &pr);
    visible.left = std::max<LONG>(visible.left, pr.left - tr.left);
    visible.top = std::max<LONG>(visible.top, pr.top - tr.top);
    visible.right = std::min<LONG>(visible.right, pr.right - tr.left);
    visible.bottom = std::min<LONG>(visible.bottom, pr.bottom - tr.top);
  }
  // A hidden child, or a child of a hidden parent, is clipped out whole: a
  // control that draws itself at once (a hover redraw, say) right after it
  // was hidden must not leave its picture on the surface.
  for (HWND h = hwnd; h && h != top; h = GetAncestor(h, GA_PARENT)) {
    if (!(GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE)) {
      // An empty area still counts as success: the caller gets a working DC whose drawing is all
      // clipped away.
      visible = RECT{origin.x, origin.y, origin.x, origin.y};
      return true;
    }
  }
  visible.left = std::max<LONG>(visible.left, 0);
  visible.top = std::max<LONG>(visible.top, 0);
  visible.right = std::min<LONG>(visible.right, tr.right - tr.left);
  visible.bottom = std::min<LONG>(visible.bottom, tr.bottom - tr.top);
  // Areas that do not overlap leave right below left or bottom below top; they are folded to an
  // empty rectangle here.
  if (visible.right < visible.left) visible.right = visible.left;
  if (visible.bottom < visible.top) visible.bottom = visible.top;
  return true;
}

// Where each open window DC draws, so the screen learns what changed when
// it is released.
struct DrawnArea {
  HWND top;
  RECT area;
};
std::map<HDC, DrawnArea>& OpenDcs() {
  static auto* m = new std::map<HDC, DrawnArea>();
  return *m;
}
velmar::SurfaceDrawnHook& DrawnHook() {
  static velmar::SurfaceDrawnHook hook = nullptr;
  return hook;
}

// `clip` (client coordinates) narrows the DC to a paint's update area.
HDC DcForWindowClipped(HWND hwnd, const RECT* clip) {
  if (!IsWindow(hwnd)) return nullptr;
  HWND top = TopOf(hwnd);
  // Not fresh: what other windows of the same top-level window have drawn stays on the shared
  // surface.
  HBITMAP surface = SurfaceOf(top, false);
  POINT origin{};
  RECT visible{};
  if (!surface || !Placement(hwnd, top, origin, visible)) return nullptr;
  if (clip) {
    // The clip is shifted by the origin and intersected. With origin (10, 20), visible (10, 20,
    // 110, 70) and clip (5, 5, 50, 30), the result is (15, 25, 60, 50). The outer max on right and
    // bottom turns a clip outside the visible part into an empty area.
    visible.left = std::max<LONG>(visible.left, origin.x + clip->left);
    visible.top = std::max<LONG>(visible.top, origin.y + clip->top);
    visible.right = std::max<LONG>(visible.left, std::min<LONG>(visible.right, origin.x + clip->right));
    visible.bottom = std::max<LONG>(visible.top, std::min<LONG>(visible.bottom, origin.y + clip->bottom));
  }
  HDC dc = velmar::gdi::CreateSurfaceDC(surface, origin, &visible);
  if (dc) {
    std::lock_guard<std::mutex> g(SurfaceMutex());
    OpenDcs()[dc] = DrawnArea{top, visible};
  }
  // A window's DC starts with the window's font, as the controls expect of it.
  if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)); font && GetObjectType(font) == OBJ_FONT)
    SelectObject(dc, font);
  else
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  return dc;
}

HDC DcForWindow(HWND hwnd) { return DcForWindowClipped(hwnd, nullptr); }
HDC PaintDcForWindow(HWND hwnd, const RECT& update) { return DcForWindowClipped(hwnd, &update); }

// Takes the DC's entry out of the table, deletes the DC, then reports the area. A DC that is not
// in the table is deleted without a report, and an empty area is not reported either.
int ReleaseWindowDc(HWND, HDC dc) {
  std::optional<DrawnArea> drawn;
  velmar::SurfaceDrawnHook hook;
  {
    std::lock_guard<std::mutex> g(SurfaceMutex());
    auto it = OpenDcs().find(dc);
    if (it != OpenDcs().end()) {
      drawn = it->second;
      OpenDcs().erase(it);
    }
    // Copied so the hook can run without the lock; it may then call WithWindowSurface, which takes
    // the same mutex.
    hook = DrawnHook();
  }
  int ok = DeleteDC(dc) ? 1 : 0;
  if (drawn && hook && drawn->area.right > drawn->area.left && drawn->area.bottom > drawn->area.top)
    hook(drawn->top, drawn->area);
  return ok;
}

// Drops what is kept per window when the window goes, so a later window with the same handle value
// does not inherit an old picture or shape.
class SurfaceKeeper : public velmar::WindowObserver {
 public:
  void OnDestroyed(HWND hwnd) override {
    std::lock_guard<std::mutex> g(SurfaceMutex());
    DWORD key = velmar::HwndValue(hwnd);
    auto it = Surfaces().find(key);
    if (it != Surfaces().end()) {
      DeleteObject(it->second.bitmap);
      Surfaces().erase(it);
    }
    auto r = Regions().find(key);
    if (r != Regions().end()) {
      DeleteObject(r->second);
      Regions().erase(r);
    }
  }
};

// ---------------------------------------------------------------- icons, cursors, pointer

std::mutex& ResourceMutex() {
  static std::mutex m;
  return m;
}
std::map<UINT, std::string>& IconFiles() {
  static auto* m = new std::map<UINT, std::string>();
  return *m;
}

// Made once and shared by all callers, which is why DestroyIcon declines to delete it.
HICON StockIcon() {
  // A plain 32 x 32 picture: a framed square in the highlight colour.
  static HICON icon = [] {
    std::vector<uint32_t> px(32 * 32);
    COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
    // A COLORREF keeps red in its low byte, the pixels keep blue there. RGB(0, 120, 215) is
    // 0x00D77800 as a COLORREF and 0xFF0078D7 as a pixel.
    uint32_t fill = 0xff000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Along a row through the middle, x = 0 is clear, x = 1 black, x = 2 to 29 filled, x = 30
        // black and x = 31 clear.
        bool edge = x < 2 || y < 2 || x > 29 || y > 29;
        bool inside = x > 0 && y > 0 && x < 31 && y < 31;
        px[static_cast<size_t>(y * 32 + x)] = !inside ? 0u : edge ? 0xff000000u : fill;
      }
    return static_cast<HICON>(CreateBitmap(32, 32, 1, 32, px.data()));
  }();
  return icon;
}

HCURSOR g_cursor = nullptr;

// One leave request and one hover request are kept at a time; a request from another window
// replaces the earlier one. PointerMutex guards this and `g_cursor`.
struct Pointer {
  POINT at{0, 0};
  HWND over = nullptr;
  HWND trackLeave = nullptr;
  HWND trackHover = nullptr;
};
std::mutex& PointerMutex() {
  static std::mutex m;
  return m;
}
Pointer& ThePointer() {
  static Pointer p;
  return p;
}

// One fixed id, so asking again for the same window restarts its running timer instead of adding a
// second.
constexpr UINT_PTR kHoverTimer = 0x56454C4D;

void HoverTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  // Timers repeat until killed, while a hover request is answered once.
  KillTimer(hwnd, id);
  POINT at;
  {
    std::lock_guard<std::mutex> g(PointerMutex());
    Pointer& p = ThePointer();
    // The request may have been cancelled, or the pointer may have left, since the timer was set;
    // then nothing is sent.
    if (p.trackHover != hwnd || p.over != hwnd) return;
    p.trackHover = nullptr;
    at = p.at;
  }
  ScreenToClient(hwnd, &at);
  // Sent with the lock released, because a handler may call TrackMouseEvent to ask for the next
  // hover.
  SendMessageW(hwnd, WM_MOUSEHOVER, 0, MAKELPARAM(at.x, at.y));
}

CDC* DcObjectOf(HDC dc) { return CDC::FromHandle(dc); }
HDC HandleOfDc(CDC* dc) { return dc ? dc->m_hDC : nullptr; }
CMenu* MenuObjectOf(HMENU m) { return CMenu::FromHandle(m); }
HICON IconFromResource(UINT id) { return LoadIconW(nullptr, MAKEINTRESOURCEW(id)); }

// Installed when the library loads: windows get their DCs, menus and icons from here.
struct Install {
  // Runs during static initialization. The tables and mutexes above are function-local statics,
  // created on first use, so they are ready however early a hook is called.
  Install() {
    velmar::SetDcProvider(velmar::DcProvider{&DcForWindow, &ReleaseWindowDc, &PaintDcForWindow});
    static SurfaceKeeper keeper;
    velmar::AddWindowObserver(&keeper);
    auto& h = velmar::Hooks();
    h.dcFromHandle = &DcObjectOf;
    h.handleOfDc = &HandleOfDc;
    h.menuFromHandle = &MenuObjectOf;
    h.systemMenu = &GetSystemMenu;
    h.loadIcon = &IconFromResource;
  }
} g_install;

// ---------------------------------------------------------------- rendering

std::vector<HWND> ChildrenBackToFront(HWND parent) {
  std::vector<HWND> front;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) front.push_back(c);
  return std::vector<HWND>(front.rbegin(), front.rend());
}

void PaintNow(HWND hwnd) {
  // Marks the whole client area first, so the update area of the paint that follows is not limited
  // to an earlier, smaller one.
  InvalidateRect(hwnd, nullptr, TRUE);
  SendMessageW(hwnd, WM_PAINT, 0, 0);
}

// Parents paint before their children, which draw over them. A child without WS_VISIBLE is skipped
// together with everything below it; the window passed in is not tested.
void PaintTree(HWND hwnd) {
  PaintNow(hwnd);
  for (HWND c : ChildrenBackToFront(hwnd))
    if (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) PaintTree(c);
}

}  // namespace

// ---------------------------------------------------------------- framework DCs

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr) {
  Attach(BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  // EndPaint gives the DC back, so the handle is detached afterwards to keep the CDC base from
  // deleting it again.
  EndPaint(m_hWnd, &m_ps);
  Detach();
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
  ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

// Detach empties the object and yields the handle in one step, so the base destructor finds no DC
// left to delete.
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

// ---------------------------------------------------------------- regions

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  if (!IsWindow(hwnd)) return 0;
  {
    std::lock_guard<std::mutex> g(SurfaceMutex());
    DWORD key = velmar::HwndValue(hwnd);
    auto it = Regions().find(key);
    if (it != Regions().end()) {
      // The window owns the region it was given. Setting the same handle again must not delete it,
      // since it goes straight back into the map; a null region only removes the old one.
      if (it->second != region) DeleteObject(it->second);
      Regions().erase(it);
    }
    if (region) Regions()[key] = region;
  }
  // The lock is released by now, so code reached from these calls can open window DCs.
  velmar::NotifyFrameChanged(hwnd);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN out) {
  std::lock_guard<std::mutex> g(SurfaceMutex());
  auto it = Regions().find(velmar::HwndValue(hwnd));
  if (it == Regions().end() || !out) return ERROR;
  // The caller gets a copy in its own region; the stored one stays with the window.
  return CombineRgn(out, it->second, nullptr, RGN_COPY);
}

// ---------------------------------------------------------------- icons and cursors

void velmar::RegisterIconResource(UINT id, const std::string& file) {
  std::lock_guard<std::mutex> g(ResourceMutex());
  IconFiles()[id] = file;
}

HICON LoadIconW(HINSTANCE, LPCWSTR name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    std::string file;
    {
      std::lock_guard<std::mutex> g(ResourceMutex());
      auto it = IconFiles().find(id);
      if (it != IconFiles().end()) file = it->second;
    }
    // The path was copied under the lock, so the file is read without holding up other lookups.
    if (!file.empty()) return LoadIconFromFile(file);
    // A registered file takes precedence, even for 32512. Other unregistered numbers give null, as
    // do icons asked for by string name.
    return id == 32512 ? StockIcon() : nullptr;
  }
  return nullptr;
}

HICON LoadIconFromFile(const std::string& path) {
  std::u16string w = velmar::Utf8ToUtf16(path);
  // Icons here are bitmap handles. DrawIconEx checks for OBJ_BITMAP and DestroyIcon uses
  // DeleteObject because of this.
  return static_cast<HICON>(LoadImageW(nullptr, w.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

BOOL DestroyIcon(HICON icon) {
  // Null fails; the stock icon reports success but stays alive for its other users.
  if (!icon || icon == StockIcon()) return icon != nullptr;
  return DeleteObject(icon);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
  BITMAP bm{};
  if (GetObjectType(icon) != OBJ_BITMAP || !GetObjectW(icon, sizeof bm, &bm)) return FALSE;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, icon);
  // A width or height of zero or less means the picture's own size, which is what DrawIcon passes.
  // The constant alpha of 255 leaves blending to the alpha of each pixel.
  BOOL ok = AlphaBlend(dc, x, y, cx > 0 ? cx : bm.bmWidth, cy > 0 ? cy : bm.bmHeight, mem, 0, 0, bm.bmWidth,
                       bm.bmHeight, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  // The bitmap must leave the memory DC before the DC is deleted, as the icon outlives it.
  SelectObject(mem, old);
  DeleteDC(mem);
  return ok;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
  // System cursors are their own numbers; there is no pointer picture here.
  return IS_INTRESOURCE(name) ? reinterpret_cast<HCURSOR>(const_cast<WCHAR*>(name)) : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    std::lock_guard<std::mutex> g(PointerMutex());
    old = g_cursor;
    g_cursor = cursor;
  }
  // The backend hears only of real changes, and outside the lock, so it may call GetCursor.
  if (old != cursor) {
    if (auto* backend = velmar::screen::Current()) backend->OnCursorChanged(cursor);
  }
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> g(PointerMutex());
  return g_cursor;
}

// ---------------------------------------------------------------- pointer

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (!track || !IsWindow(track->hwndTrack)) return FALSE;
  std::lock_guard<std::mutex> g(PointerMutex());
  Pointer& p = ThePointer();
  if (track->dwFlags & TME_CANCEL) {
    if (track->dwFlags & TME_LEAVE && p.trackLeave == track->hwndTrack) p.trackLeave = nullptr;
    // The timer is left running; when it fires, HoverTimer kills it and finds no matching request.
    if (track->dwFlags & TME_HOVER && p.trackHover == track->hwndTrack) p.trackHover = nullptr;
    return TRUE;
  }
  if (track->dwFlags & TME_LEAVE) p.trackLeave = track->hwndTrack;
  if (track->dwFlags & TME_HOVER) {
    p.trackHover = track->hwndTrack;
    // HOVER_DEFAULT becomes 400 ms, and a time of 0 is raised to 1.
    UINT ms = track->dwHoverTime == HOVER_DEFAULT ? 400 : std::max<DWORD>(track->dwHoverTime, 1);
    SetTimer(track->hwndTrack, kHoverTimer, ms, &HoverTimer);
  }
  return TRUE;
}

void velmar::PointerOver(POINT screen, HWND over) {
  HWND leave = nullptr;
  {
    std::lock_guard<std::mutex> g(PointerMutex());
    Pointer& p = ThePointer();
    p.at = screen;
    p.over = over;
    // A leave request is used up by the first move to another window, or to none. The message is
    // posted after the lock is released.
    if (p.trackLeave && p.trackLeave != over) {
      leave = p.trackLeave;
      p.trackLeave = nullptr;
    }
    if (p.trackHover && p.trackHover != over) p.trackHover = nullptr;
  }
  if (leave) PostMessageW(leave, WM_MOUSELEAVE, 0, 0);
}

void velmar::MovePointer(POINT screen) {
  HWND over = WindowFromPoint(screen);
  // Comes before the move is posted, so a leave message for the old window is queued ahead of the
  // new window's WM_MOUSEMOVE.
  PointerOver(screen, over);
  if (over) {
    POINT c = screen;
    ScreenToClient(over, &c);
    PostMessageW(over, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
  }
}

BOOL GetCursorPos(POINT* out) {
  if (!out) return FALSE;
  std::lock_guard<std::mutex> g(PointerMutex());
  *out = ThePointer().at;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Takes the same path as a real move, so windows get their leave and move messages here too.
  velmar::MovePointer(POINT{x, y});
  return TRUE;
}

// ---------------------------------------------------------------- rendering

HBITMAP velmar::RenderWindow(HWND top) {
  if (!IsWindow(top)) return nullptr;
  // A child handle renders its whole top-level window.
  top = TopOf(top);
  // Fresh, so the picture starts from the face colour and shows only what the windows paint now.
  HBITMAP surface = SurfaceOf(top, true);
  if (!surface) return nullptr;
  PaintTree(top);
  SIZE size = gdi::BitmapSize(surface);
  // A clear picture; outside a window region it stays clear.
  HBITMAP out = CreateBitmap(size.cx, size.cy, 1, 32, nullptr);
  HDC dst = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dst, out);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  // Without a region the DC keeps no clip and the whole rectangle is copied.
  if (GetWindowRgn(top, shape) != ERROR) SelectClipRgn(dst, shape);
  // SelectClipRgn works with a copy, so the region can go before the blit.
  DeleteObject(shape);
  HDC src = gdi::CreateSurfaceDC(surface, POINT{0, 0}, nullptr);
  BitBlt(dst, 0, 0, size.cx, size.cy, src, 0, 0, SRCCOPY);
  DeleteDC(src);
  // Deselects the result so it can be used elsewhere; the caller owns it and deletes it.
  SelectObject(dst, old);
  DeleteDC(dst);
  return out;
}

void velmar::SetSurfaceDrawnHook(SurfaceDrawnHook hook) {
  std::lock_guard<std::mutex> g(SurfaceMutex());
  DrawnHook() = hook;
}

// The mutex is held while `fn` runs, so the bitmap cannot be remade or deleted under it. For the
// same reason `fn` must not open or release window DCs. `top` is looked up as given, so a child
// handle finds nothing, and false also means no surface has been made yet.
bool velmar::WithWindowSurface(HWND top, const std::function<void(HBITMAP)>& fn) {
  std::lock_guard<std::mutex> g(SurfaceMutex());
  auto it = Surfaces().find(velmar::HwndValue(top));
  if (it == Surfaces().end() || !it->second.bitmap) return false;
  fn(it->second.bitmap);
  return true;
}

bool velmar::RenderWindowToPng(HWND top, const std::string& path) {
  HBITMAP b = RenderWindow(top);
  if (!b) return false;
  bool ok = gdi::SaveBitmapPng(b, path);
  DeleteObject(b);
  return ok;
}
