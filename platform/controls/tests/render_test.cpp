// A dialog rendered to PNG shows its controls where their rectangles say;
// painting goes through WM_ERASEBKGND and WM_PAINT with DCs on the window's
// surface; the animated picture plays its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/controls/paint.h"
#include "platform/controls/picture.h"
#include "platform/controls/tests/ctl_fixtures.h"
#include "platform/core/utf.h"
#include "platform/gdi/image.h"
#include "platform/gdi/surface.h"
#include "platform/window/testing.h"

namespace {

enum : UINT { kDialog = 5100, kEdit = 1001, kList = 1002 };

const RECT kButton{10, 150, 90, 175}, kEditRect{10, 10, 150, 32}, kListRect{160, 10, 390, 140};

void RegisterDialog() {
  velmar::DialogTemplate t;
  t.id = kDialog;
  t.title = u"Render test";
  t.rect = RECT{0, 0, 400, 190};
  t.style = WS_POPUP | WS_VISIBLE;
  t.items = {
      {u"Button", u"OK", IDOK, kButton, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON},
      {u"Edit", u"", kEdit, kEditRect, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL},
      {WC_LISTVIEWW, u"", kList, kListRect, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS},
  };
  velmar::RegisterDialogTemplate(t);
}

class RenderDialog : public CDialog {
 public:
  RenderDialog() : CDialog(kDialog) {}
  CListCtrl m_list;

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kList, m_list); }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_list.InsertColumn(0, u"Name", LVCFMT_LEFT, 120);
    m_list.InsertColumn(1, u"Number", LVCFMT_LEFT, 100);
    m_list.InsertItem(0, u"Alice");
    m_list.SetItemText(0, 1, u"111");
    m_list.InsertItem(1, u"Bob");
    m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    return TRUE;
  }
};

int Dark(const CImage& img, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      COLORREF c = img.GetPixel(x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) ++n;
    }
  return n;
}

std::string TempPng(const char* name) {
  return std::filesystem::temp_directory_path().string() + "/" + name + std::to_string(getpid()) + ".png";
}

}  // namespace

