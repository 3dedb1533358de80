#pragma once
// Dialog resources as data: a program registers the template of each dialog
// resource number it uses, and CDialog/CFormView build their windows from it.
#include <functional>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace velmar {

struct DialogItem {
  std::u16string className;  // "Button", "Edit", "Static" or a class the controls layer registers
  std::u16string text;
  int id = IDC_STATIC;
  RECT rect{};  // in the dialog's client area
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD exStyle = 0;
};

struct DialogTemplate {
  UINT id = 0;
  std::u16string title;
  // The window class of the dialog itself, as a template's CLASS statement
  // names it: a dialog other programs find by class whatever its title says.
  // Empty: "#32770". The class behaves as "#32770" does.
  std::u16string className;
  RECT rect{0, 0, 320, 200};
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  DWORD exStyle = 0;
  std::vector<DialogItem> items;
};

// Registers (or replaces) the template of one resource number, process-wide.
void RegisterDialogTemplate(const DialogTemplate& t);
// Null when no template has that number.
const DialogTemplate* FindDialogTemplate(UINT id);

// Builds a dialog window of class "#32770" (or the template's own) with its items; `proc` handles
// its messages (DefDlgProc behaviour otherwise). Returns null when an item's
// class is unknown or WM_CREATE refused. WM_INITDIALOG is not sent here.
HWND CreateDialogWindow(const DialogTemplate& t, HWND parent, WNDPROC proc, bool child, LPVOID createParam);

// Runs the modal loop of `dialog` on this thread until EndDialog; the owner
// is disabled meanwhile. `preTranslate` sees each message first and returns
// true when it used it (IsDialogMessage otherwise). Returns the EndDialog
// result (-1 when the window went away without it). A WM_QUIT ends the loop
// and is posted again for the loop outside.
INT_PTR RunDialogModalLoop(HWND dialog, HWND owner, const std::function<bool(MSG&)>& preTranslate = {});

}  // namespace velmar
