#pragma once
// Shared by the control models of this library; not for other modules.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/gdi/afxgdi.h"
#include "platform/printing/printing.h"
#include "platform/window/dialog_template.h"

namespace velmar::ctl {

// Per-window state of a control, made on first use and dropped with the window.
void* FindState(HWND hwnd);
void PutState(HWND hwnd, std::shared_ptr<void> state);
template <class T>
std::shared_ptr<T> State(HWND hwnd) {
  if (void* p = FindState(hwnd)) return *static_cast<std::shared_ptr<T>*>(p);
  auto s = std::make_shared<T>();
  PutState(hwnd, std::make_shared<std::shared_ptr<T>>(s));
  return s;
}

DWORD StyleOf(HWND hwnd);
DWORD ExStyleOf(HWND hwnd);
RECT ClientRect(HWND hwnd);
std::u16string TextOf(HWND hwnd);
// WM_COMMAND with a notification code to the control's parent.
void NotifyCommand(HWND control, WORD code);
// The parent's answer to WM_CTLCOLOR* for the control, which also sets the
// DC's colours; null when the parent leaves the defaults.
HBRUSH AskColours(HWND control, HDC dc, UINT message);
// A brush that paints nothing (the parent answered with the hollow brush).
bool IsHollow(HBRUSH brush);
// Fills `r` with the parent's brush, or `fallback` (a system colour) when
// the parent gave none; nothing for a hollow brush.
void FillBackground(HWND control, HDC dc, const RECT& r, UINT message, int fallback);

// BeginPaint for a control's own WM_PAINT; EndPaint follows on every way out.
// dc() is null when the window has nothing to paint on.
class PaintScope {
 public:
  explicit PaintScope(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
  ~PaintScope() { EndPaint(hwnd_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};
// Line height of the DC's current font.
int LineHeight(HDC dc);

// Takes over a built-in class with `proc`; returns the procedure it had.
WNDPROC TakeOverClass(const char16_t* name, WNDPROC proc);
void RegisterControlClass(const char16_t* name, WNDPROC proc);

// The "+" and "-" box of a tree item or a small drop arrow.
void DrawExpandBox(HDC dc, int cx, int cy, bool expanded);
void DrawArrow(HDC dc, const RECT& r, bool down, COLORREF color);
void DrawSideArrow(HDC dc, const RECT& r, bool right, COLORREF color);

// The frame of an edit-like control (date picker, IP address): the parent's
// edit colours (window colour, face colour when disabled), a sunken edge,
// transparent text drawn grey when disabled. The inside of the edge.
RECT PaintEditFrame(HWND hwnd, HDC dc);

// Copies `text` into a caller's buffer of `size` characters, cut to fit and
// terminated; nothing for a null buffer or a size below 1.
void CopyOut(const std::u16string& text, LPWSTR out, int size);

// Text of a control clipped to its rectangle, in the DC's colours.
int PaintText(HDC dc, const std::u16string& text, RECT r, UINT format);

// The form a common dialog shows on a screen when no test answers it.
enum class PathKind { Open, Save, Folder };
struct PathRequest {
  PathKind kind = PathKind::Open;
  HWND owner = nullptr;
  std::u16string title;
  std::u16string initial;  // a file, or a folder
  std::vector<std::u16string> patterns;  // "*.vcf"; empty: every file
  bool mustExist = false;
  bool overwritePrompt = false;
  bool newFolder = false;  // a folder form with a button that makes one
};
// The path the user chose; nothing when cancelled.
std::optional<std::u16string> AskPath(const PathRequest& request);

// A form of the common dialogs (t.rect gives its size) centred on the work
// area, owned by the top-level window of `requestOwner` (given back in
// `owner`, for the modal loop).
HWND CreateFormWindow(velmar::DialogTemplate t, HWND requestOwner, WNDPROC proc, HWND* owner);

// The print dialog's form: a printer or "Print to file" with its file, and
// the copies.
struct PrintRequest {
  HWND owner = nullptr;
  std::vector<printing::Destination> printers;
  std::u16string file;  // proposed for "Print to file"
  WORD copies = 1;
};
struct PrintChoice {
  std::u16string destination;  // a printer's name, or printing::kPrintToFile
  std::u16string file;         // the PDF file; empty for a printer
  WORD copies = 1;
};
std::optional<PrintChoice> AskPrint(const PrintRequest& request);

// Private messages by which tests drive the date picker as a user: a date
// set with DTN_DATETIMECHANGE; the picker's dropped calendar (null when
// none); where the dropped calendar draws a day of its month (wParam 1..31)
// or its arrow to the previous (0) or next (32) month, into the RECT at lParam.
inline constexpr UINT kUserDate = DTM_FIRST + 0x7E;
inline constexpr UINT kPrivateCalendar = DTM_FIRST + 0x7D;
inline constexpr UINT kPrivateDayRect = DTM_FIRST + 0x7C;

// Registration of every class of the library (called once when it loads).
void RegisterButtonClasses();
void RegisterListView();
void RegisterTreeView();
void RegisterComboBox();
void RegisterProgressBar();
void RegisterSlider();
void RegisterTabControl();
void RegisterDateTimePicker();
void RegisterAnimateControl();
void RegisterIpAddressControl();
void RegisterToolTip();

}  // namespace velmar::ctl
