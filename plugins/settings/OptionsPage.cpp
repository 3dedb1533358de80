/*
 * Painting and host lookup shared by the options pages: a page without a picture of its own shows
 * its parent's background, and the host handle is read through the parent window at each call, not
 * kept in the page.
 */
#include "plugins/settings/OptionsPage.h"

#include "platform/gdi/afxgdi.h"
#include "plugins/settings/OptionsPaneIds.h"
#include "ui/toolkit/TransparentButtons.h"

IMPLEMENT_DYNAMIC(COptionsPage, CFormView)

BEGIN_MESSAGE_MAP(COptionsPage, CFormView)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_BN_CLICKED(options::kIdPageApply, &COptionsPage::OnApplyButton)
END_MESSAGE_MAP()

HWND COptionsPage::HostWindow() const {
  // A parent that is not a CCommonManager, or no parent, gives null.
  auto* window = dynamic_cast<CCommonManager*>(GetParent());
  return window ? window->m_hHostWnd : nullptr;
}

void COptionsPage::Tell(LPCWSTR key) {
  Notices().Notice(GetString(key), GetString(u"MAIN_LAB_TITLE_STR"), 1);
}

BOOL COptionsPage::OnEraseBkgnd(CDC* dc) {
  if (DrawBackground(this, dc)) return TRUE;
  return EraseWithParentBackground(this, dc);
}

HBRUSH COptionsPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH brush = CFormView::OnCtlColor(dc, wnd, ctlColor);
  if (dc) dc->SetBkMode(TRANSPARENT);
  return brush;
}
