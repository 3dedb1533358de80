#pragma once
// Inside the controls library: the list view's state and the helpers its
// files share (listview.cpp: layout, geometry and the window procedure;
// listview_items.cpp: items, columns, groups and their state;
// listview_paint.cpp: painting; listview_input.cpp: mouse, keys and scrolling;
// listview_scroll.cpp: the scroll bars).
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/controls_internal.h"

namespace velmar::ctl::lv {

struct LvItem {
  std::vector<std::u16string> text;  // by sub-item
  bool textCallback = false;
  int image = 0;
  LPARAM param = 0;
  UINT state = 0;
  int indent = 0;
  int group = -1;
};

struct LvGroup {
  int id = 0;
  std::u16string header;
  UINT state = LVGS_NORMAL;
  UINT align = LVGA_HEADER_LEFT;
};

struct LvRow {
  bool group = false;
  int index = 0;  // item index, or group position
  int y = 0;      // content coordinates, before scrolling
  int h = 0;
};

struct ListState {
  HWND header = nullptr;
  std::vector<LvItem> items;
  DWORD exStyle = 0;
  HIMAGELIST normal = nullptr, small = nullptr, stateImages = nullptr;
  COLORREF bk = GetSysColor(COLOR_WINDOW);
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF textBk = GetSysColor(COLOR_WINDOW);
  HBITMAP bkImage = nullptr;
  bool bkTile = false;
  int scroll = 0;   // pixels of content scrolled off the top
  int hscroll = 0;  // pixels of the columns scrolled off the left
  int selectionMark = -1;
  int hot = -1;
  bool groupView = false;
  std::vector<LvGroup> groups;
  bool lDown = false;
  POINT downAt{0, 0};
  int downItem = -1;
  bool dragSent = false;
  // A press on a row already among several selected keeps them, so they can
  // be dragged together; released without a drag, it selects that row only.
  bool pressOnSelection = false;
  bool rDown = false;
  // A scroll bar part held down with the left button, where the pointer
  // is, and where the thumb was taken.
  int barPart = 0;
  POINT barAt{0, 0};
  int barGrip = 0;

  ~ListState() {
    if (bkImage) DeleteObject(bkImage);
  }
};

// ---- layout and geometry (listview.cpp)
HFONT FontOf(HWND hwnd);
int FontHeight(HWND hwnd);
inline int HeaderHeight(HWND hwnd) { return FontHeight(hwnd) + 8; }
inline bool IsReport(HWND hwnd) { return (StyleOf(hwnd) & LVS_TYPEMASK) == LVS_REPORT; }
// A list whose rows are its owner's (LVS_OWNERDATA): it keeps their count and
// states, and asks for their texts and pictures with LVN_GETDISPINFO.
inline bool OwnerData(HWND hwnd) { return (StyleOf(hwnd) & LVS_OWNERDATA) != 0; }
// The header's height when it is shown, else 0.
int HeaderShown(HWND hwnd);
int RowHeight(HWND hwnd, const ListState& s);
inline int Columns(const ListState& s) {
  return s.header ? static_cast<int>(SendMessageW(s.header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}
HDITEMW ColumnInfo(const ListState& s, int col, UINT mask, char16_t* buf = nullptr, int size = 0);
std::pair<int, int> ColumnSpan(const ListState& s, int col);
int TotalWidth(const ListState& s);
std::vector<LvRow> Layout(HWND hwnd, const ListState& s);
inline int ContentTop(HWND hwnd, const ListState& s) { return HeaderShown(hwnd) - s.scroll; }
// The whole row of an item in client coordinates; false when it is not laid out.
bool ItemBounds(HWND hwnd, const ListState& s, int item, RECT& out);
int StateImageWidth(const ListState& s);
int SmallImageWidth(const ListState& s);
int HitTest(HWND hwnd, ListState& s, POINT p, UINT* flags, int* subItem);
void EnsureVisible(HWND hwnd, ListState& s, int item);
void PositionHeader(HWND hwnd, ListState& s);

// ---- items, columns, groups and their state (listview_items.cpp)
std::u16string ItemText(HWND hwnd, ListState& s, int item, int sub);
int ItemImage(HWND hwnd, ListState& s, int item);
// Changes an item's state with the notifications; false when the parent refused.
bool SetState(HWND hwnd, ListState& s, int item, UINT state, UINT mask);
void ApplyState(HWND hwnd, ListState& s, int item, UINT state, UINT mask);
void SelectOnly(HWND hwnd, ListState& s, int item);
void FillItem(HWND hwnd, ListState& s, int index, const LVITEMW& in);
int SortedPosition(const ListState& s, const std::u16string& text, bool descending);
void DeleteItemAt(HWND hwnd, ListState& s, int index, bool notify);
void DeleteAll(HWND hwnd, ListState& s);
// The LVM_ messages; nothing for any other message.
std::optional<LRESULT> ItemMessage(HWND hwnd, const std::shared_ptr<ListState>& s, UINT msg, WPARAM wParam,
                                   LPARAM lParam);

// ---- scroll bars (listview_scroll.cpp)
// Where the rows show and the parts of each scroll bar (empty rectangles
// where a bar is not needed), with the content's size in pixels.
struct ScrollParts {
  RECT view;
  RECT vbar, up, down, vthumb;
  RECT hbar, left, right, hthumb;
  RECT corner;
  int contentW, contentH;
};
inline constexpr UINT_PTR kScrollRepeatTimer = 0x4C565352;
int ContentHeight(HWND hwnd, const ListState& s);
ScrollParts PartsOf(HWND hwnd, const ListState& s);
// Scrolls to the offsets, kept within the content; false when nothing moved.
bool ScrollTo(HWND hwnd, ListState& s, int x, int y);
void PaintScrollBars(HWND hwnd, const ListState& s, HDC dc);
// The left button on a scroll bar (true when the press was on one), the
// pointer moving while it is held, its repeat timer and its release.
bool PressScrollBar(HWND hwnd, ListState& s, POINT at);
bool DragScrollBar(HWND hwnd, ListState& s, POINT at);
void RepeatScrollBar(HWND hwnd, ListState& s);
bool ReleaseScrollBar(HWND hwnd, ListState& s);
// WM_VSCROLL, WM_HSCROLL and WM_MOUSEWHEEL.
std::optional<LRESULT> ScrollMessage(HWND hwnd, ListState& s, UINT msg, WPARAM wParam);

// ---- painting (listview_paint.cpp)
void PaintList(HWND hwnd);

// ---- the user: mouse, keys, scrolling, focus, the header's notices
// (listview_input.cpp); nothing for any other message.
std::optional<LRESULT> InputMessage(HWND hwnd, const std::shared_ptr<ListState>& s, UINT msg, WPARAM wParam,
                                    LPARAM lParam);

}  // namespace velmar::ctl::lv

namespace velmar::ctl {
// The header control's window procedure (header.cpp).
LRESULT HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}  // namespace velmar::ctl
