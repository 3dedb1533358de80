/*
 * Builds a top-level window that acts as the owner of the controls under test and writes down what
 * they send it. Child creates a control inside it, and messages from that control arrive at the
 * static Proc, which finds the Parent object through a map from window handle to object.
 * Notifications, commands and scroll requests are stored in the public vectors, which tests clear
 * and read. The reply to a notification comes from onNotify if set, otherwise from answers.
 */
#include "platform/controls/tests/ctl_fixtures.h"

#include <filesystem>
#include <fstream>
#include <mutex>

namespace ctl_test {

namespace {
std::map<HWND, Parent*>& Parents() {
  static std::map<HWND, Parent*> m;
  return m;
}
}  // namespace

Parent::Parent(int width, int height) {
  // A class name can be registered once per process, while each test makes its own Parent.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Parent::Proc;
    wc.lpszClassName = u"ControlsTestParent";
    RegisterClassW(&wc);
  });
  // Messages sent during creation reach Proc before the map holds this handle, so they get default
  // handling and are not recorded.
  hwnd_ = CreateWindowExW(0, u"ControlsTestParent", u"Controls test", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                          nullptr, nullptr, nullptr);
  Parents()[hwnd_] = this;
}

Parent::~Parent() {
  // The entry outlives the window, so notices sent while the children go still find this object.
  DestroyWindow(hwnd_);
  Parents().erase(hwnd_);
}

HWND Parent::Child(const char16_t* cls, DWORD style, const RECT& r, int id, const char16_t* text) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

std::vector<UINT> Parent::Codes() const {
  std::vector<UINT> out;
  for (const auto& n : notes) out.push_back(n.code);
  return out;
}

LRESULT Parent::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = Parents().find(hwnd);
  Parent* p = it == Parents().end() ? nullptr : it->second;
  if (!p) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h->code == NM_CUSTOMDRAW && !p->onNotify) return CDRF_DODEFAULT;
      Note n{h->code, h->idFrom};
      WCHAR cls[32] = {0};
      GetClassNameW(h->hwndFrom, cls, 32);
      std::u16string c(cls);
      // The cast is valid only for codes that carry an NMLISTVIEW. The excluded ones come with
      // other structures, whose bytes would be misread as rows and states.
      if (c == WC_LISTVIEWW && h->code != NM_CUSTOMDRAW && h->code != NM_SETFOCUS && h->code != NM_KILLFOCUS &&
          h->code != LVN_KEYDOWN && h->code != LVN_GETDISPINFOW) {
        auto* lv = reinterpret_cast<NMLISTVIEW*>(lParam);
        n.item = lv->iItem;
        n.subItem = lv->iSubItem;
        n.newState = lv->uNewState;
        n.oldState = lv->uOldState;
      } else if (c == WC_TREEVIEWW && h->code != NM_CUSTOMDRAW && h->code != NM_CLICK && h->code != NM_DBLCLK &&
                 h->code != NM_RCLICK && h->code != NM_SETFOCUS && h->code != NM_KILLFOCUS && h->code != TVN_KEYDOWN) {
        auto* tv = reinterpret_cast<NMTREEVIEWW*>(lParam);
        n.newItem = tv->itemNew.hItem;
        n.oldItem = tv->itemOld.hItem;
        n.action = tv->action;
      }
      // Paint and focus notices are left out, so tests can compare whole code sequences.
      if (h->code != NM_CUSTOMDRAW && h->code != NM_SETFOCUS && h->code != NM_KILLFOCUS) p->notes.push_back(n);
      if (p->onNotify) return p->onNotify(h);
      auto a = p->answers.find(h->code);
      return a == p->answers.end() ? 0 : a->second;
    }
    case WM_COMMAND:
      if (lParam) p->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: p->scrolls.emplace_back(LOWORD(wParam), static_cast<WPARAM>(HIWORD(wParam))); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

std::string TwoFrameGif() {
  static const char kGif[] =
      "\x47\x49\x46\x38\x39\x61\x02\x00\x02\x00\x81\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\x00\x00\x00\x00\x21\xff\x0b"
      "\x4e\x45\x54\x53\x43\x41\x50\x45\x32\x2e\x30\x03\x01\x00\x00\x00\x21\xf9\x04\x04\x0a\x00\x00\x00\x2c\x00\x00\x00"
      "\x00\x02\x00\x02\x00\x00\x02\x03\x04\x08\x14\x00\x21\xf9\x04\x04\x14\x00\x00\x00\x2c\x00\x00\x00\x00\x02\x00\x02"
      "\x00\x00\x02\x03\x4c\x98\x14\x00\x3b";
  // The explicit length keeps the zero bytes inside the data, and the minus one drops the
  // literal's terminator.
  return std::string(kGif, sizeof kGif - 1);
}

std::string WriteTwoFrameGif(const std::string& name) {
  std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << TwoFrameGif();
  return path;
}

}  // namespace ctl_test
