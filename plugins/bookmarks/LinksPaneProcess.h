#pragma once
// CLinksPaneProcess: the small modal window the bookmarks window shows
// while a load the user asked for runs. The load finds it by its title,
// sends it the count with WM_PROCESS_TEXT and closes it with WM_CLOSE.
#include <functional>

#include "platform/controls/picture.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/SkinStatics.h"

class CLinksPaneProcess : public CDialog, public CCommonManager {
 public:
  explicit CLinksPaneProcess(CWnd* parent);

  // Run once the window carries its title, before its modal loop: the load
  // that will close it starts here, so it always finds the window.
  std::function<void()> m_onShown;

  CPictureEx m_animation;  // 1010
  CColorStatic m_label;    // 2020
  CColorStatic m_count;    // 2021

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnProcessText(WPARAM wParam, LPARAM lParam);
  void OnClose();
  DECLARE_MESSAGE_MAP()
};
