#pragma once
// CUISoundView: the options window's sound page. Its rows come with the
// sound file's reader and writer; until then the page is empty and stores
// nothing.
#include "plugins/settings/OptionsPage.h"

class CUISoundView : public COptionsPage {
  DECLARE_DYNCREATE(CUISoundView)
 public:
  CUISoundView();
  void ReloadSettings() override {}
  bool OnApply() override { return true; }
};
