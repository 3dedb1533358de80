#pragma once
// CShellDialog: what the main program's skinned dialogs share (the main
// window, the logo, the device choice, the connection mode, the wait window,
// the user dialogs): they have no title bar, so a press anywhere in their
// body drags them, and their background is the skin's picture.
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/SkinStatics.h"

class CShellDialog : public CDialog, public CCommonManager {
 public:
  explicit CShellDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

 protected:
  // A label's text, also as its window text, so it reads like any label.
  static void SetLabel(CColorStatic& label, const CString& text);

  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()
};
