#pragma once
// The framework classes over the window layer: CWnd with message maps,
// CDialog (modal and modeless, data exchange), CFormView, CFrameWnd and
// CWinApp, with the small value types CPoint, CSize and CRect.
#include <cstddef>

#include "platform/core/cstring.h"
#include "platform/window/dialog_template.h"
#include "platform/window/window.h"

class CDC;
class CMenu;
class CWnd;
class CCmdTarget;
struct CCreateContext;
struct AFX_CMDHANDLERINFO;

// ---------------------------------------------------------------------------
// Value types

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int x, int y) : SIZE{x, y} {}
  CSize(SIZE s) : SIZE(s) {}
  bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
};

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
  CPoint(POINT p) : POINT(p) {}
  // From the packed coordinates of a mouse message's lParam.
  explicit CPoint(LPARAM packed) : POINT(velmar::PointFromLParam(packed)) {}
  void Offset(int dx, int dy) { x += dx, y += dy; }
  bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
  bool operator!=(const POINT& o) const { return !(*this == o); }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(POINT p) const { return CPoint(x - p.x, y - p.y); }
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  CRect(const RECT* r) : RECT(r ? *r : RECT{}) {}
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  CRect(POINT tl, POINT br) : RECT{tl.x, tl.y, br.x, br.y} {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  BOOL IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
  BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  void InflateRect(int dx, int dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void NormalizeRect();
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  void MoveToX(int x) { OffsetRect(x - left, 0); }
  void MoveToY(int y) { OffsetRect(0, y - top); }
  BOOL IntersectRect(const RECT* a, const RECT* b);
  BOOL UnionRect(const RECT* a, const RECT* b);
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  bool operator==(const RECT& o) const { return left == o.left && top == o.top && right == o.right && bottom == o.bottom; }
  bool operator!=(const RECT& o) const { return !(*this == o); }
};

// ---------------------------------------------------------------------------
// Run-time classes (dynamic creation by class)

class CObject;
struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;
  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CArchive;  // platform/core/archive.h
class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  // Saves or loads the object's state (ar.IsStoring()); nothing by default.
  virtual void Serialize(CArchive& ar) {}
  BOOL IsKindOf(const CRuntimeClass* c) const;
  static const CRuntimeClass classCObject;
};

#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)
#define DECLARE_DYNAMIC(theClass)               \
 public:                                        \
  static const CRuntimeClass class##theClass;   \
  const CRuntimeClass* GetRuntimeClass() const override;
#define DECLARE_DYNCREATE(theClass) \
  DECLARE_DYNAMIC(theClass)         \
  static CObject* CreateObject();
#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                                                  \
  const CRuntimeClass theClass::class##theClass = {#theClass, sizeof(theClass), nullptr, RUNTIME_CLASS(baseClass)}; \
  const CRuntimeClass* theClass::GetRuntimeClass() const { return &theClass::class##theClass; }
#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                   \
  CObject* theClass::CreateObject() { return new theClass; }                                       \
  const CRuntimeClass theClass::class##theClass = {#theClass, sizeof(theClass), &theClass::CreateObject, \
                                                   RUNTIME_CLASS(baseClass)};                      \
  const CRuntimeClass* theClass::GetRuntimeClass() const { return &theClass::class##theClass; }

// ---------------------------------------------------------------------------
// Message maps

// Reflected notifications (a control handles its own WM_COMMAND/WM_NOTIFY
// before its owner) are looked up under this offset.
#define WM_REFLECT_BASE 0xBC00
#define WM_VELMAR_REGISTERED 0xFFFFFFFFu

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;            // message; WM_VELMAR_REGISTERED: the number in *pRegistered
  UINT nCode;               // control notification code (WM_COMMAND, WM_NOTIFY)
  UINT nID;                 // first control id (0 for window messages)
  UINT nLastID;             // last control id of a range
  const UINT* pRegistered;  // a registered message number, read at dispatch
  // Calls the handler; false when it declined (the _EX forms).
  bool (*pfn)(CCmdTarget* target, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                     \
 protected:                                       \
  static const AFX_MSGMAP* GetThisMessageMap();   \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                   \
    typedef theClass ThisClass;                                                       \
    typedef baseClass TheBaseClass;                                                   \
    static_assert(sizeof(ThisClass*) > 0);                                            \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                  \
  {0, 0, 0, 0, nullptr, nullptr}};                                                         \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                      \
  }

