// The animation control. There is no AVI decoder here: a clip the drawing
// layer can decode (an animated GIF, or a still picture) is played frame by
// frame on a timer of the control's own thread; any other existing file is
// opened and tracked but shows only the background.
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/controls/controls_internal.h"
#include "platform/controls/ctl_testing.h"
#include "platform/core/utf.h"
#include "platform/gdi/animation.h"

namespace velmar::ctl {

// Asked by tests on the control's own thread: lParam is a testing::AnimationInfo.
constexpr UINT kReadInfo = WM_USER + 0x1F0;

namespace {

constexpr UINT_PTR kFrameTimer = 1;
// A frame without a display time of its own stays this long.
constexpr int kDefaultFrameMs = 100;

struct AnimateState {
  std::u16string file;
  bool open = false;
  bool playing = false;
  int repeat = 0;  // cycles still to play; -1 without end
  int from = 0, to = 0;
  int frame = 0;
  std::unique_ptr<gdi::PictureFrames> clip;  // null when the file is not decoded
};

int FrameCount(const AnimateState& s) { return s.clip ? s.clip->FrameCount() : 0; }

void ShowFrameFor(HWND hwnd, AnimateState& s) {
  if (!s.clip) return;
  int ms = s.clip->Delay(s.frame);
  SetTimer(hwnd, kFrameTimer, static_cast<UINT>(ms > 0 ? std::max(ms, 10) : kDefaultFrameMs), nullptr);
}

void StopPlaying(HWND hwnd, AnimateState& s) {
  KillTimer(hwnd, kFrameTimer);
  if (!s.playing) return;
  s.playing = false;
  NotifyCommand(hwnd, ACN_STOP);
}

// The next frame of the cycle; at the end of a cycle the next one starts or
// the clip stops on its last frame.
void Advance(HWND hwnd, AnimateState& s) {
  if (s.frame < s.to) {
    ++s.frame;
  } else {
    if (s.repeat > 0) --s.repeat;
    if (s.repeat == 0) {
      StopPlaying(hwnd, s);
      return;
    }
    s.frame = s.from;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  ShowFrameFor(hwnd, s);
}

LRESULT AnimateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<AnimateState>(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PaintScope paint(hwnd);
      if (!paint.dc()) return 0;
      RECT r = ClientRect(hwnd);
      if (!(StyleOf(hwnd) & ACS_TRANSPARENT)) FillBackground(hwnd, paint.dc(), r, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
      if (s->clip) {
        SIZE size = s->clip->Size();
        POINT at{0, 0};
        if (StyleOf(hwnd) & ACS_CENTER) at = {(r.right - size.cx) / 2, (r.bottom - size.cy) / 2};
        s->clip->Draw(paint.dc(), s->frame, RECT{at.x, at.y, at.x + size.cx, at.y + size.cy});
      }
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
      if (wParam != kFrameTimer) break;
      if (s->playing) Advance(hwnd, *s);
      else KillTimer(hwnd, kFrameTimer);
      return 0;
    case ACM_OPENW: {
      auto* name = reinterpret_cast<LPCWSTR>(lParam);
      StopPlaying(hwnd, *s);
      s->open = false;
      s->file.clear();
      s->clip.reset();
      s->frame = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!name) return TRUE;  // closes the clip
      if (IS_INTRESOURCE(name)) return FALSE;
      std::string path = Utf16ToUtf8(name);
      for (char& c : path)
        if (c == '\\') c = '/';
      struct stat st {};
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FALSE;
      s->file = name;
      s->open = true;
      auto clip = std::make_unique<gdi::PictureFrames>();
      if (clip->Load(path)) s->clip = std::move(clip);
      s->from = 0;
      s->to = std::max(FrameCount(*s) - 1, 0);
      if (StyleOf(hwnd) & ACS_AUTOPLAY) SendMessageW(hwnd, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
      return TRUE;
    }
    case ACM_PLAY: {
      if (!s->open) return FALSE;
      int last = std::max(FrameCount(*s) - 1, 0);
      int from = LOWORD(lParam), to = HIWORD(lParam);
      if (to == 0xFFFF || to > last) to = last;
      if (from > to) return FALSE;
      s->from = from;
      s->to = to;
      s->frame = from;
      s->repeat = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (!s->playing) NotifyCommand(hwnd, ACN_START);
      s->playing = s->repeat != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (s->playing) ShowFrameFor(hwnd, *s);
      else KillTimer(hwnd, kFrameTimer);
      return TRUE;
    }
    case ACM_STOP:
      StopPlaying(hwnd, *s);
      return TRUE;
    case ACM_ISPLAYING: return s->playing;
    case kReadInfo: {
      auto* info = reinterpret_cast<testing::AnimationInfo*>(lParam);
      info->file = s->file;
      info->frames = FrameCount(*s);
      info->frame = s->frame;
      info->playing = s->playing;
      return TRUE;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterAnimateControl() { RegisterControlClass(ANIMATE_CLASSW, &AnimateProc); }

}  // namespace velmar::ctl

namespace velmar::testing {

AnimationInfo ReadAnimation(HWND animation) {
  AnimationInfo info;
  SendMessageW(animation, velmar::ctl::kReadInfo, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

}  // namespace velmar::testing