TEST(CtlRender, DialogControlsAppearWhereTheirRectanglesSay) {
  RegisterDialog();
  RenderDialog dlg;
  ASSERT_TRUE(dlg.Create(kDialog));
  std::string png = TempPng("velmar-render-");
  ASSERT_TRUE(velmar::RenderWindowToPng(dlg.GetSafeHwnd(), png));
  CImage img;
  ASSERT_EQ(img.Load(velmar::Utf8ToUtf16(png).c_str()), S_OK);
  std::filesystem::remove(png);
  EXPECT_EQ(img.GetWidth(), 400);
  EXPECT_EQ(img.GetHeight(), 190);

  const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(img.GetPixel(5, 5), face);       // the dialog's own background
  EXPECT_EQ(img.GetPixel(100, 100), face);
  // Edit: a sunken border and a white inside.
  EXPECT_EQ(img.GetPixel(kEditRect.left, 20), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(img.GetPixel(kEditRect.right - 5, 20), window);
  // Button: a raised frame in the face colour, the default button's black frame, its caption in the middle.
  EXPECT_EQ(img.GetPixel(kButton.left, kButton.top), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(img.GetPixel(kButton.left + 1, kButton.top + 1), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(img.GetPixel(kButton.left + 5, kButton.top + 5), face);
  EXPECT_GT(Dark(img, RECT{kButton.left + 20, kButton.top + 4, kButton.right - 20, kButton.bottom - 4}), 5);
  EXPECT_EQ(Dark(img, RECT{kButton.right + 2, kButton.top, kButton.right + 40, kButton.bottom}), 0);
  // List: the header's face at the top, the selected row highlighted, white below the rows.
  RECT header{};
  GetWindowRect(reinterpret_cast<HWND>(dlg.m_list.SendMessage(LVM_GETHEADER)), &header);
  int headerHeight = header.bottom - header.top;
  EXPECT_GT(headerHeight, 10);
  RECT row{};
  dlg.m_list.GetItemRect(0, &row, LVIR_LABEL);
  EXPECT_EQ(row.top, headerHeight);
  EXPECT_EQ(img.GetPixel(kListRect.left + row.right - 10, kListRect.top + row.top + 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_GT(Dark(img, RECT{kListRect.left + 2, kListRect.top + 2, kListRect.left + 60, kListRect.top + headerHeight - 2}), 3);
  EXPECT_EQ(img.GetPixel(kListRect.left + 50, kListRect.bottom - 5), window);
  dlg.DestroyWindow();
}

// A multi-line edit that scrolls sideways keeps a long value on one line,
// centred in its box, where a word-wrapping one breaks it into lines.
TEST(CtlRender, AMultiLineEditThatScrollsSidewaysBreaksNoLongValue) {
  RegisterDialog();
  RenderDialog dlg;
  ASSERT_TRUE(dlg.Create(kDialog));
  const RECT box{10, 40, 185, 68};
  auto bands = [&](DWORD style) {
    CEdit edit;
    edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | style, CRect(box), &dlg, 1050);
    edit.SetWindowText(u"DE//Berlin/Unter den Linden 1//10117/");
    std::string png = TempPng("velmar-edit-lines-");
    EXPECT_TRUE(velmar::RenderWindowToPng(dlg.GetSafeHwnd(), png));
    edit.DestroyWindow();
    CImage img;
    EXPECT_EQ(img.Load(velmar::Utf8ToUtf16(png).c_str()), S_OK);
    std::filesystem::remove(png);
    // The runs of pixel rows inside the border that hold text.
    std::vector<std::pair<int, int>> runs;
    for (int y = box.top + 2; y < box.bottom - 2; ++y) {
      if (Dark(img, RECT{box.left + 3, y, box.right - 3, y + 1}) == 0) continue;
      if (!runs.empty() && runs.back().second == y - 1) runs.back().second = y;
      else runs.push_back({y, y});
    }
    return runs;
  };
  // One line: one run of rows, no higher than a line, in the middle.
  const auto oneLine = bands(ES_AUTOHSCROLL);
  ASSERT_EQ(oneLine.size(), 1u);
  EXPECT_LT(oneLine[0].second - oneLine[0].first, 16);
  const int middle = (box.top + box.bottom) / 2;
  EXPECT_LE(std::abs((oneLine[0].first + oneLine[0].second) / 2 - middle), 2);
  // Wrapped: the text runs from the top to the bottom of the box.
  const auto wrapped = bands(0);
  ASSERT_FALSE(wrapped.empty());
  EXPECT_GE(wrapped.back().second - wrapped.front().first, 16);
  dlg.DestroyWindow();
}

namespace {

// The pixels of `box` in the window as it draws itself.
std::vector<COLORREF> PixelsOf(CWnd& window, const RECT& box) {
  HBITMAP pic = velmar::RenderWindow(window.GetSafeHwnd());
  EXPECT_NE(pic, nullptr);
  std::vector<COLORREF> all;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) all.push_back(velmar::gdi::BitmapPixel(pic, x, y));
  DeleteObject(pic);
  return all;
}

}  // namespace

// A box of several lines draws no caret; with the keys' focus it is
// outlined inside its border, and only then.
TEST(CtlRender, AFocusedMultiLineEditIsOutlined) {
  RegisterDialog();
  RenderDialog dlg;
  ASSERT_TRUE(dlg.Create(kDialog));
  const RECT box{10, 40, 185, 100};
  for (DWORD style : {DWORD{0}, DWORD{ES_READONLY}}) {
    CEdit edit;
    edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | style, CRect(box), &dlg, 1050);
    edit.SetWindowText(u"Phone\r\nMessages: 5");
    auto pixels = [&] { return PixelsOf(dlg, box); };
    auto changed = [](const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
      int n = 0;
      for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
      return n;
    };
    ::SetFocus(GetDlgItem(dlg.GetSafeHwnd(), kEdit));
    const auto without = pixels();
    ::SetFocus(edit.GetSafeHwnd());
    EXPECT_GT(changed(without, pixels()), 100) << style;  // the outline's dots round the box
    ::SetFocus(GetDlgItem(dlg.GetSafeHwnd(), kEdit));
    EXPECT_EQ(changed(without, pixels()), 0) << style;
    edit.DestroyWindow();
  }
  dlg.DestroyWindow();
}

// The text of such a box lies inside its focus outline: no letter, the
// first one included, sits under the dotted line.
TEST(CtlRender, AFocusedMultiLineEditKeepsItsTextInsideTheOutline) {
  RegisterDialog();
  RenderDialog dlg;
  ASSERT_TRUE(dlg.Create(kDialog));
  const RECT box{10, 40, 185, 100};
  CEdit edit;
  edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, CRect(box), &dlg, 1050);
  auto pixels = [&] { return PixelsOf(dlg, box); };
  // The places (relative to the box) where two pictures differ.
  auto where = [&](const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    const int width = box.right - box.left;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      if (a[i] == b[i]) continue;
      const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
      r = {std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x), std::max<LONG>(r.bottom, y)};
    }
    return r;
  };
  ::SetFocus(GetDlgItem(dlg.GetSafeHwnd(), kEdit));
  const auto emptyUnfocused = pixels();
  ::SetFocus(edit.GetSafeHwnd());
  const auto emptyFocused = pixels();
  edit.SetWindowText(u"Wolf\r\nWhere are you?");
  const auto withText = pixels();
  const RECT outline = where(emptyUnfocused, emptyFocused);
  const RECT ink = where(emptyFocused, withText);
  ASSERT_LT(outline.left, outline.right);
  ASSERT_LT(ink.left, ink.right);
  EXPECT_GE(ink.left - outline.left, 2);  // a gap between the dots and the first letter
  EXPECT_GT(ink.top, outline.top);
  EXPECT_LT(ink.right, outline.right);
  EXPECT_LT(ink.bottom, outline.bottom);
  edit.DestroyWindow();
  dlg.DestroyWindow();
}

