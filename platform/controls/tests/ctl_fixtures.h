#pragma once
// A parent window that records what its controls tell it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"

namespace ctl_test {

struct Note {
  UINT code;
  UINT_PTR id;
  int item = -1;     // list rows
  int subItem = -1;  // list columns
  UINT newState = 0, oldState = 0;
  HTREEITEM newItem = nullptr, oldItem = nullptr;  // tree items
  UINT action = 0;
};

class Parent {
 public:
  explicit Parent(int width = 400, int height = 300);
  ~Parent();
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;

  HWND hwnd() const { return hwnd_; }
  HWND Child(const char16_t* cls, DWORD style, const RECT& r, int id, const char16_t* text = u"");

  std::vector<Note> notes;
  std::vector<std::pair<int, int>> commands;  // control id, notification code
  std::vector<std::pair<UINT, WPARAM>> scrolls;
  // Answers to WM_NOTIFY by code (e.g. to refuse a change).
  std::map<UINT, LRESULT> answers;
  std::function<LRESULT(NMHDR*)> onNotify;
  std::vector<UINT> Codes() const;

 private:
  static LRESULT Proc(HWND, UINT, WPARAM, LPARAM);
  HWND hwnd_;
};

// A 2 x 2 GIF of two frames: red for 100 ms, then green for 200 ms, looping.
std::string TwoFrameGif();
// Writes it to a fresh file of the process's temporary folder; the path.
std::string WriteTwoFrameGif(const std::string& name);

}  // namespace ctl_test
