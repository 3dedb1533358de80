#pragma once
// CUIDisplayView: the options window's general page. It shows and stores
// the close question, the SMS-full and unread-message reminders, the
// automatic loads of the messages, contacts and calendar windows, the SIM a
// two-SIM phone uses for messages and dial-up, and the launcher's start
// with the desktop; then it tells the main window to read the unread keys
// again. The rules are GeneralSettings.h and LauncherAutorun.h.
#include "plugins/settings/OptionsPage.h"
#include "ui/options/OptionsRecord.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"

class CUIDisplayView : public COptionsPage {
  DECLARE_DYNCREATE(CUIDisplayView)
 public:
  CUIDisplayView();

  void OnInitialUpdate() override;
  void ReloadSettings() override;
  bool OnApply() override;

  CStatic m_stCloseGroup, m_stSmsFullGroup, m_stLoadGroup, m_stUnreadGroup, m_stStartGroup, m_stSimGroup;
  CColorStatic m_lbClose, m_lbCloseQuestion, m_lbSmsFull, m_lbLoad, m_lbUnread, m_lbStart, m_lbSim;
  CTransparentBT m_btCloseMinimize, m_btCloseQuit, m_btNoAsk, m_btSmsFullOff, m_btSmsLoad, m_btContactsLoad,
      m_btCalendarLoad, m_btUnreadOff, m_btAutorun, m_btSimAsk, m_btSim1, m_btSim2;
  CButtonST m_btApply;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void ApplySkin();
  void ApplyTexts();
  void ShowSimGroup();
  void EnableControls(BOOL enable);
  // The check states into the record and back.
  _OPTIONS_RECORD Checks() const;
  void SetChecks(const _OPTIONS_RECORD& record);
};
