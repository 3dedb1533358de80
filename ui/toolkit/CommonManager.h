#pragma once
// CCommonManager: the second base of every skinned window (a dialog, a
// plug-in's window, a form view, even a single button), after its framework
// window class:
//
//   class CMyDlg : public CDialog, public CCommonManager { ... };
//
// It gives the window its texts by key (CResManager), the skin loader and the
// notice boxes (ThemeLoader and NoticeBoxes, loaded by name from the program
// folder and called by export name, see SkinLibraries.h), the background
// picture and the forwarding of title-bar commands to the host window.
//
// A window lays itself out in its initialisation (LoadDialogImage once,
// LoadCtrlProperty per control), answers WM_ERASEBKGND with DrawBackground
// (falling back to the framework's erase on 0), and forwards its title-bar
// buttons with ForwardSysCommand(this, command, 0).
//
// The libraries are loaded with the first object of a program or library
// (each has its own count and handles) and released with the last one; a
// later object loads them again. Objects are made and destroyed on their
// window's thread.
#include "platform/core/cstring.h"
#include "platform/gdi/image.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/ResManager.h"

class CDC;
class CWnd;

class CCommonManager : public CResManager {
 public:
  CCommonManager();
  ~CCommonManager() override;
  CCommonManager(const CCommonManager&) = delete;
  CCommonManager& operator=(const CCommonManager&) = delete;

  // --- NoticeBoxes
  // Box type 8 opens the progress box and returns 0 at once; other types
  // return the box's end code, 1 for OK and 2 for Cancel (also 2 when the
  // library or its export is missing, so a question is never taken as OK).
  int ShowModalMessageBox(CString text, CString caption, int type, int operation, CWnd* parent, int total,
                          int reserved);
  void UpdateWindowCaption(int current);
  void CloseWindowCaption();
  // 1 when the open progress box was cancelled.
  int GetDialogState();

  // --- ThemeLoader
  void LoadCtrlProperty(CWnd* control, LPCWSTR className, LPCWSTR section, LPCWSTR key);
  // Fills the background picture from the skin (empty when the skin has none)
  // and places the window.
  void LoadDialogImage(CWnd* window, LPCWSTR section, LPCWSTR key);
  // Points the skin loader's settings file at the program folder followed by
  // `name` ("\App.Config.ini"); nothing without the loader or its export.
  void SetPropertyFileName(const CString& name);

  // Draws the background picture stretched over the window's client area;
  // FALSE (nothing drawn) without a picture.
  BOOL DrawBackground(CWnd* window, CDC* dc);
  // The title-bar commands: SC_MINIMIZE closes the window and hides the host,
  // SC_MAXIMIZE and SC_CLOSE go to the host, SC_PREVWINDOW hides the window
  // and brings the host forward; anything else does nothing.
  void ForwardSysCommand(CWnd* window, UINT command, LPARAM lParam);

  // The window title-bar commands go to (a plug-in stores the main window
  // handed to its Create here).
  HWND m_hHostWnd = nullptr;
  // "App.Config.ini" of the program folder, for the derived window.
  CCommonConfig* m_pConfig = nullptr;
  // Empty until LoadDialogImage finds a picture.
  CImage m_imgBackground;

  // This program's or library's state, for its tests: the living objects and
  // the two library handles (null while released).
  static int InstanceCount();
  static HMODULE NoticeBoxesModule();
  static HMODULE ThemeLoaderModule();

 private:
  HANDLE m_hStatusMutex = nullptr;
};