TEST(CtlRender, AListDrawsScrollBarsOnlyWhereRowsOrColumnsExceedIt) {
  RegisterDialog();
  RenderDialog dlg;
  ASSERT_TRUE(dlg.Create(kDialog));
  const COLORREF track = GetSysColor(COLOR_SCROLLBAR), face = GetSysColor(COLOR_BTNFACE),
                 window = GetSysColor(COLOR_WINDOW);
  auto render = [&] {
    HBITMAP pic = velmar::RenderWindow(dlg.GetSafeHwnd());
    EXPECT_NE(pic, nullptr);
    return pic;
  };
  auto at = [](HBITMAP pic, int x, int y) { return velmar::gdi::BitmapPixel(pic, kListRect.left + x, kListRect.top + y); };
  const int width = kListRect.right - kListRect.left, height = kListRect.bottom - kListRect.top;
  auto ink = [&](HBITMAP pic, const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (COLORREF c = at(pic, x, y); GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) ++n;
    return n;
  };

  // Two rows and 200 pixels of columns fit in 230 x 130: no bar.
  dlg.m_list.SetColumnWidth(1, 80);
  HBITMAP pic = render();
  EXPECT_EQ(at(pic, width - 5, height - 20), window);
  EXPECT_EQ(at(pic, width - 60, height - 5), window);
  DeleteObject(pic);

  // Rows beyond the bottom: a vertical bar down the right edge (the columns
  // still fit beside it), its thumb at the top, a track below it and an
  // arrow in each end box.
  for (int i = 2; i < 30; ++i) dlg.m_list.InsertItem(i, u"Row");
  pic = render();
  EXPECT_EQ(at(pic, width - 8, height - 20), track);
  EXPECT_EQ(at(pic, width - 13, height - 12), face);
  EXPECT_GT(ink(pic, RECT{width - 14, height - 14, width - 2, height - 2}), 3);
  EXPECT_EQ(at(pic, width - 60, height - 5), window);  // no horizontal bar yet
  DeleteObject(pic);

  // Columns wider than the list as well: a horizontal bar along the bottom
  // and the corner between the two.
  dlg.m_list.SetColumnWidth(1, 300);
  pic = render();
  EXPECT_EQ(at(pic, width - 40, height - 8), track);
  EXPECT_GT(ink(pic, RECT{width - 30, height - 14, width - 18, height - 2}), 3);  // the right arrow
  EXPECT_EQ(at(pic, width - 8, height - 8), face);  // the corner
  EXPECT_EQ(at(pic, width - 8, height - 40), track);  // the vertical bar, shortened
  DeleteObject(pic);
  dlg.DestroyWindow();
}

namespace {

enum : UINT { kOwnerDialog = 5101, kOwnerButton = 1101, kOwnerList = 1102 };

class RedButton : public CButton {
 public:
  int drawn = 0;
  void DrawItem(LPDRAWITEMSTRUCT d) override {
    ++drawn;
    CDC::FromHandle(d->hDC)->FillSolidRect(&d->rcItem, RGB(255, 0, 0));
  }
};

// Custom draw gives the second column a blue background, as the sortable list of the toolkit does.
class ColourList : public CListCtrl {
 public:
  void OnCustomDraw(NMHDR* n, LRESULT* result) {
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(n);
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) *result = CDRF_NOTIFYITEMDRAW;
    else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) *result = CDRF_NOTIFYSUBITEMDRAW;
    else {
      cd->clrTextBk = cd->iSubItem == 1 ? RGB(0, 0, 255) : RGB(255, 255, 255);
      *result = CDRF_DODEFAULT;
    }
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColourList, CListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &ColourList::OnCustomDraw)
END_MESSAGE_MAP()

