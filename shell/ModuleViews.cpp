#include "shell/ModuleViews.h"

#include <mutex>

#include "platform/gdi/afxgdi.h"
#include "platform/window/dialog_template.h"

namespace shell {

void RegisterViewTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate basic;
    basic.id = IDD_BASIC_VIEW;
    basic.rect = {0, 0, 736, 400};
    basic.style = WS_CHILD;
    velmar::RegisterDialogTemplate(basic);
    velmar::DialogTemplate advance = basic;
    advance.id = IDD_ADVANCE_VIEW;
    velmar::RegisterDialogTemplate(advance);
  });
}

}  // namespace shell

IMPLEMENT_DYNCREATE(CUIBasicView, CFormView)

BEGIN_MESSAGE_MAP(CUIBasicView, CFormView)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CUIBasicView::CUIBasicView() : CFormView(shell::IDD_BASIC_VIEW) { shell::RegisterViewTemplates(); }

void CUIBasicView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  SetWindowText(u"Basic Function");
}

IMPLEMENT_DYNCREATE(CUIAdvanceView, CFormView)

BEGIN_MESSAGE_MAP(CUIAdvanceView, CFormView)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CUIAdvanceView::CUIAdvanceView() : CFormView(shell::IDD_ADVANCE_VIEW) { shell::RegisterViewTemplates(); }

BOOL CUIAdvanceView::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(255, 255, 255));
  return TRUE;
}
