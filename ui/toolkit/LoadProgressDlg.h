#pragma once
// CLoadProgressDlg: the small modal window a plug-in window shows while a
// load the user asked for runs (toolkit::LoadJob). The load finds it by its
// title (START_LOGO_WIN_STR), sends it the count with WM_PROCESS_TEXT and
// closes it with WM_CLOSE. Each plug-in gives it its own template and
// control numbers:
//
//   class CLinksPaneProcess : public CLoadProgressDlg {
//    public:
//     explicit CLinksPaneProcess(CWnd* parent) : CLoadProgressDlg(parent, kProgressIds) {}
//   };
#include <functional>

#include "platform/controls/picture.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/SkinStatics.h"

struct LoadProgressIds {
  UINT templateId;
  int animation, label, count;
  // The skin of the label and the count.
  const char16_t* skinSection = u"UI_CALLLOG_SECTION";
  const char16_t* labelKey = u"UI_CALLLOG_PROC_TXT";
  const char16_t* countKey = u"UI_CALLLOG_PROC_NUM";
  // The language key of the label until the first progress text; null: the
  // label starts empty.
  const char16_t* firstLabel = u"UI_PUBLIC_SYN_MEDATA";
  // Whether each progress text's label (the store being read) replaces the
  // label; else the label keeps its first text.
  bool labelFromText = false;
};

class CLoadProgressDlg : public CDialog, public CCommonManager {
 public:
  CLoadProgressDlg(CWnd* parent, const LoadProgressIds& ids);

  // Run once the window carries its title, before its modal loop: the load
  // that will close it starts here, so it always finds the window.
  std::function<void()> m_onShown;

  CPictureEx m_animation;
  CColorStatic m_label;
  CColorStatic m_count;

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

 private:
  const LoadProgressIds m_ids;
};
