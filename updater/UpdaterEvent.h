#pragma once
// CUpdaterEvent: the sink the update agent FetchEngine answers through, on
// its own threads. A check's answers are kept in the order they came and
// the main window is posted WM_UPDATER_CHECK_ANSWER, carrying nothing: its
// thread takes them (TakeAnswers). The download's callbacks go to the update
// process model, which stores them under its lock and posts them.
#include <deque>
#include <mutex>
#include <string>

#include "ui/toolkit/CommonManager.h"
#include "updater/link/UpdaterInterfaces.h"

class CUpdaterMainDlg;
class CUpdateProcessDlg;

class CUpdaterEvent : public updater::CMUpdaterInterface, public CCommonManager {
 public:
  explicit CUpdaterEvent(CUpdaterMainDlg& main);

  void OnCheckFinished() override;
  void OnStateChanged(int32_t state) override;
  int32_t OnDownloadFinished(int32_t result, int32_t failure) override;
  int32_t OnDownloadProgress(const char* fileName, int32_t percent) override;
  void OnCheckResult(const char* answer) override;
  void Reserved(void*) override {}

  // On the main window's thread: what the answers kept make of the main
  // window and the update windows, in the order they came.
  void TakeAnswers();

 private:
  // OnCheckResult's answer (`given`: with a text) or OnCheckFinished's.
  struct Answer {
    bool result = false;
    bool given = false;
    std::u16string text;
  };
  void Hand(Answer answer);
  CUpdateProcessDlg* VisibleProcessWindow() const;
  // On the window's thread: what a check's answer makes of the main window
  // and the update windows. `afterResult`: OnCheckResult's column of the
  // Flag table and the main window hidden behind the confirmation.
  void ShowCheckOutcome(bool afterResult);
  void ShowFlagText(int32_t flag, bool afterResult);
  // The answer document, each left at its top.
  bool HasUpdateConfig() const;
  bool GetResultFlag(int32_t* flag) const;
  bool HasNoUpdateFiles() const;
  CUpdaterMainDlg& m_main;
  std::mutex m_answersLock;
  std::deque<Answer> m_answers;
};
