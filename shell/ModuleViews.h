#pragma once
// The module views the main window puts in its module area: the basic view
// (one button per module; the only place that switches the plug-ins) and
// the empty advanced view. The main window owns the plug-in objects; the
// basic view holds their pointers.
#include <vector>

#include "device/types/DeviceInfo.h"
#include "platform/window/mfc.h"
#include "shell/ModuleButton.h"
#include "shell/ShellDefs.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/SkinStatics.h"

class CProcessDlg;

namespace shell {

// When a switch holds the user in the wait window.
enum class WaitRule {
  None,        // never
  LoadDue,     // GetLoadState before the activation message is non-zero
  NotIdle,     // GetLoadState after the activation message is zero (contacts)
};

// One row of the module table.
struct ModuleRow {
  int button;         // control of the view, or 0 for a menu command only
  PluginSlot slot;
  UINT request;       // handed to Create when the view makes the window
  UINT activation;    // the plug-in's WM_PLUGIN_SHOW number
  WaitRule wait;
  bool conversations;  // tells the conversations window before waiting
};

// Every request number is the one the main window answers: a plug-in whose
// window the view creates late must reach the main window as well as one
// created at start-up.
inline constexpr ModuleRow kModuleTable[] = {
    {1005, SLOT_MESSAGES, WM_PLUGIN_REQUEST, hostmsg::kMsgMessagesShow, WaitRule::LoadDue, false},
    {1006, SLOT_CONTACTS, WM_PLUGIN_REQUEST, hostmsg::kMsgContactsShow, WaitRule::NotIdle, false},
    {1009, SLOT_CALENDAR, WM_PLUGIN_REQUEST, hostmsg::kMsgCalendarShow, WaitRule::LoadDue, false},
    {1027, SLOT_BOOKMARKS, WM_PLUGIN_REQUEST, hostmsg::kMsgBookmarksShow, WaitRule::LoadDue, false},
    {1029, SLOT_CALLLOG, WM_PLUGIN_REQUEST, hostmsg::kMsgCallLogShow, WaitRule::LoadDue, false},
    {1062, SLOT_CONVERSATIONS, WM_PLUGIN_REQUEST, hostmsg::kMsgConversationsShow, WaitRule::LoadDue, true},
    {1149, SLOT_EMAIL, WM_PLUGIN_REQUEST, hostmsg::kMsgEmailShow, WaitRule::LoadDue, false},
    {1057, SLOT_APPS, WM_PLUGIN_REQUEST, hostmsg::kMsgAppsShow, WaitRule::None, false},
    {1026, SLOT_OPTIONS, WM_PLUGIN_REQUEST, hostmsg::kMsgOptionsShow, WaitRule::None, false},
    {0, SLOT_NETSETTINGS, WM_PLUGIN_REQUEST, hostmsg::kMsgProfileShow, WaitRule::None, false},
    {0, SLOT_UPDATE_OPTIONS, WM_PLUGIN_REQUEST, hostmsg::kMsgUpdateOptionsShow, WaitRule::None, false},
};

// The order HideAllPlugins hides in; the applications window is never hidden
// by a switch (it shows itself when its list is loaded).
inline constexpr PluginSlot kHideOrder[] = {SLOT_MESSAGES,  SLOT_CONTACTS, SLOT_CALENDAR,      SLOT_OPTIONS,
                                            SLOT_NETSETTINGS, SLOT_BOOKMARKS, SLOT_CALLLOG, SLOT_CONVERSATIONS,
                                            SLOT_EMAIL,     SLOT_UPDATE_OPTIONS};

}  // namespace shell

class CUIBasicView : public CFormView, public CCommonManager {
  DECLARE_DYNCREATE(CUIBasicView)
 public:
  CUIBasicView();
  ~CUIBasicView() override;
  void OnInitialUpdate() override;

  // Switches to the module of a row of the table.
  void SwitchTo(const shell::ModuleRow& row);
  void HideAllPlugins();
  void OnOptions();
  void ShowProfileSettings();
  void ShowUpdateOptions();
  // The USB storage and Internet buttons (shell/PhoneAccess.cpp).
  void OnUsbStorage();
  void OnNetWork();
  // The profile of SIM 1 or 2 into the default section of the profile file.
  void CopyNetworkProfile(int sim);
  // Texts again after a language change.
  void ApplyTexts();
  // The wait window while a switch shows it, else null.
  CProcessDlg* WaitWindow() const { return m_pWaitDlg; }

  // The plug-in objects, by slot; null where the library did not load.
  PluginModule* m_plugins[shell::SLOT_COUNT] = {};
  // The plug-in last brought to the front by a switch.
  PluginModule* m_pCurrentPlugin = nullptr;
  int m_nLoadState = 0;
  std::vector<_MEC_DEVICE_INFO> m_foundDevices;
  int m_bStorageOpened = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnEraseBkgnd(CDC* dc) { return TRUE; }
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  CMouseMoveButtonST m_btModules[11];
  CButtonST m_btOptions;
  CColorStatic m_stLabels[10];
  CProcessDlg* m_pWaitDlg = nullptr;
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
