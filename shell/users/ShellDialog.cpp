/*
 * Answers two window messages for the skinned dialogs: erasing tries the skin picture first and
 * falls back on the plain dialog's erase, and hit tests pass through the toolkit's caption helper.
 */
#include "shell/users/ShellDialog.h"

#include "platform/gdi/afxgdi.h"
#include "ui/toolkit/Captionless.h"

BEGIN_MESSAGE_MAP(CShellDialog, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

void CShellDialog::SetLabel(CColorStatic& label, const CString& text) {
  label.SetText(text);
  label.SetWindowText(text);
}

BOOL CShellDialog::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CShellDialog::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}
