// The animation control: AVI clips are checked and tracked, not decoded.
#include <sys/stat.h>

#include "platform/controls/controls_internal.h"
#include "platform/core/utf.h"

namespace velmar::ctl {

namespace {

struct AnimateState {
  std::u16string file;
  bool open = false;
  bool playing = false;
  int repeat = 0;
  int from = 0, to = -1;
};

LRESULT AnimateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<AnimateState>(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PaintScope paint(hwnd);
      // The clips are not decoded here: the control shows its background.
      if (paint.dc() && !(StyleOf(hwnd) & ACS_TRANSPARENT)) {
        RECT r = ClientRect(hwnd);
        FillBackground(hwnd, paint.dc(), r, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
      }
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case ACM_OPENW: {
      auto* name = reinterpret_cast<LPCWSTR>(lParam);
      bool wasPlaying = s->playing;
      s->playing = false;
      s->open = false;
      s->file.clear();
      if (wasPlaying) NotifyCommand(hwnd, ACN_STOP);
      if (!name) return TRUE;  // closes the clip
      if (IS_INTRESOURCE(name)) return FALSE;
      std::string path = Utf16ToUtf8(name);
      for (char& c : path)
        if (c == '\\') c = '/';
      struct stat st {};
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FALSE;
      s->file = name;
      s->open = true;
      if (StyleOf(hwnd) & ACS_AUTOPLAY) {
        s->playing = true;
        s->repeat = -1;
        NotifyCommand(hwnd, ACN_START);
      }
      return TRUE;
    }
    case ACM_PLAY:
      if (!s->open) return FALSE;
      s->repeat = static_cast<int>(static_cast<INT_PTR>(wParam));
      s->from = static_cast<SHORT>(LOWORD(lParam));
      s->to = static_cast<SHORT>(HIWORD(lParam));
      if (!s->playing) NotifyCommand(hwnd, ACN_START);
      s->playing = s->repeat != 0;
      return TRUE;
    case ACM_STOP:
      if (s->playing) {
        s->playing = false;
        NotifyCommand(hwnd, ACN_STOP);
      }
      return TRUE;
    case ACM_ISPLAYING: return s->playing;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterAnimateControl() { RegisterControlClass(ANIMATE_CLASSW, &AnimateProc); }

}  // namespace velmar::ctl