// One entry whose handler body sees `self` (ThisClass*), `id`, `wParam`,
// `lParam` and `result`; the controls layer builds its own ON_ forms on it.
#define VELMAR_MSG_ENTRY(msg, code, first, last, registered, body)                                      \
  {static_cast<UINT>(msg), static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last), \
   registered,                                                                                        \
   [](CCmdTarget* target_, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result) -> bool {          \
     auto* self = static_cast<ThisClass*>(target_);                                                   \
     (void)self, (void)id, (void)wParam, (void)lParam, (void)result;                                  \
     body;                                                                                            \
     return true;                                                                                     \
   }},
#define VELMAR_WM_ENTRY(msg, body) VELMAR_MSG_ENTRY(msg, 0, 0, 0, nullptr, body)

// Commands and control notifications
#define ON_COMMAND(id, fn) VELMAR_MSG_ENTRY(WM_COMMAND, 0, id, id, nullptr, (self->*(fn))())
#define ON_COMMAND_RANGE(first, last, fn) VELMAR_MSG_ENTRY(WM_COMMAND, 0, first, last, nullptr, (self->*(fn))(id))
#define ON_CONTROL(code, id, fn) VELMAR_MSG_ENTRY(WM_COMMAND, code, id, id, nullptr, (self->*(fn))())
#define ON_CONTROL_RANGE(code, first, last, fn) VELMAR_MSG_ENTRY(WM_COMMAND, code, first, last, nullptr, (self->*(fn))(id))
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)
// Combo and list box notification codes: selection change 1, double click 2,
// edit change 5, drop-down 7, close-up 8.
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(1, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(2, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(5, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(7, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(8, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(1, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(2, id, fn)
#define ON_NOTIFY(code, id, fn) \
  VELMAR_MSG_ENTRY(WM_NOTIFY, code, id, id, nullptr, (self->*(fn))(reinterpret_cast<NMHDR*>(lParam), result))
#define ON_NOTIFY_RANGE(code, first, last, fn) \
  VELMAR_MSG_ENTRY(WM_NOTIFY, code, first, last, nullptr, (self->*(fn))(id, reinterpret_cast<NMHDR*>(lParam), result))
#define ON_NOTIFY_REFLECT(code, fn) \
  VELMAR_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, nullptr, (self->*(fn))(reinterpret_cast<NMHDR*>(lParam), result))
#define ON_NOTIFY_REFLECT_EX(code, fn)                                                                             \
  VELMAR_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, nullptr,                                               \
                   return (self->*(fn))(reinterpret_cast<NMHDR*>(lParam), result) != FALSE)
#define ON_CONTROL_REFLECT(code, fn) VELMAR_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, nullptr, (self->*(fn))())
#define ON_CONTROL_REFLECT_EX(code, fn) \
  VELMAR_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, nullptr, return (self->*(fn))() != FALSE)
#define ON_BN_CLICKED_REFLECT(fn) ON_CONTROL_REFLECT(BN_CLICKED, fn)

// User and registered messages: LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(msg, fn) VELMAR_WM_ENTRY(msg, *result = (self->*(fn))(wParam, lParam))
#define ON_REGISTERED_MESSAGE(var, fn) \
  VELMAR_MSG_ENTRY(WM_VELMAR_REGISTERED, 0, 0, 0, &(var), *result = (self->*(fn))(wParam, lParam))

// Window messages, each calling the handler of the usual name.
#define ON_WM_CREATE() VELMAR_WM_ENTRY(WM_CREATE, *result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)))
#define ON_WM_DESTROY() VELMAR_WM_ENTRY(WM_DESTROY, self->OnDestroy())
#define ON_WM_CLOSE() VELMAR_WM_ENTRY(WM_CLOSE, self->OnClose())
#define ON_WM_TIMER() VELMAR_WM_ENTRY(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(wParam)))
#define ON_WM_SHOWWINDOW() \
  VELMAR_WM_ENTRY(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)))
#define ON_WM_SYSCOMMAND() VELMAR_WM_ENTRY(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(wParam), lParam))
#define ON_WM_COPYDATA()                                                                          \
  VELMAR_WM_ENTRY(WM_COPYDATA, *result = self->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), \
                                                          reinterpret_cast<COPYDATASTRUCT*>(lParam)))
