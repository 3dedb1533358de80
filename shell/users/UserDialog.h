#pragma once
// What the main program's user dialogs share: a skinned dialog without a
// title bar that drags by its body, notice boxes with the suite's title,
// names and passwords turned into the 8-bit texts of the user records, and
// the account library.
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/core/cstring.h"
#include "platform/window/dialog_template.h"
#include "platform/window/mfc.h"
#include "shell/accountstore/AccountStore.h"
#include "shell/users/ShellDialog.h"

// The close button every user dialog has in its title band.
inline constexpr int IDC_USER_CLOSE = 1055;

// The pieces of the user dialogs' templates (pixels; the skin places them
// again).
namespace userdlg {
velmar::DialogItem Label(int id, RECT place);
velmar::DialogItem Edit(int id, RECT place, DWORD extraStyle = 0);
velmar::DialogItem Box(int id, RECT place, DWORD extraStyle = 0);
velmar::DialogItem Button(int id, RECT place, DWORD extraStyle = BS_PUSHBUTTON);
// A picture beside an edit: a button without a command, not a tab stop.
velmar::DialogItem Mark(int id, RECT place);
// Registers a dialog template once: 360 pixels wide, no title bar, the
// title label `titleId` and the close button in the title band.
void RegisterTemplate(UINT id, int height, int titleId, std::vector<velmar::DialogItem> items);
}  // namespace userdlg

class CUserDialog : public CShellDialog {
 public:
  explicit CUserDialog(UINT templateId, CWnd* parent = nullptr);

 protected:
  // The account library of the process, loaded on first use.
  static const AccountStoreLibrary& Accounts();

  // A notice box with the text of `key`, the suite's title and one OK button.
  void ShowNotice(LPCWSTR key);
  // The same box with a text made by the caller.
  void ShowNoticeText(const CString& text);
  // Puts `text` into an 8-bit record field of `width` bytes (terminator
  // included), zero-filled after it. FALSE, and an empty field, when the
  // 8-bit text does not fit whole: a name or password cut short would be
  // another name or secret.
  static BOOL ToRecordText(const CString& text, char* field, size_t width);
  // 8-bit record text (read within `width` bytes) as wide text.
  static CString FromRecordText(const char* field, size_t width);
  // The text of an edit; its blanks at both ends removed when `trim`.
  static CString EditText(CWnd& edit, bool trim = false);
  // Overwrites a copy of a secret before it is let go.
  static void Wipe(CString& secret);
  static void Wipe(char* field, size_t width);
};
