#pragma once
// The notification area ("tray"): Shell_NotifyIcon over a model of the icons
// this process shows. Headless the model is the tray; a screen shows its
// icons in the desktop's own tray (platform/x11: the freedesktop system-tray
// protocol) and reports the user's clicks back through the model.
//
// As with the system's tray, an icon is a copy: the model keeps the icon's
// pixels when it is added or changed, so the caller may destroy its icon
// afterwards. A tray that starts (again) knows no icons: the model forgets
// them and tells every top-level window of the process with the registered
// message "TaskbarCreated", whose handlers add their icons again.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010

struct NOTIFYICON_GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

// The full record (956 bytes with 32-bit handles); this build's size is its
// sizeof. Only the window, id, flags, callback message, icon and tip are
// used: balloons and states are not shown.
struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  union {
    UINT uTimeout;
    UINT uVersion;
  };
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  NOTIFYICON_GUID guidItem;
  HICON hBalloonIcon;
};
using NOTIFYICONDATA = NOTIFYICONDATAW;
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

// NIM_ADD fails for an icon (window and id) the model holds or a window that
// does not exist; NIM_MODIFY and NIM_DELETE fail for one it does not hold.
// The tip is read up to its terminator, at most 127 characters.
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
#define Shell_NotifyIcon Shell_NotifyIconW

namespace velmar::notifyarea {

// Premultiplied colour, 0xAARRGGBB per pixel, rows top-down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  bool operator==(const Picture&) const = default;
};

struct Icon {
  HWND window = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;  // 0: none set
  std::u16string tip;
  Picture picture;  // empty: no icon set
};

// The icons of this process, in the order they were added.
std::vector<Icon> Icons();

// What a screen does with the model. Calls come in the order of the model's
// changes, on the thread that made the change (the restart's on the thread
// that reported it), without the model's lock.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual void Added(const Icon& icon) = 0;
  virtual void Changed(const Icon& icon) = 0;
  virtual void Removed(HWND window, UINT id) = 0;
};
// Installs a screen's backend (null: headless again); it is told of every
// icon the model holds at once.
void SetBackend(Backend* backend);

// A tray started: it knows none of the icons. The model forgets them (the
// backend hears each removal) and posts "TaskbarCreated" to every top-level
// window of this process, hidden ones too.
void Restart();
// The number of "TaskbarCreated".
UINT TaskbarCreatedMessage();

// The user pointed at or clicked an icon: its window is posted the icon's
// callback message with the id and the mouse message (WM_LBUTTONDOWN, ...).
// False for an icon the model does not hold or one without a callback.
bool Notify(HWND window, UINT id, UINT mouseMessage);

// The pixels of an icon handle (an empty picture for null or a handle that
// is no picture).
Picture PictureOf(HICON icon);

}  // namespace velmar::notifyarea
