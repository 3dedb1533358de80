#pragma once
// AgendaPaneProcessDlg: the small modal window the calendar window shows
// while a phone load the user asked for runs. The load finds it by its
// title, sends it progress texts with WM_PROCESS_TEXT and closes it with
// WM_CLOSE; a window that opens when the load is already over closes itself.
#include <functional>

#include "platform/controls/picture.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/SkinStatics.h"

class AgendaPaneProcessDlg : public CDialog, public CCommonManager {
 public:
  explicit AgendaPaneProcessDlg(CWnd* parent);

  // Run once the window carries its title, before its modal loop.
  std::function<void()> m_onShown;
  // Whether the load this window waits for has ended already.
  std::function<bool()> m_loadOver;
  // Escape or the window's Cancel: asks the load to end; its end closes
  // the window.
  std::function<void()> m_onCancel;

  CString m_strSkinFolder;
  CPictureEx m_animation;  // 1050
  CColorStatic m_caption;  // 1082
  CColorStatic m_count;    // 1083

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnProcessText(WPARAM wParam, LPARAM lParam);
  void OnClose();
  DECLARE_MESSAGE_MAP()
};
