#pragma once
// CUISoundView: the options window's sound page. For six events (phone
// connected and disconnected, new message, incoming call, Internet
// connected and disconnected; the last three rows are never shown) the
// user switches the sound off or chooses its file with the browse button;
// the path fields are read-only. The choices live in "GeneralCfg.xml"
// (ui/options/SoundConfig.h); before storing, every row whose sound is on
// must name a file that exists (relative paths below the program folder).
#include "plugins/settings/OptionsPage.h"
#include "ui/options/OptionsRecord.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"

class CUISoundView : public COptionsPage {
  DECLARE_DYNCREATE(CUISoundView)
 public:
  CUISoundView();

  void OnInitialUpdate() override;
  void ReloadSettings() override;
  bool OnApply() override;

  // The controls of row `row` (0 to 5).
  struct Row {
    CStatic group;
    CColorStatic title;
    CTransparentBT off;
    CEdit path;
    CButtonST browse;
  };
  Row m_rows[kOptionsSoundRows];
  CStatic m_stGroup;
  CButtonST m_btApply;
  // False while the sound file could not be read: the page is disabled and
  // stores nothing.
  bool m_bLoaded = false;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void ApplySkin();
  void ApplyTexts();
  void EnableControls(BOOL enable);
  // A row's off box or browse button.
  void OnRowButton(UINT id);
  void OnMuteClicked(int row);
  void OnBrowse(int row);
  DECLARE_MESSAGE_MAP()
};
