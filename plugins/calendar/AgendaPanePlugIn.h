#pragma once
// CAgendaPanePlugIn: the object the library's PluginGetModule hands the
// main program, which drives the calendar window only through it.
#include <memory>

#include "plugins/calendar/AgendaPaneDlg.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ResManager.h"

class CAgendaPanePlugIn : public PluginModule, public CResManager {
 public:
  CAgendaPanePlugIn();
  ~CAgendaPanePlugIn() override;

  void Refresh() override {}
  void Close() override;
  void Show() override;
  void Hide() override;
  // The request message is not used.
  void Create(HWND host, UINT requestMessage) override;
  void GetWindowHandle(HWND* window, void* reserved) override;
  void Reserved(void*) override {}
  int GetLoadState() override;

  CAgendaPaneDlg* Window() const { return m_pMainDlg.get(); }

 private:
  std::unique_ptr<CAgendaPaneDlg> m_pMainDlg;
};
