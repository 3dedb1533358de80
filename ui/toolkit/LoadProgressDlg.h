#pragma once
// CLoadProgressDlg: the small modal window a plug-in window shows while a
// load the user asked for runs (toolkit::LoadJob). The load finds it by its
// title (START_LOGO_WIN_STR), sends it the count with WM_PROCESS_TEXT and
// closes it with WM_CLOSE. Each plug-in gives it its own template and
// control numbers, and where its look differs from the call log's, its
// layout and skin keys (LoadProgressLook):
//
//   class CLinksPaneProcess : public CLoadProgressDlg {
//    public:
//     explicit CLinksPaneProcess(CWnd* parent) : CLoadProgressDlg(parent, kProgressIds) {}
//   };
#include <functional>
#include <initializer_list>

#include "platform/controls/picture.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/LoadJob.h"
#include "ui/toolkit/SkinStatics.h"

namespace toolkit {

// A static control of a wait window's template: its number, its place
// (pixels) and any style beside WS_CHILD | WS_VISIBLE.
struct StaticItem {
  int id;
  RECT place;
  DWORD style = 0;
};
// Registers, once per template number, a centred popup window of `window`
// holding `items`: the load-progress and busy windows' templates.
void RegisterStaticsTemplate(UINT templateId, const RECT& window, std::initializer_list<StaticItem> items);

}  // namespace toolkit

struct LoadProgressIds {
  UINT templateId;
  int animation, label, count;
};

// The window's layout (pixels) and texts; the defaults are the call log's
// and the bookmarks' window.
struct LoadProgressLook {
  RECT window{0, 0, 330, 115};
  RECT animation{20, 44, 68, 92}, label{80, 50, 310, 68}, count{80, 72, 310, 90};
  // Where the skin places the label and the count ([UI_MAIN_SECTION] holds
  // the background and the animation).
  const char16_t* textSection = u"UI_CALLLOG_SECTION";
  const char16_t* labelKey = u"UI_CALLLOG_PROC_TXT";
  const char16_t* countKey = u"UI_CALLLOG_PROC_NUM";
  // The label's language key from the start; null: empty until a text comes.
  const char16_t* labelText = u"UI_PUBLIC_SYN_MEDATA";
  // Whether each progress text's label (wParam) replaces the label: a load
  // of several stores names the one it reads.
  bool labelFromLoad = false;

  // The main window's progress look ([UI_MAIN_SECTION]): label and count
  // empty until the load's first text, which names the store it reads.
  static LoadProgressLook MainWindow() {
    LoadProgressLook look;
    look.textSection = u"UI_MAIN_SECTION";
    look.labelKey = u"UI_MAIN_CAPTION_PROCESS";
    look.countKey = u"UI_MAIN_NUM_PROCESS";
    look.labelText = nullptr;
    look.labelFromLoad = true;
    return look;
  }
};

class CLoadProgressDlg : public CDialog, public CCommonManager {
 public:
  CLoadProgressDlg(CWnd* parent, const LoadProgressIds& ids, const LoadProgressLook& look = {});

  // Run once the window carries its title, before its modal loop: the load
  // that will close it starts here, so it always finds the window.
  std::function<void()> m_onShown;
  // Escape: true when the window may go now; false when it asked the load
  // to stop, whose end then closes it. Without it Escape does nothing.
  std::function<bool()> m_onCancel;
  // Whether the load has ended already: its close went out before this
  // window existed, so the window closes at once.
  std::function<bool()> m_loadOver;
  // Escape cancels `job`: it ends at its next record, and its end closes
  // the window (at once when it has ended already).
  void CancelsJob(toolkit::Job& job) {
    m_onCancel = [&job] {
      job.Cancel();
      return !job.Running();
    };
  }

  CPictureEx m_animation;
  CColorStatic m_label;
  CColorStatic m_count;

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

 private:
  const LoadProgressIds m_ids;
  const LoadProgressLook m_look;
};
