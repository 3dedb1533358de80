#pragma once
// CAboutDlg: the program's version, the legal notice of the language file
// and the program icon (icon resource 128, which each program registers);
// modal, made on the caller's stack for one showing. The main program and
// the updater show it.
// Ctrl+Shift+S reveals the internal version until the box closes. Escape
// does not close it; a press anywhere in it, or Enter, does. Unlike the
// other skinned dialogs it is not dragged by its body.
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/SkinStatics.h"

class CAboutDlg : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = 100;
  static constexpr UINT kIconResource = 128;
  explicit CAboutDlg(CWnd* parent = nullptr);

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  CStatic m_stIcon;
  CColorStatic m_stVersion, m_stNotice, m_stInternal;
};
