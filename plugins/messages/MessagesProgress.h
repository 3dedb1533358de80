#pragma once
// CMessagesPaneProcess: the small modal window the messages window shows
// while a click on a store that was never read loads the phone. The load
// thread finds it by its title, sends it the store and the count with
// WM_PROCESS_TEXT and closes it with WM_CLOSE when the load has ended.
#include <functional>

#include "platform/controls/picture.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/SkinStatics.h"

class CMessagesPaneProcess : public CDialog, public CCommonManager {
 public:
  explicit CMessagesPaneProcess(CWnd* parent);

  // Run once the window carries its title, before its modal loop: the work
  // that will close it starts here, so it always finds the window.
  std::function<void()> m_onShown;
  // Escape, and the close that the load posts: true when the window may go
  // now; false when it asked the load to stop, which then closes it.
  std::function<bool()> m_onCancel;

  CPictureEx m_animation;  // 9096
  CColorStatic m_caption;  // 9100: the store being read
  CColorStatic m_count;    // 9101: "(i/total)"
  CString m_strSkinFolder;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnProcessText(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
