#pragma once
// CAboutDlg: the program's version, the legal notice of the language file
// and the program icon (icon resource 128, which each program registers);
// modal, made on the caller's stack for one showing. The main program, the
// updater and the dial-up program show it, each with its own title and
// version settings (AboutTexts).
// Ctrl+Shift+S reveals the internal version until the box closes. Escape,
// its close button, a press anywhere in it, or Enter close it. Unlike the
// other skinned dialogs it is not dragged by its body.
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

// What one program's box shows: its title (a text key of the language file,
// in the title band and as the window's title) and its version and internal
// version (keys of a section of "App.Config.ini").
struct AboutTexts {
  LPCWSTR titleKey = u"TRAY_MENU_ABOUT";
  LPCWSTR settingsSection = u"APP_SECTION";
  LPCWSTR versionKey = u"APP_PCSOFT_VERSION";
  LPCWSTR internalVersionKey = u"APP_PCSOFT_INTERVERSION";
};

class CAboutDlg : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = 100;
  static constexpr UINT kIconResource = 128;
  explicit CAboutDlg(CWnd* parent = nullptr, const AboutTexts& texts = {});

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnEraseBkgnd(CDC* dc);
  void OnCloseButton();
  DECLARE_MESSAGE_MAP()

 private:
  CStatic m_stIcon;
  CColorStatic m_stVersion, m_stNotice, m_stInternal, m_stTitle;
  CButtonST m_btClose;
  AboutTexts m_texts;
};
