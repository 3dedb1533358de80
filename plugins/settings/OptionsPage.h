#pragma once
// COptionsPage: what the options window needs of each of its pages. A page
// is a form view made from its run-time class, a child of the options
// window whose control id is its own template's number among the system's
// (3001 sound, 3002 general); it refills its controls from what is stored
// (ReloadSettings) and stores what they show (OnApply). Each page has an
// Apply button of its own (id 1), always hidden. The page object goes with
// its window.
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"

class COptionsPage : public CFormView, public CCommonManager {
  DECLARE_DYNAMIC(COptionsPage)
 public:
  // The window's boxes (tests hand it a recording one).
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }
  explicit COptionsPage(UINT templateId) : CFormView(templateId) {}

  // Fills every control from the stored settings; edits not stored go.
  virtual void ReloadSettings() = 0;
  // Stores what the controls show. False when something was not stored; the
  // page has told the user why.
  virtual bool OnApply() = 0;

 protected:
  // The window the plug-in was created for: the options window's host.
  HWND HostWindow() const;
  // The suite's message box with one OK button and the text of `key`.
  void Tell(LPCWSTR key);
  // The page's own picture when the skin gives it one; otherwise what the
  // options window paints under the page, so the page lies on its window.
  BOOL OnEraseBkgnd(CDC* dc);
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  void OnApplyButton() { OnApply(); }
  DECLARE_MESSAGE_MAP()

 private:
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
};