#define ON_WM_SIZE() \
  VELMAR_WM_ENTRY(WM_SIZE, self->OnSize(static_cast<UINT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
#define ON_WM_MOVE() \
  VELMAR_WM_ENTRY(WM_MOVE, self->OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
#define ON_WM_ACTIVATE()                                                                                    \
  VELMAR_WM_ENTRY(WM_ACTIVATE, self->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), \
                                                static_cast<BOOL>(HIWORD(wParam))))
#define ON_WM_ENABLE() VELMAR_WM_ENTRY(WM_ENABLE, self->OnEnable(static_cast<BOOL>(wParam)))
#define ON_WM_SETFOCUS() VELMAR_WM_ENTRY(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
#define ON_WM_KILLFOCUS() VELMAR_WM_ENTRY(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
#define ON_WM_NCHITTEST() VELMAR_WM_ENTRY(WM_NCHITTEST, *result = self->OnNcHitTest(CPoint(lParam)))
#define ON_WM_QUERYDRAGICON() VELMAR_WM_ENTRY(WM_QUERYDRAGICON, *result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()))
#define ON_WM_PAINT() VELMAR_WM_ENTRY(WM_PAINT, self->OnPaint())
#define ON_WM_ERASEBKGND() \
  VELMAR_WM_ENTRY(WM_ERASEBKGND, *result = self->OnEraseBkgnd(velmar::DcObject(reinterpret_cast<HDC>(wParam))))
#define VELMAR_CTLCOLOR_ENTRY(msg)                                                                                    \
  VELMAR_WM_ENTRY(msg, *result = reinterpret_cast<LRESULT>(self->OnCtlColor(velmar::DcObject(reinterpret_cast<HDC>(wParam)), \
                                                                            CWnd::FromHandle(reinterpret_cast<HWND>(lParam)),      \
                                                                            (msg)-WM_CTLCOLORMSGBOX)))
#define ON_WM_CTLCOLOR()                                                                                         \
  VELMAR_CTLCOLOR_ENTRY(WM_CTLCOLORMSGBOX) VELMAR_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT) VELMAR_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX) \
  VELMAR_CTLCOLOR_ENTRY(WM_CTLCOLORBTN) VELMAR_CTLCOLOR_ENTRY(WM_CTLCOLORDLG) VELMAR_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR) \
  VELMAR_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC)
#define VELMAR_KEY_ENTRY(msg, fn) \
  VELMAR_WM_ENTRY(msg, self->fn(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))
#define ON_WM_KEYDOWN() VELMAR_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() VELMAR_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() VELMAR_KEY_ENTRY(WM_CHAR, OnChar)
#define VELMAR_MOUSE_ENTRY(msg, fn) VELMAR_WM_ENTRY(msg, self->fn(static_cast<UINT>(wParam), CPoint(lParam)))
#define ON_WM_MOUSEMOVE() VELMAR_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() VELMAR_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() VELMAR_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() VELMAR_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() VELMAR_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() VELMAR_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_CONTEXTMENU() \
  VELMAR_WM_ENTRY(WM_CONTEXTMENU, self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam)))
#define ON_WM_DEVICECHANGE() \
  VELMAR_WM_ENTRY(WM_DEVICECHANGE, *result = self->OnDeviceChange(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam)))

