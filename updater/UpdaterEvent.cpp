#include "updater/UpdaterEvent.h"

#include "ui/toolkit/CommonConfig.h"
#include "updater/UpdaterMainDlg.h"

using namespace updater;

CUpdaterEvent::CUpdaterEvent(CUpdaterMainDlg& main) : m_main(main) { SetIniFileName(u"\\App.Config.ini"); }

void CUpdaterEvent::OnCheckFinished() { m_main.Context().checkIdle = true; }

void CUpdaterEvent::OnStateChanged(int32_t state) {
  if (state < 1 || state > 3) m_main.Context().checkIdle = true;
}

int32_t CUpdaterEvent::OnDownloadFinished(int32_t, int32_t) { return 0; }

int32_t CUpdaterEvent::OnDownloadProgress(const char*, int32_t) { return 0; }

void CUpdaterEvent::OnCheckResult(const char*) { m_main.Context().checkIdle = true; }
