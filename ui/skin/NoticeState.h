#pragma once
// The state the notice boxes share across threads: the current progress box
// (the one UpdateWindowCaption, GetDialogState and CloseWindowCaption act
// on), the link through which other threads reach a box, and the library's
// own handle of the skin loader.
//
// A progress box is a window on the thread that opened it (a window's
// thread, whose job works meanwhile), driven by that thread: the count, the
// question whether the user cancelled, the end. Those calls first take what
// was sent to the box since (the user's Cancel, its painting), so a caller
// that waits for its job between them keeps the box alive. Other threads
// never touch the box object: they go through its link (a window handle,
// flags, and whether the box is over), and ask the box's thread by message
// to show a count or to end; a closer waits for that end, handling the
// messages sent to its own thread meanwhile.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/core/types.h"
#include "platform/window/window.h"

class CImage;
class CWnd;

namespace notice {

// Messages a box's thread handles for other threads.
inline constexpr UINT kShowCountMessage = WM_USER + 0x600;  // wParam: the count
inline constexpr UINT kEndBoxMessage = WM_USER + 0x601;

struct BoxLink {
  BoxLink(int total, bool modal) : total(total), modal(modal) {}

  const int total;
  const bool modal;  // made by ShowModalMessageBox (else modeless)
  // Set on the box's thread when the user cancelled a progress box.
  std::atomic<bool> cancelled{false};

  std::mutex m;
  std::condition_variable changed;
  HWND window = nullptr;  // while the box has its window
  DWORD thread = 0;       // the thread the box runs on
  bool endRequested = false;
  bool finished = false;  // the box is over, its window gone
  bool countPending = false;
  int count = 0;          // the last count asked for before the window was there
};

// Makes `link` the current progress box; returns the one it replaces.
std::shared_ptr<BoxLink> MakeCurrent(std::shared_ptr<BoxLink> link);
// The current progress box (null when none).
std::shared_ptr<BoxLink> Current();
// Takes `link` out of the current place if it is still there.
void Forget(const std::shared_ptr<BoxLink>& link);
// Takes the current box out when the user cancelled it; null otherwise.
std::shared_ptr<BoxLink> TakeIfCancelled();
// Takes the current box out (null when none).
std::shared_ptr<BoxLink> TakeCurrent();

// Asks the box's thread to end the box and, from any other thread, waits
// until it is over (a modeless box is not waited for). Nothing for a null
// link or a box already ended.
void EndBox(const std::shared_ptr<BoxLink>& link);
// On the box's own thread: handles what its window and controls were sent
// or posted since (input, painting, timers). Nothing on another thread.
void TakeBoxMessages(const std::shared_ptr<BoxLink>& link);
// Shows a count on the box, now when it has its window, else once it has.
void ShowCount(const std::shared_ptr<BoxLink>& link, int count);

// The skin loader: loaded with the first living box and let go with the last
// (boxes of several threads may live at once), never unmapped; the next box
// loads it again. Its exports are looked up by name at every call.
void HoldSkinLoader();
void ReleaseSkinLoader();
void LoadCtrlProperty(CWnd* control, LPCWSTR className, LPCWSTR section, LPCWSTR key);
void LoadDialogImage(CWnd* window, LPCWSTR section, LPCWSTR key, CImage* image);

}  // namespace notice