namespace velmar {
// The drawing and controls layer fills these in; until then the framework
// gives no device context and no menu object.
struct FrameworkHooks {
  CDC* (*dcFromHandle)(HDC dc) = nullptr;
  HDC (*handleOfDc)(CDC* dc) = nullptr;
  CMenu* (*menuFromHandle)(HMENU menu) = nullptr;
  HMENU (*systemMenu)(HWND hwnd, BOOL revert) = nullptr;
  HICON (*loadIcon)(UINT resourceId) = nullptr;
};
FrameworkHooks& Hooks();
CDC* DcObject(HDC dc);
}  // namespace velmar

// ---------------------------------------------------------------------------
// Command targets and windows

class CCmdTarget : public CObject {
 public:
  // Routes a command or control notification through the message map.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The first entry of the maps (most derived first) for a message.
  const AFX_MSGMAP_ENTRY* FindEntry(UINT nMessage, UINT nCode, UINT nID) const;
  friend class CWnd;
};

#define WF_CONTINUEMODAL 0x0001
#define WF_MODALLOOP 0x0002

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  // Callers test the pointer first: a member call on a null object is not allowed here.
  HWND GetSafeHwnd() const { return m_hWnd; }
  bool operator==(const CWnd& o) const { return m_hWnd == o.m_hWnd; }

  // Placement markers for SetWindowPos.
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  // The object attached to a window; a temporary one for a window without.
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);
  BOOL Attach(HWND hwnd);
  HWND Detach();
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // Creation. A null class name makes a plain window.
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                      UINT nID, CCreateContext* pContext = nullptr);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                        int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

  // Messages
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Handles the message now being dispatched the default way.
  LRESULT Default();
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);

  // State, text, geometry
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  void SetWindowText(LPCTSTR lpszString);
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void BringWindowToTop();
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  void SetRedraw(BOOL bRedraw = TRUE);

  // Painting
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_ERASE);
  CDC* GetDC();
  int ReleaseDC(CDC* pDC);

  // Relations
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  CWnd* GetOwner() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetDlgItem(int nID) const;
  void GetDlgItem(int nID, HWND* phWnd) const;
  CWnd* GetWindow(UINT nCmd) const;
  BOOL IsChild(const CWnd* pWnd) const;
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  CMenu* GetSystemMenu(BOOL bRevert) const;

  // Focus and activation
  CWnd* SetFocus();
  static CWnd* GetFocus();
  static CWnd* GetActiveWindow();
  CWnd* SetActiveWindow();
  BOOL SetForegroundWindow();
  static CWnd* GetForegroundWindow();
  static CWnd* FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName);
  static CWnd* GetDesktopWindow();
  CWnd* SetCapture();

  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

  // Data exchange
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  // Modal loops
  int RunModalLoop(DWORD dwFlags = 0);
  BOOL ContinueModal();
  void EndModalLoop(int nResult);

  // The window procedure of every window with an object.
  static LRESULT AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Gives the message to PreTranslateMessage of its window and of each
  // parent (owner) up to `stop`; TRUE when one used it.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* pMsg);

 protected:
  friend class CDialog;
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // A control's turn at a notification it sent its owner (reflection).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual void PreSubclassWindow() {}
  virtual void PostNcDestroy() {}
  virtual void DoDataExchange(class CDataExchange* pDX) {}

  // Handlers with default behaviour, for derived classes' message maps.
  int OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
  void OnDestroy() { Default(); }
  void OnClose() { Default(); }
  void OnTimer(UINT_PTR) { Default(); }
  void OnShowWindow(BOOL, UINT) { Default(); }
  void OnSysCommand(UINT, LPARAM) { Default(); }
  BOOL OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
  void OnSize(UINT, int, int) { Default(); }
  void OnMove(int, int) { Default(); }
  void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  void OnEnable(BOOL) { Default(); }
  void OnSetFocus(CWnd*) { Default(); }
  void OnKillFocus(CWnd*) { Default(); }
  LRESULT OnNcHitTest(CPoint) { return Default(); }
  HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
  void OnPaint() { Default(); }
  BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
  HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
  void OnKeyDown(UINT, UINT, UINT) { Default(); }
  void OnKeyUp(UINT, UINT, UINT) { Default(); }
  void OnChar(UINT, UINT, UINT) { Default(); }
  void OnMouseMove(UINT, CPoint) { Default(); }
  void OnLButtonDown(UINT, CPoint) { Default(); }
  void OnLButtonUp(UINT, CPoint) { Default(); }
  void OnLButtonDblClk(UINT, CPoint) { Default(); }
  void OnRButtonDown(UINT, CPoint) { Default(); }
  void OnRButtonUp(UINT, CPoint) { Default(); }
  void OnContextMenu(CWnd*, CPoint) { Default(); }
  BOOL OnDeviceChange(UINT, DWORD_PTR) { return static_cast<BOOL>(Default()); }

  // The object is attached to the next window this thread creates, before
  // its first message.
  void HookNextCreate();
  // Builds the window of a registered dialog template with this object
  // attached (an empty dialog when the number has no template).
  HWND CreateFromTemplate(UINT nIDTemplate, HWND hWndOwner, bool child, const RECT* place = nullptr, UINT childId = 0);

  WNDPROC m_pfnSuper = nullptr;
  UINT m_nFlags = 0;
  int m_nModalResult = 0;

 private:
  explicit CWnd(HWND marker);
  void FinishNcDestroy();
  friend void velmar_OrphanWnd(void*);
};

