#pragma once
// The module views the main window puts in its module area: the basic view
// (one button per module; it switches the plug-ins) and the empty advanced
// view. The main window owns the plug-in objects; the basic view holds
// their pointers.
#include <vector>

#include "device/types/DeviceInfo.h"
#include "platform/window/mfc.h"
#include "shell/ShellDefs.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PluginModule.h"

class CUIBasicView : public CFormView, public CCommonManager {
  DECLARE_DYNCREATE(CUIBasicView)
 public:
  CUIBasicView();
  void OnInitialUpdate() override;

  // The plug-in objects, by slot; null where the library did not load.
  PluginModule* m_plugins[shell::SLOT_COUNT] = {};
  // The plug-in last brought to the front by a switch.
  PluginModule* m_pCurrentPlugin = nullptr;
  int m_nLoadState = 0;
  std::vector<_MEC_DEVICE_INFO> m_foundDevices;
  int m_bStorageOpened = 0;

 protected:
  BOOL OnEraseBkgnd(CDC* dc) { return TRUE; }
  DECLARE_MESSAGE_MAP()
};

class CUIAdvanceView : public CFormView {
  DECLARE_DYNCREATE(CUIAdvanceView)
 public:
  CUIAdvanceView();

 protected:
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};

namespace shell {
// Registers the views' dialog templates (once per process).
void RegisterViewTemplates();
}  // namespace shell
