#pragma once
// Painting windows: device contexts on the surface of each top-level window,
// the framework's paint and client DCs, window regions, icons and cursors,
// and one call that renders a top-level window with its children to PNG.
#include <functional>
#include <string>

#include "platform/gdi/afxgdi.h"
#include "platform/window/mfc.h"

// ---------------------------------------------------------------- framework DCs

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};
  HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;
  HWND m_hWnd = nullptr;
};

class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;
  HWND m_hWnd = nullptr;
};

// ---------------------------------------------------------------- window regions

// The window takes the region (and deletes it later); null removes the shape.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies the window's region into `out`; ERROR when it has none.
int GetWindowRgn(HWND hwnd, HRGN out);

// ---------------------------------------------------------------- icons and cursors

#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003

// Icons are pictures with transparency. A resource number maps to a file
// through velmar::RegisterIconResource; IDI_APPLICATION is a plain stock icon.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
#define LoadIcon LoadIconW
// An icon from a picture file (any format the image loader reads).
HICON LoadIconFromFile(const std::string& path);
BOOL DestroyIcon(HICON icon);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
#define LoadCursor LoadCursorW
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// ---------------------------------------------------------------- mouse tracking

#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
using LPTRACKMOUSEEVENT = TRACKMOUSEEVENT*;
// Hover arrives as WM_MOUSEHOVER after the hover time; WM_MOUSELEAVE when the
// pointer (velmar::MovePointer) moves to another window.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);
// The pointer position in screen coordinates (as velmar::MovePointer left it).
BOOL GetCursorPos(POINT* out);
BOOL SetCursorPos(int x, int y);

namespace velmar {

void RegisterIconResource(UINT id, const std::string& file);

// Moves the pointer as the user would: WM_MOUSEMOVE to the window under it
// (client coordinates), and WM_MOUSELEAVE to a tracked window it left.
void MovePointer(POINT screen);
// For a screen, which sends the mouse messages itself: the pointer is at
// `screen` over `over` (hover and leave tracking follow).
void PointerOver(POINT screen, HWND over);

// Paints a top-level window and every visible child, in z-order, and keeps
// the picture; a window region leaves the outside transparent.
// Returns a new 32-bit bitmap (the caller deletes it), null for a bad window.
HBITMAP RenderWindow(HWND top);
bool RenderWindowToPng(HWND top, const std::string& path);

// For a screen: told on the drawing thread when a DC on a top-level
// window's surface is released, with the area it could draw (surface
// coordinates).
using SurfaceDrawnHook = void (*)(HWND top, const RECT& area);
void SetSurfaceDrawnHook(SurfaceDrawnHook hook);
// Runs `fn` with the surface of a top-level window, which stays in place
// meanwhile; false when nothing was drawn on the window yet.
bool WithWindowSurface(HWND top, const std::function<void(HBITMAP)>& fn);

}  // namespace velmar