class OwnerDialog : public CDialog {
 public:
  OwnerDialog() : CDialog(kOwnerDialog) {}
  RedButton m_button;
  ColourList m_list;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kOwnerButton, m_button);
    DDX_Control(pDX, kOwnerList, m_list);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_list.InsertColumn(0, u"A", LVCFMT_LEFT, 50);
    m_list.InsertColumn(1, u"B", LVCFMT_LEFT, 50);
    m_list.InsertItem(0, u"");
    return TRUE;
  }
  // The background the skinned dialogs draw in their erase handler.
  BOOL OnEraseBkgnd(CDC* dc) {
    RECT r{};
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(10, 20, 30));
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnerDialog, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

}  // namespace

TEST(CtlRender, OwnerDrawCustomDrawAndEraseHandlers) {
  velmar::DialogTemplate t;
  t.id = kOwnerDialog;
  t.rect = RECT{0, 0, 200, 100};
  t.style = WS_POPUP | WS_VISIBLE;
  t.items = {{u"Button", u"", kOwnerButton, RECT{10, 10, 50, 30}, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW},
             {WC_LISTVIEWW, u"", kOwnerList, RECT{80, 10, 190, 90}, WS_CHILD | WS_VISIBLE | LVS_REPORT}};
  velmar::RegisterDialogTemplate(t);
  OwnerDialog dlg;
  ASSERT_TRUE(dlg.Create(kOwnerDialog));
  HBITMAP pic = velmar::RenderWindow(dlg.GetSafeHwnd());
  ASSERT_NE(pic, nullptr);
  EXPECT_GT(dlg.m_button.drawn, 0);
  EXPECT_EQ(velmar::gdi::BitmapPixel(pic, 30, 20), RGB(255, 0, 0));
  EXPECT_EQ(velmar::gdi::BitmapPixel(pic, 5, 50), RGB(10, 20, 30));
  RECT cell{};
  dlg.m_list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
  EXPECT_EQ(velmar::gdi::BitmapPixel(pic, 80 + cell.left + 5, 10 + cell.top + 2), RGB(0, 0, 255));
  EXPECT_EQ(velmar::gdi::BitmapPixel(pic, 80 + 5, 10 + cell.top + 2), RGB(255, 255, 255));
  DeleteObject(pic);
  dlg.DestroyWindow();
}

TEST(CtlRender, AnOwnerDrawnButtonDrawsItsOwnStateAgainWithoutBeingErased) {
  ctl_test::Parent parent(120, 60);
  HWND button = parent.Child(u"Button", BS_OWNERDRAW, RECT{10, 10, 90, 40}, 1201);
  static int erased = 0, drawn = 0;
  static WNDPROC base = nullptr;
  base = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_ERASEBKGND) ++erased;
        if (m == WM_PAINT) ++drawn;
        return CallWindowProcW(base, h, m, w, l);
      })));
  velmar::testing::PumpFor(20);
  erased = drawn = 0;
  struct Step {
    UINT msg;
    WPARAM wParam;
  } steps[] = {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {BM_SETSTATE, TRUE}, {BM_SETSTATE, FALSE},
               {BM_CLICK, 0}, {WM_SETTEXT, 0}};
  for (const Step& step : steps) {
    SendMessageW(button, step.msg, step.wParam, step.msg == WM_SETTEXT ? reinterpret_cast<LPARAM>(u"x") : 0);
    velmar::testing::PumpFor(10);
  }
  EnableWindow(button, FALSE);
  EnableWindow(button, TRUE);
  velmar::testing::PumpFor(10);
  EXPECT_GE(drawn, 1);
  EXPECT_EQ(erased, 0);
  // Shown again, it is erased as its parent is painted under it.
  ShowWindow(button, SW_HIDE);
  ShowWindow(button, SW_SHOW);
  velmar::testing::PumpFor(20);
  EXPECT_GE(erased, 1);
}

TEST(CtlRender, AHiddenChildDrawingItselfLeavesTheSurfaceAlone) {
  ctl_test::Parent parent(120, 60);
  HWND child = parent.Child(u"Static", 0, RECT{10, 10, 90, 40}, 1202);
  ShowWindow(parent.hwnd(), SW_SHOW);
  velmar::testing::PumpFor(20);
  auto surfacePixel = [&] {
    COLORREF c = 0;
    EXPECT_TRUE(velmar::WithWindowSurface(parent.hwnd(), [&](HBITMAP s) { c = velmar::gdi::BitmapPixel(s, 20, 20); }));
    return c;
  };
  const COLORREF before = surfacePixel();
  auto fillRed = [&] {
    HDC dc = GetDC(child);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r{0, 0, 80, 30};
    FillRect(dc, &r, red);
    DeleteObject(red);
    ReleaseDC(child, dc);
  };
  // A button redrawing its hover state just after a click hid it, as a
  // dialog's OK does when it closes a panel.
  ShowWindow(child, SW_HIDE);
  velmar::testing::PumpFor(20);
  fillRed();
  EXPECT_EQ(surfacePixel(), before);
  ShowWindow(child, SW_SHOW);
  velmar::testing::PumpFor(20);
  fillRed();
  EXPECT_EQ(surfacePixel(), RGB(255, 0, 0));
}

