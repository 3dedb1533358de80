#pragma once
// The plug-in object of a settings window: what the host drives through
// PluginModule, the same for each settings window. `TWindow` is the window's
// dialog class (a CCommonManager with CreateHidden()); the window object is
// made by Create and deleted with the plug-in, its window destroyed by
// Close. Every slot does nothing while there is no window.
#include <memory>
#include <new>

#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ResManager.h"

template <class TWindow>
class CSettingsPlugIn : public PluginModule, public CResManager {
 public:
  explicit CSettingsPlugIn(const char* name) {
    m_pszVersion = "0.0.0.1";
    m_pszName = name;
  }

  void Refresh() override {}
  void Close() override {
    if (HasWindow()) m_pWindow->DestroyWindow();
  }
  void Show() override {
    if (!HasWindow()) return;
    m_pWindow->ShowWindow(SW_SHOWNORMAL);
    m_pWindow->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  void Hide() override {
    if (HasWindow()) m_pWindow->ShowWindow(SW_HIDE);
  }
  // A window that exists stays; one that Close destroyed is made anew.
  void Create(HWND host, UINT requestMessage) override {
    if (HasWindow()) return;
    auto window = std::unique_ptr<TWindow>(new (std::nothrow) TWindow);
    if (!window || !window->CreateHidden()) return;
    window->m_hHostWnd = host;
    KeepRequest(*window, requestMessage);
    m_pWindow = std::move(window);
  }
  void GetWindowHandle(HWND* window, void*) override {
    if (HasWindow() && window) *window = m_pWindow->m_hWnd;
  }
  void Reserved(void*) override {}
  int GetLoadState() override { return 0; }
  void SetMessagePlugin(PluginModule**) override {}

  TWindow* Window() const { return m_pWindow.get(); }

 protected:
  // What a window does with the request message Create hands over; nothing
  // by default.
  virtual void KeepRequest(TWindow&, UINT) {}

 private:
  bool HasWindow() const { return m_pWindow && m_pWindow->GetSafeHwnd(); }
  std::unique_ptr<TWindow> m_pWindow;
};
