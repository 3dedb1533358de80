// The notification area's model: the icons of this process, as the shell
// keeps them, and the screen backend that shows them.
#include <algorithm>
#include <mutex>

#include "platform/controls/shellapi.h"
#include "platform/core/sync.h"
#include "platform/gdi/surface.h"

namespace velmar::notifyarea {

namespace {

// `changes` orders every change with its report to the backend, so a
// backend hears them in the order the model took them; `state` guards the
// icons alone, so a click can be told while a change is being shown.
struct Area {
  std::mutex changes;
  std::mutex state;
  std::vector<Icon> icons;
  Backend* backend = nullptr;
};

Area& A() {
  // Allocated once and not freed, so code that runs during static destruction can still use the
  // model.
  static auto* a = new Area();
  return *a;
}

std::u16string TipOf(const NOTIFYICONDATAW& d) {
  const size_t limit = std::size(d.szTip) - 1;
  // Stops at the first null or one short of the array, so an unterminated tip is cut there and
  // nothing past `szTip` is read.
  size_t n = 0;
  while (n < limit && d.szTip[n]) ++n;
  return std::u16string(d.szTip, n);
}

// Fields whose flag is clear keep their value: the old one on NIM_MODIFY, the default on NIM_ADD.
void Apply(Icon& icon, const NOTIFYICONDATAW& d, const Picture& picture) {
  if (d.uFlags & NIF_MESSAGE) icon.callbackMessage = d.uCallbackMessage;
  if (d.uFlags & NIF_ICON) icon.picture = picture;
  if (d.uFlags & NIF_TIP) icon.tip = TipOf(d);
}

// Window and id together identify an icon, so two windows may use the same id. The caller holds
// `state`.
std::vector<Icon>::iterator Find(std::vector<Icon>& icons, HWND window, UINT id) {
  return std::find_if(icons.begin(), icons.end(), [&](const Icon& i) { return i.window == window && i.id == id; });
}

}  // namespace

Picture PictureOf(HICON icon) {
  Picture p;
  gdi::PixelView px{};
  if (!icon || !gdi::BitmapPixels(icon, &px) || px.width <= 0 || px.height <= 0) return p;
  p.width = px.width;
  p.height = px.height;
  p.pixels.reserve(static_cast<size_t>(px.width) * px.height);
  for (int y = 0; y < px.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(px.data + static_cast<size_t>(y) * px.stride);
    // A picture without alpha is made opaque: 0x00336699 becomes 0xFF336699.
    for (int x = 0; x < px.width; ++x) p.pixels.push_back(px.alpha ? row[x] : (row[x] | 0xFF000000u));
  }
  return p;
}

std::vector<Icon> Icons() {
  std::lock_guard<std::mutex> g(A().state);
  return A().icons;
}

void SetBackend(Backend* backend) {
  // Held across the swap and the replay, so a new backend hears of the existing icons before any
  // later change.
  std::lock_guard<std::mutex> order(A().changes);
  A().backend = backend;
  if (backend)
    for (const Icon& icon : Icons()) backend->Added(icon);
}

UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(u"TaskbarCreated");
  return message;
}

void Restart() {
  {
    std::lock_guard<std::mutex> order(A().changes);
    std::vector<Icon> gone;
    {
      std::lock_guard<std::mutex> g(A().state);
      // The swap empties the model under `state`; the backend is then told from the local list
      // with `state` free.
      gone.swap(A().icons);
    }
    if (A().backend)
      for (const Icon& icon : gone) A().backend->Removed(icon.window, icon.id);
  }
  const UINT created = TaskbarCreatedMessage();
  EnumWindows(
      [](HWND hwnd, LPARAM message) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (pid == GetCurrentProcessId()) PostMessageW(hwnd, static_cast<UINT>(message), 0, 0);
        return TRUE;
      },
      static_cast<LPARAM>(created));
}

// The callback message is copied under `state` and posted after it is released. False means an
// unknown icon, no callback message, or a failed post.
bool Notify(HWND window, UINT id, UINT mouseMessage) {
  UINT callback = 0;
  {
    std::lock_guard<std::mutex> g(A().state);
    auto it = Find(A().icons, window, id);
    if (it == A().icons.end()) return false;
    callback = it->callbackMessage;
  }
  return callback != 0 && PostMessageW(window, callback, id, static_cast<LPARAM>(mouseMessage));
}

}  // namespace velmar::notifyarea

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  using namespace velmar::notifyarea;
  if (!data) return FALSE;
  Area& a = A();
  // Held until the backend has been told. The mutex is not recursive, so a backend must not call
  // this function, SetBackend or Restart from inside its report.
  std::lock_guard<std::mutex> order(a.changes);
  // Read before the lock: the drawing layer has locks of its own.
  const Picture picture = (data->uFlags & NIF_ICON) ? PictureOf(data->hIcon) : Picture{};
  // A copy for the backend, which is called once `state` is free and the vector may no longer be
  // read.
  Icon shown;
  {
    std::lock_guard<std::mutex> g(a.state);
    auto it = Find(a.icons, data->hWnd, data->uID);
    switch (message) {
      case NIM_ADD:
        // Adding an icon that is already there fails and leaves the existing one as it was.
        if (it != a.icons.end() || !IsWindow(data->hWnd)) return FALSE;
        shown.window = data->hWnd;
        shown.id = data->uID;
        Apply(shown, *data, picture);
        a.icons.push_back(shown);
        break;
      case NIM_MODIFY:
        if (it == a.icons.end()) return FALSE;
        Apply(*it, *data, picture);
        shown = *it;
        break;
      case NIM_DELETE:
        if (it == a.icons.end()) return FALSE;
        a.icons.erase(it);
        break;
      // Unknown messages leave here, so the last branch below can only be NIM_DELETE.
      default: return FALSE;
    }
  }
  if (a.backend) {
    if (message == NIM_ADD) a.backend->Added(shown);
    else if (message == NIM_MODIFY) a.backend->Changed(shown);
    else a.backend->Removed(data->hWnd, data->uID);
  }
  return TRUE;
}
