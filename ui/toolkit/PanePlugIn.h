#pragma once
// CPanePlugIn: the plug-in object every plug-in library hands its host, the
// same for each window. `TWindow` is the window's dialog class (a
// CCommonManager with CreateHidden()); Create makes the window object,
// hidden and without a parent, and keeps the host window in it; the object
// is deleted with the plug-in. Every slot does nothing while there is no
// window.
//
// A plug-in says what differs through the three hooks: what Close releases,
// whether a load that reports progress is due, and what the window keeps of
// the request message. A window destroyed from outside is made anew by the
// next Create, as after Close.
#include <memory>
#include <new>

#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ResManager.h"

// The window a plug-in makes. The host hides itself while the window is
// shown, and shows itself again when the window's close hands it back
// (SC_PREVWINDOW): a shown window destroyed without that close (another
// program destroyed it) hands the host back the same way, so the user never
// stays without a window of the suite.
template <class TWindow>
class CPaneWindow final : public TWindow {
 public:
  // Cleared once the plug-in lets its window go itself.
  bool m_bHandsBack = true;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DESTROY && m_bHandsBack && this->IsWindowVisible())
      this->ForwardSysCommand(this, SC_PREVWINDOW, 0);
    return TWindow::WindowProc(message, wParam, lParam);
  }
};

template <class TWindow>
class CPanePlugIn : public PluginModule, public CResManager {
 public:
  explicit CPanePlugIn(const char* name) {
    m_pszVersion = "0.0.0.1";
    m_pszName = name;
  }

  ~CPanePlugIn() override {
    if (m_pWindow) m_pWindow->m_bHandsBack = false;
  }

  void Refresh() override {}
  void Close() override {
    if (m_pWindow) m_pWindow->m_bHandsBack = false;
    if (HasWindow()) Release(*m_pWindow);
  }
  void Show() override {
    if (!HasWindow()) return;
    m_pWindow->ShowWindow(SW_SHOWNORMAL);
    ::SetWindowPos(m_pWindow->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  void Hide() override {
    if (HasWindow()) m_pWindow->ShowWindow(SW_HIDE);
  }
  // A window that exists stays (a second Create neither loses its state nor
  // its loads); one that Close destroyed is made anew.
  void Create(HWND host, UINT requestMessage) override {
    if (HasWindow()) return;
    auto window = std::unique_ptr<CPaneWindow<TWindow>>(new (std::nothrow) CPaneWindow<TWindow>);
    if (!window || !window->CreateHidden()) return;
    window->m_hHostWnd = host;
    KeepRequest(*window, requestMessage);
    m_pWindow = std::move(window);
  }
  void GetWindowHandle(HWND* window, void*) override {
    if (HasWindow() && window) *window = m_pWindow->m_hWnd;
  }
  void Reserved(void*) override {}
  int GetLoadState() override { return HasWindow() ? LoadState(*m_pWindow) : 0; }

  TWindow* Window() const { return m_pWindow.get(); }

 protected:
  // What Close releases (lists, caches, links to other plug-ins); nothing by
  // default.
  virtual void Release(TWindow&) {}
  // Non-zero when the window is about to start a load that reports its
  // progress; never by default.
  virtual int LoadState(TWindow&) { return 0; }
  // What a window does with the request message Create hands over; nothing
  // by default (most windows reach the host through their title-bar
  // commands only).
  virtual void KeepRequest(TWindow&, UINT) {}

 private:
  bool HasWindow() const { return m_pWindow && m_pWindow->GetSafeHwnd(); }
  std::unique_ptr<CPaneWindow<TWindow>> m_pWindow;
};
