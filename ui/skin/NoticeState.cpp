#include "ui/skin/NoticeState.h"

#include <atomic>
#include <chrono>

#include "platform/core/module.h"
#include "platform/core/sync.h"
#include "platform/window/window.h"
#include "ui/toolkit/SkinLibraries.h"

namespace notice {

namespace {

// How long a closer on another thread waits for a box to end; after that it
// goes on (the box's thread still ends the box and releases it on its own).
constexpr auto kEndWait = std::chrono::seconds(5);

std::mutex g_currentLock;
std::shared_ptr<BoxLink> g_current;

std::mutex g_skinLock;
HMODULE g_skinLoader = nullptr;
int g_boxes = 0;

template <class Fn>
Fn SkinExport(const char* name) {
  std::lock_guard<std::mutex> g(g_skinLock);
  if (!g_skinLoader) g_skinLoader = LoadLibraryW(toolkit::kThemeLoaderFile);
  return g_skinLoader ? reinterpret_cast<Fn>(GetProcAddress(g_skinLoader, name)) : nullptr;
}

}  // namespace

std::shared_ptr<BoxLink> MakeCurrent(std::shared_ptr<BoxLink> link) {
  std::lock_guard<std::mutex> g(g_currentLock);
  std::swap(g_current, link);
  return link;
}

std::shared_ptr<BoxLink> Current() {
  std::lock_guard<std::mutex> g(g_currentLock);
  return g_current;
}

void Forget(const std::shared_ptr<BoxLink>& link) {
  std::lock_guard<std::mutex> g(g_currentLock);
  if (g_current == link) g_current.reset();
}

std::shared_ptr<BoxLink> TakeIfCancelled() {
  std::lock_guard<std::mutex> g(g_currentLock);
  if (!g_current || !g_current->cancelled) return nullptr;
  return std::move(g_current);
}

std::shared_ptr<BoxLink> TakeCurrent() {
  std::lock_guard<std::mutex> g(g_currentLock);
  return std::move(g_current);
}

void EndBox(const std::shared_ptr<BoxLink>& link) {
  if (!link) return;
  HWND window;
  DWORD thread;
  {
    std::lock_guard<std::mutex> g(link->m);
    if (link->finished) return;
    link->endRequested = true;
    window = link->window;
    thread = link->thread;
  }
  // A box without its window yet ends as soon as it has one.
  if (window) {
    if (thread == GetCurrentThreadId()) SendMessageW(window, kEndBoxMessage, 0, 0);
    else PostMessageW(window, kEndBoxMessage, 0, 0);
  }
  if (!link->modal || thread == GetCurrentThreadId()) return;
  auto deadline = std::chrono::steady_clock::now() + kEndWait;
  std::unique_lock<std::mutex> lock(link->m);
  while (!link->finished && std::chrono::steady_clock::now() < deadline) {
    lock.unlock();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // hands this thread's sent messages over
    lock.lock();
    link->changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return link->finished; });
  }
}

void TakeBoxMessages(const std::shared_ptr<BoxLink>& link) {
  HWND window;
  {
    std::lock_guard<std::mutex> g(link->m);
    if (link->finished || link->thread != GetCurrentThreadId()) return;
    window = link->window;
  }
  MSG msg;
  // The filter takes the box's controls' messages too; the box may go while
  // one of them is handled (its end, a count at its total).
  while (window && IsWindow(window) && PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
    if (IsDialogMessageW(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void ShowCount(const std::shared_ptr<BoxLink>& link, int count) {
  HWND window;
  {
    std::lock_guard<std::mutex> g(link->m);
    if (link->finished) return;
    window = link->window;
    if (!window) {
      link->countPending = true;
      link->count = count;
      return;
    }
  }
  SendMessageW(window, kShowCountMessage, static_cast<WPARAM>(count), 0);
}

void HoldSkinLoader() {
  std::lock_guard<std::mutex> g(g_skinLock);
  ++g_boxes;
  if (!g_skinLoader) g_skinLoader = LoadLibraryW(toolkit::kThemeLoaderFile);
}

void ReleaseSkinLoader() {
  std::lock_guard<std::mutex> g(g_skinLock);
  // The handle goes with the last box; the library stays mapped, as the
  // toolkit leaves it, since the windows of the program use it too.
  if (--g_boxes == 0) g_skinLoader = nullptr;
}

void LoadCtrlProperty(CWnd* control, LPCWSTR className, LPCWSTR section, LPCWSTR key) {
  if (auto load = SkinExport<PFN_LoadCtrlProperty>(toolkit::kLoadCtrlProperty)) load(control, className, section, key);
}

void LoadDialogImage(CWnd* window, LPCWSTR section, LPCWSTR key, CImage* image) {
  if (auto load = SkinExport<PFN_LoadDialogImage>(toolkit::kLoadDialogImage)) load(window, section, key, image);
}

}  // namespace notice
