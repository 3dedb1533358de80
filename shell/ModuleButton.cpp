/*
 * Turns pointer movement over a button into posts to the window two levels up. A move is converted
 * to screen coordinates, matched against the skin's rectangles and sent on as a module number; a
 * leave sends -1. Nothing is remembered between moves, so the same number may be posted
 * repeatedly.
 */
#include "shell/ModuleButton.h"

#include "shell/ShellDefs.h"
#include "ui/toolkit/CommonConfig.h"

using namespace shell;

namespace {

// The module numbers and the skin keys whose rectangles stand for them, in
// the order they are tested. Number 6 has no rectangle.
struct ModuleArea {
  int module;
  LPCWSTR key;
};
constexpr ModuleArea kAreas[] = {
    {0, u"UI_MAIN_BT_SMS"},  {1, u"UI_MAIN_BT_PB"},       {2, u"UI_MAIN_BT_FM"},    {3, u"UI_MAIN_BT_CAL"},
    {4, u"UI_MAIN_BT_NET"},  {5, u"UI_MAIN_BT_SMS_CHAT"}, {7, u"UI_MAIN_BT_APMGR"}, {8, u"UI_MAIN_BT_BM"},
    {9, u"UI_MAIN_BT_CL"},   {10, u"UI_MAIN_BT_UMS"},     {11, u"UI_MAIN_BT_EMAIL"},
};

}  // namespace

BEGIN_MESSAGE_MAP(CMouseMoveButtonST, CButtonST)
ON_WM_MOUSEMOVE()
VELMAR_WM_ENTRY(WM_MOUSELEAVE, self->OnMouseLeave())
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

int CMouseMoveButtonST::ModuleAt(CWnd* view, POINT screen) {
  CRect origin;
  if (view) view->GetWindowRect(&origin);
  int module = -1;
  for (const ModuleArea& area : kAreas) {
    CString key(area.key);
    int x = GetSkinInt(kSkinMainSection, key + u".X", -1);
    int y = GetSkinInt(kSkinMainSection, key + u".Y", -1);
    int w = GetSkinInt(kSkinMainSection, key + u".W", -1);
    int h = GetSkinInt(kSkinMainSection, key + u".H", -1);
    // A key with no entries gives -1 four times: with the origin at 0, left is -1 and right is -2,
    // an empty rectangle that matches nothing.
    CRect rect(origin.left + x, origin.top + y, origin.left + x + w, origin.top + y + h);
    // There is no early exit, so where rectangles overlap the later entry of kAreas wins.
    if (rect.PtInRect(screen)) module = area.module;
  }
  return module;
}

void CMouseMoveButtonST::OnMouseMove(UINT flags, CPoint point) {
  CButtonST::OnMouseMove(flags, point);
  // Converted only after the base class has had its client coordinates; ModuleAt compares in
  // screen coordinates.
  ClientToScreen(&point);
  PostToMainWindow(ModuleAt(GetParent(), point));
}

void CMouseMoveButtonST::OnMouseLeave() {
  CButtonST::OnMouseLeave();
  PostToMainWindow(-1);
}

void CMouseMoveButtonST::PostToMainWindow(int module) {
  CWnd* view = GetParent();
  CWnd* main = view ? view->GetParent() : nullptr;
  // Cast to WPARAM, -1 becomes a huge unsigned value; the receiver must cast it back to int.
  if (main) main->PostMessage(WM_MODULE_INFO, static_cast<WPARAM>(module), 0);
}