// ---------------------------------------------------------------------------
// Data exchange between a dialog's controls and its members

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // The failing control gets the focus; UpdateData then reports failure.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC) { return PrepareCtrl(nIDC); }
  void Fail();
  bool m_bFailed = false;
  HWND m_hWndLastControl = nullptr;
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);

// ---------------------------------------------------------------------------
// Dialogs

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  // Modeless: the window stays until DestroyWindow.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  // Runs the dialog in a loop of its own on the calling thread (any thread);
  // returns the EndDialog code, -1 when the window could not be made.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);

  UINT m_nIDHelp = 0;
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

 protected:
  using CWnd::Create;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  DECLARE_MESSAGE_MAP()
};

// A dialog template shown as a child form (a view).
class CFormView : public CWnd {
  DECLARE_DYNAMIC(CFormView)
 public:
  explicit CFormView(UINT nIDTemplate);
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = nullptr) override;
  virtual void OnInitialUpdate();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  UINT m_nIDTemplate;

 protected:
  // Views belong to their window: they go when it goes.
  void PostNcDestroy() override;
};

struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
};

// A top-level frame, used for hidden windows; it deletes itself when its
// window is destroyed.
class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  static const CRect rectDefault;
  CFrameWnd();
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
              DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);

 protected:
  using CWnd::Create;
  void PostNcDestroy() override;
};

// ---------------------------------------------------------------------------
// The application

class CWinThread : public CCmdTarget {
 public:
  // Belongs to the thread that runs the application (m_nThreadID): read and
  // set there only, as its window's members are.
  CWnd* m_pMainWnd = nullptr;
  // The thread that runs the application: the one that made it, then the
  // one that runs AfxWinMain.
  DWORD m_nThreadID = 0;
  virtual BOOL InitInstance();
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL OnIdle(LONG lCount);
  virtual int ExitInstance();
  // Takes and dispatches one message; FALSE on WM_QUIT.
  virtual BOOL PumpMessage();
  CWnd* GetMainWnd() { return m_pMainWnd; }

 protected:
  MSG m_msgCur{};
};

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;
  virtual BOOL InitApplication();
  HICON LoadIcon(UINT nIDResource) const;

  CString m_strAppName;
  LPCTSTR m_pszAppName = nullptr;
  // The command line after the program name, arguments joined by blanks.
  CString m_strCmdLine;
  LPTSTR m_lpCmdLine = nullptr;
  CString m_strExeName;
  LPCTSTR m_pszExeName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
};

CWinApp* AfxGetApp();
// The application's main window on the thread that runs the application;
// another thread has none (it may not read the window's members).
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
LPCTSTR AfxGetAppName();
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The program's entry: runs the application object's InitInstance and its
// message loop; a program's main() returns its result.
int AfxWinMain(int argc, char** argv);
