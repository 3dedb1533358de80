#include "ui/skin/SkinFonts.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/sync.h"

namespace skin {

namespace {

std::mutex g_lock;
// Each font the loader made, with the windows it was given to.
std::map<HFONT, std::set<HWND>> g_fonts;

HFONT FontOf(HWND window) { return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)); }

// A window of another thread is not asked (that would wait for its thread):
// it counts as still holding the font.
bool Holds(HWND window, HFONT font) {
  if (!IsWindow(window)) return false;
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return true;
  return FontOf(window) == font;
}

// A window of the dialog around `near` that holds the font, or null.
HWND HolderNear(HWND near, HFONT font) {
  HWND root = near && IsWindow(near) ? GetAncestor(near, GA_ROOT) : nullptr;
  if (!root) return nullptr;
  if (Holds(root, font)) return root;
  struct Search {
    HFONT font;
    HWND holder;
  } search{font, nullptr};
  EnumChildWindows(
      root,
      [](HWND window, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (!Holds(window, s->font)) return TRUE;
        s->holder = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.holder;
}

}  // namespace

void GiveFont(HFONT font, std::initializer_list<HWND> windows) {
  if (!font) return;
  std::set<HFONT> replaced;
  HWND near = nullptr;
  for (HWND window : windows) {
    if (!window) continue;
    if (!near) near = window;
    HFONT old = FontOf(window);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (old && old != font) replaced.insert(old);
  }

  // Candidates: fonts of ours just replaced, and fonts whose windows are gone.
  std::vector<std::pair<HFONT, std::set<HWND>>> candidates;
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto& holders = g_fonts[font];
    for (HWND window : windows)
      if (window) holders.insert(window);
    for (auto& [f, hs] : g_fonts) {
      if (f == font) continue;
      bool gone = true;
      for (HWND h : hs) gone = gone && !IsWindow(h);
      if (gone || replaced.count(f)) candidates.emplace_back(f, hs);
    }
  }
  for (auto& [f, hs] : candidates) {
    std::set<HWND> still;
    for (HWND h : hs)
      if (Holds(h, f)) still.insert(h);
    // A window given the font by someone else holds it as well.
    if (still.empty())
      if (HWND other = HolderNear(near, f)) still.insert(other);
    std::lock_guard<std::mutex> g(g_lock);
    if (!still.empty()) {
      g_fonts[f] = std::move(still);
      continue;
    }
    g_fonts.erase(f);
    DeleteObject(f);
  }
}

bool KeepsFont(HFONT font) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_fonts.count(font) != 0;
}

}  // namespace skin
