#pragma once
// CDialoguePanePlugIn: the object the library's PluginGetModule hands the
// main program, which drives the conversation list window only through it.
#include <memory>

#include "plugins/conversations/DialoguePaneDlg.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ResManager.h"

class CDialoguePanePlugIn : public PluginModule, public CResManager {
 public:
  CDialoguePanePlugIn();
  ~CDialoguePanePlugIn() override;

  void Refresh() override {}
  void Close() override;
  void Show() override;
  void Hide() override;
  // The request message number is not kept.
  void Create(HWND host, UINT requestMessage) override;
  void GetWindowHandle(HWND* window, void* reserved) override;
  void Reserved(void*) override {}
  int GetLoadState() override;
  void SetMessagePlugin(PluginModule** messagesPlugin) override;

  CDialoguePaneDlg* Window() const { return m_pMainDlg.get(); }

 private:
  std::unique_ptr<CDialoguePaneDlg> m_pMainDlg;
};
