#pragma once
// CBusyDlg: the small modal window a window shows while a job whose length
// is not known runs: an animated picture over one status text, on the
// skin's background. The job's end closes it; where the job may be stopped,
// Escape asks it to end. A window reaches it through its Notices
// (toolkit::Notices::RunBusy), which starts the job once the box is there.
#include <functional>

#include "platform/controls/picture.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/SkinStatics.h"

class CBusyDlg : public CDialog, public CCommonManager {
 public:
  CBusyDlg(CWnd* parent, const toolkit::BusyBoxLook& look);

  // Run once the window carries its title, before its modal loop.
  std::function<void()> m_onShown;
  // Whether the work has ended already: a work that ended before the window
  // was there posted its close to no window, so the window reads it here.
  std::function<bool()> m_ended;
  // Escape, where the work can be stopped: asks it to end; its end closes
  // the window. Without it Escape does nothing: the work ends it.
  std::function<void()> m_onCancel;

  CPictureEx m_picture;
  CColorStatic m_status;
  CColorStatic m_title;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {
    if (m_onCancel) m_onCancel();
  }
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  const toolkit::BusyBoxLook m_look;
};

namespace toolkit {

// Runs `work` on `job` under a busy box of `look` owned by `parent`, and
// returns once the job has ended (its end delegate is the box's close).
// `cancellable`: Escape asks the job to end.
void RunUnderBusyBox(CWnd* parent, const BusyBoxLook& look, Job& job, Job::Work work, bool cancellable);

}  // namespace toolkit
