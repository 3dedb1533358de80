#pragma once
// The plug-in object of a settings window: the toolkit's plug-in object whose
// Close destroys the window (a later Create makes it anew).
#include "ui/toolkit/PanePlugIn.h"

template <class TWindow>
class CSettingsPlugIn : public CPanePlugIn<TWindow> {
 public:
  explicit CSettingsPlugIn(const char* name) : CPanePlugIn<TWindow>(name) {}

 protected:
  void Release(TWindow& window) override { window.DestroyWindow(); }
};
