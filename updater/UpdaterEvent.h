#pragma once
// CUpdaterEvent: the sink the update agent FetchEngine answers through, on
// its own threads.
#include "ui/toolkit/CommonManager.h"
#include "updater/link/UpdaterInterfaces.h"

class CUpdaterMainDlg;
class CUpdateProcessDlg;

class CUpdaterEvent : public updater::CMUpdaterInterface, public CCommonManager {
 public:
  explicit CUpdaterEvent(CUpdaterMainDlg& main);

  void OnCheckFinished() override;
  void OnStateChanged(int32_t state) override;
  int32_t OnDownloadFinished(int32_t result, int32_t unused) override;
  int32_t OnDownloadProgress(const char* fileName, int32_t percent) override;
  void OnCheckResult(const char* answer) override;
  void Reserved(void*) override {}

 private:
  CUpdateProcessDlg* VisibleProcessWindow() const;
  CUpdaterMainDlg& m_main;
};