TEST(CtlRender, PaintingUsesTheOwnersHandlersAndTheWindowShape) {
  ctl_test::Parent parent(100, 60);
  // A static whose owner answers WM_CTLCOLORSTATIC paints in the owner's brush.
  struct Owner {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_CTLCOLORSTATIC) {
        static HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
        return reinterpret_cast<LRESULT>(green);
      }
      return DefWindowProcW(h, m, w, l);
    }
  };
  WNDCLASSW wc{};
  wc.lpfnWndProc = &Owner::Proc;
  wc.lpszClassName = u"ColourOwner";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, u"ColourOwner", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr, nullptr, nullptr);
  CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, 30, 20, owner, nullptr, nullptr, nullptr);
  SetWindowRgn(owner, CreateRectRgn(0, 0, 80, 60), FALSE);
  HBITMAP pic = velmar::RenderWindow(owner);
  ASSERT_NE(pic, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, pic);
  EXPECT_EQ(GetPixel(dc, 20, 20), RGB(0, 200, 0));
  EXPECT_EQ(GetPixel(dc, 5, 5), GetSysColor(COLOR_BTNFACE));
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_EQ(velmar::gdi::BitmapAlpha(pic, 50, 30), 255);
  EXPECT_EQ(velmar::gdi::BitmapAlpha(pic, 90, 30), 0);  // outside the window's shape
  DeleteObject(pic);
  DestroyWindow(owner);
}

TEST(CtlPicture, PlaysGifFrames) {
  std::string path = ctl_test::WriteTwoFrameGif("progress.gif");
  ctl_test::Parent parent;
  CPictureEx pic;
  pic.Attach(parent.Child(u"Static", 0, RECT{5, 5, 50, 50}, 22045));
  EXPECT_FALSE(pic.Load(u"/nonexistent/progress.gif"));
  ASSERT_TRUE(pic.Load(velmar::Utf8ToUtf16(path).c_str()));
  std::filesystem::remove(path);
  RECT r{};
  pic.GetClientRect(&r);
  EXPECT_EQ(r.right, 2);  // sized to the picture
  EXPECT_EQ(pic.GetFrameCount(), 2);
  ASSERT_TRUE(pic.Draw());
  EXPECT_TRUE(pic.IsPlaying());
  // The frames take 100 ms and 200 ms: within a few seconds the second one shows.
  EXPECT_TRUE(velmar::testing::WaitUntil([&] { return pic.GetCurrentFrame() == 1; }));
  pic.Stop();
  EXPECT_FALSE(pic.IsPlaying());
  pic.UnLoad();
  EXPECT_FALSE(pic.m_bIsInitialized);
  pic.Detach();
}

// A list reached by the keys outlines the row they act on (the first while
// none has been chosen); without the focus no row is outlined.
TEST(CtlRender, AFocusedListOutlinesTheKeysRow) {
  RegisterDialog();
  RenderDialog dlg;
  ASSERT_TRUE(dlg.Create(kDialog));
  dlg.m_list.SetItemState(0, 0, LVIS_SELECTED);
  RECT row{};
  dlg.m_list.GetItemRect(0, &row, LVIR_BOUNDS);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  // The row's top and bottom lines, where no text reaches.
  auto outline = [&] {
    HBITMAP pic = velmar::RenderWindow(dlg.GetSafeHwnd());
    EXPECT_NE(pic, nullptr);
    int n = 0;
    for (int x = row.left + 2; x < std::min<LONG>(row.right, kListRect.right - kListRect.left) - 2; ++x)
      for (int y : {row.top, row.bottom - 1})
        if (velmar::gdi::BitmapPixel(pic, kListRect.left + x, kListRect.top + y) != window) ++n;
    DeleteObject(pic);
    return n;
  };
  ::SetFocus(GetDlgItem(dlg.GetSafeHwnd(), kEdit));
  EXPECT_EQ(outline(), 0);
  ::SetFocus(dlg.m_list.GetSafeHwnd());
  EXPECT_GT(outline(), 20);
  dlg.DestroyWindow();
}
