#include "ui/toolkit/CommonManager.h"

#include "platform/core/module.h"
#include "platform/core/sync.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/SkinLibraries.h"

namespace {

// This program's or library's own state: the toolkit is compiled into each of
// them with hidden symbols, so every copy counts its own objects.
int g_instances = 0;
HMODULE g_noticeBoxes = nullptr;
HMODULE g_themeLoader = nullptr;

HMODULE Load(HMODULE& handle, const char16_t* file) {
  if (!handle) handle = LoadLibraryW(file);
  return handle;
}

template <class Fn>
Fn Export(HMODULE& handle, const char16_t* file, const char* name) {
  HMODULE module = Load(handle, file);
  return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

template <class Fn>
Fn NoticeBoxes(const char* name) {
  return Export<Fn>(g_noticeBoxes, toolkit::kNoticeBoxesFile, name);
}

template <class Fn>
Fn ThemeLoader(const char* name) {
  return Export<Fn>(g_themeLoader, toolkit::kThemeLoaderFile, name);
}

}  // namespace

CCommonManager::CCommonManager() {
  ++g_instances;
  Load(g_noticeBoxes, toolkit::kNoticeBoxesFile);
  Load(g_themeLoader, toolkit::kThemeLoaderFile);
  m_pConfig = new CCommonConfig(u"App.Config.ini");
  m_hStatusMutex = CreateMutexW(nullptr, FALSE, u"CCommonManager::LOG_QEV_DATACARD_CommonStatusControl");
}

CCommonManager::~CCommonManager() {
  // The last object lets go of the libraries, and the next one loads them
  // again. They stay mapped, though: a progress or modeless box of
  // NoticeBoxes is a window that may outlive every window object, and a
  // modal box may still run on another thread; unmapping would pull the code
  // from under them.
  if (--g_instances == 0) {
    g_noticeBoxes = nullptr;
    g_themeLoader = nullptr;
  }
  m_imgBackground.Destroy();
  delete m_pConfig;
  m_pConfig = nullptr;
  if (m_hStatusMutex) CloseHandle(m_hStatusMutex);
}

int CCommonManager::InstanceCount() { return g_instances; }
HMODULE CCommonManager::NoticeBoxesModule() { return g_noticeBoxes; }
HMODULE CCommonManager::ThemeLoaderModule() { return g_themeLoader; }

int CCommonManager::ShowModalMessageBox(CString text, CString caption, int type, int operation, CWnd* parent,
                                        int total, int reserved) {
  auto show = NoticeBoxes<PFN_ShowModalMessageBox>(toolkit::kShowModalMessageBox);
  if (!show) return type == 8 ? 0 : 2;
  return show(text, caption, type, operation, parent, total, reserved);
}

void CCommonManager::UpdateWindowCaption(int current) {
  if (auto update = NoticeBoxes<PFN_UpdateWindowCaption>(toolkit::kUpdateWindowCaption)) update(current);
}

void CCommonManager::CloseWindowCaption() {
  if (auto close = NoticeBoxes<PFN_CloseWindowCaption>(toolkit::kCloseWindowCaption)) close();
}

int CCommonManager::GetDialogState() {
  auto state = NoticeBoxes<PFN_GetDialogState>(toolkit::kGetDialogState);
  return state ? state() : 0;
}

void CCommonManager::LoadCtrlProperty(CWnd* control, LPCWSTR className, LPCWSTR section, LPCWSTR key) {
  if (auto load = ThemeLoader<PFN_LoadCtrlProperty>(toolkit::kLoadCtrlProperty)) load(control, className, section, key);
}

void CCommonManager::LoadDialogImage(CWnd* window, LPCWSTR section, LPCWSTR key) {
  auto load = ThemeLoader<PFN_LoadDialogImage>(toolkit::kLoadDialogImage);
  if (!load) return;
  m_imgBackground.Destroy();
  CImage composed;
  load(window, section, key, &composed);
  if (composed.IsNull()) return;
  // A picture without alpha is the same after a copy: it is handed over.
  if (composed.GetBPP() != 32) {
    m_imgBackground.Attach(composed.Detach());
    return;
  }
  if (!m_imgBackground.Create(composed.GetWidth(), composed.GetHeight(), composed.GetBPP())) return;
  composed.BitBlt(m_imgBackground.GetDC(), 0, 0, SRCCOPY);
  m_imgBackground.ReleaseDC();
}

void CCommonManager::SetPropertyFileName(const CString& name) {
  if (auto set = ThemeLoader<PFN_SetPropertyFileName>(toolkit::kSetPropertyFileName)) set(name);
}

BOOL CCommonManager::DrawBackground(CWnd* window, CDC* dc) {
  if (m_imgBackground.IsNull() || !window || !dc) return FALSE;
  CRect client;
  window->GetClientRect(&client);
  return m_imgBackground.Draw(dc->GetSafeHdc(), client);
}

void CCommonManager::ForwardSysCommand(CWnd* window, UINT command, LPARAM lParam) {
  HWND self = window ? window->GetSafeHwnd() : nullptr;
  switch (command & 0xFFFF) {
    case SC_MINIMIZE:
      if (self) ::PostMessageW(self, WM_SYSCOMMAND, SC_CLOSE, lParam);
      if (m_hHostWnd) ::ShowWindow(m_hHostWnd, SW_HIDE);
      break;
    case SC_MAXIMIZE:
      if (m_hHostWnd) ::PostMessageW(m_hHostWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      break;
    case SC_PREVWINDOW:
      if (m_hHostWnd) ::PostMessageW(m_hHostWnd, WM_SYSCOMMAND, SC_PREVWINDOW, 0);
      if (self) ::ShowWindow(self, SW_HIDE);
      if (m_hHostWnd) ::BringWindowToTop(m_hHostWnd);
      break;
    case SC_CLOSE:
      if (m_hHostWnd) ::PostMessageW(m_hHostWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      break;
    default:
      break;
  }
}
