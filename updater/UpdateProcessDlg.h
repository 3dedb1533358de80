#pragma once
// CUpdateProcessDlg: the update process window (template 131). The main
// window creates it hidden at start-up and keeps it for the program's life.
#include <atomic>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "updater/UpdaterContext.h"
#include "updater/UpdaterTemplates.h"

class CUpdateProcessDlg : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = updater::IDD_UPDATE_PROCESS;
  explicit CUpdateProcessDlg(updater::UpdaterContext& context);
  ~CUpdateProcessDlg() override;

  // The unpack folder, the driver folder and the downloader's path, from the
  // download folder.
  void SetPackagePaths();
  bool HasDownloader() const;
  int32_t StepState() const { return m_nStepState.load(); }
  // The button.
  void OnOK() override;
  // Ends the workers and the window.
  void OnClose();
  void StopWorkers();

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  updater::UpdaterContext& m_context;
  std::atomic<int32_t> m_nStepState{0};
  std::u16string m_unpackFolder, m_driverFolder, m_downloaderPath;
};
