#pragma once
// CDialoguePaneProcess: the small modal window a refresh shows while the
// phone's messages load: an animated picture, the store being read and a
// record counter. The load finds it by its title (or is handed it), sends it
// WM_PROCESS_TEXT and closes it when it has ended.
#include <functional>

#include "platform/controls/picture.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/SkinStatics.h"

class CDialoguePaneProcess : public CDialog, public CCommonManager {
 public:
  explicit CDialoguePaneProcess(CWnd* parent);

  // Run once the window carries its title, before its modal loop: the load
  // that will close it starts here, so it always finds the window.
  std::function<void()> m_onShown;
  // Whether the work the window waits for is over already: the window then
  // closes at once instead of waiting for a close that was sent before it
  // existed.
  std::function<bool()> m_isOver;
  // Escape: true when the window may go now; false when it asked the load
  // to stop, which then closes it.
  std::function<bool()> m_onCancel;

  CString m_strSkinFolder;
  CPictureEx m_animation;  // 22045
  CColorStatic m_caption;  // 22044: the store being read
  CColorStatic m_count;    // 22046: "(i/total)"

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
