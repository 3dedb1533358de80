#pragma once
// The seam between the window model and a screen that shows it. Without a
// screen the model runs headless (tests, machines without a display); with
// one, top-level windows appear on it and its pointer and keys arrive as
// the usual window messages. Names no outside library.
#include <functional>

#include "platform/window/window.h"

namespace velmar::screen {

// What the window layer asks of a screen. Each call comes on the thread
// named, without locks of the window layer held.
class Backend {
 public:
  virtual ~Backend() = default;
  // The calling thread has handled everything sent and posted to it and is
  // about to wait: what its windows drew can be shown now.
  virtual void OnThreadIdle() {}
  // TranslateMessage of a key message that came from the screen (its extra
  // information is `extra`): posts the characters it types; true when it did.
  virtual bool TranslateKey(const MSG& msg, ULONG_PTR extra) { return false; }
  // The user pressed on a window's caption area (WM_NCLBUTTONDOWN with
  // HTCAPTION) or chose Move: the top-level window follows the pointer.
  // `pressedAt` is where the button went down (screen coordinates), when
  // the move starts from a press: the window keeps that point under the
  // pointer even if the pointer has travelled on before the move began.
  virtual void BeginMove(HWND top, const POINT* pressedAt = nullptr) {}
  // SetCapture/ReleaseCapture (null) on any thread.
  virtual void OnCaptureChanged(HWND capture) {}
  // The program made a top-level window the active one of its thread.
  virtual void OnActivated(HWND top) {}
  // SetCursor: the pointer's picture over this process's windows.
  virtual void OnCursorChanged(HCURSOR cursor) {}
};

// Installs the screen (null: back to headless).
void SetBackend(Backend* backend);
// True while a screen shows the windows of this process.
bool Present();
Backend* Current();

// Runs `task` on the thread of `hwnd` when that thread next takes a message,
// in order with what was posted to it; false when the thread has no queue.
bool RunOnWindowThread(HWND hwnd, std::function<void()> task);
// Posts an input message; while its receiver handles it, GetMessageExtraInfo
// gives `extra` (the screen's own number for the event).
bool PostInputMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, ULONG_PTR extra);

// Another program destroyed the screen's window for the top-level window
// `top` (any thread may tell). The window ends on its own thread as its
// user's close would end it, from that thread's dispatch and never inside a
// handler of the window, of its children or of the windows it owns: a
// modal dialog as its Cancel (its loop returns, the owner enabled and
// active; a dialog whose Cancel keeps it is shown again), any other window
// as DestroyWindow ends it.
void WindowGoneFromScreen(HWND top);
// True while that end waits: the screen shows nothing for the window.
bool GoneFromScreen(HWND top);

// The screen's size and its work area (without panels and docks), as the
// system metrics and SPI_GETWORKAREA report them.
void SetScreenArea(int width, int height, const RECT& workArea);

// Connects to the display named by `display` (null: $DISPLAY) through the
// screen library; false when there is none. `Stop` returns to headless.
bool Start(const char* display = nullptr);
void Stop();

}  // namespace velmar::screen
