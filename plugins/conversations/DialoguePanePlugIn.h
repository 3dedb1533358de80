#pragma once
// CDialoguePanePlugIn: the object the library's PluginGetModule hands the main
// program, which drives the conversation list window only through it.
#include "plugins/conversations/DialoguePaneDlg.h"
#include "ui/toolkit/PanePlugIn.h"

class CDialoguePanePlugIn : public CPanePlugIn<CDialoguePaneDlg> {
 public:
  CDialoguePanePlugIn() : CPanePlugIn("DialoguePane Plugin") {}

  void SetMessagePlugin(PluginModule** messagesPlugin) override {
    if (Window()) Window()->m_pMessagePlugin = messagesPlugin;
  }

 protected:
  void Release(CDialoguePaneDlg& window) override { window.Cleanup(); }
  int LoadState(CDialoguePaneDlg& window) override { return window.GetLoadState(); }
};
