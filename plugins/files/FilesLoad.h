#pragma once
// PhoneLoad: the reading of the phone's directory tree on a thread of its
// own. It asks the device layer to load the tree, walks it into the model
// and posts kMsgTreeLoaded to the window, whose thread builds the tree items
// from the model. One load runs at a time: a start while one runs is
// refused. Stop asks the walk to end and joins the thread; so does the
// job's end.
#include <atomic>
#include <thread>

#include "platform/core/types.h"

namespace files {

class FilesModel;

class PhoneLoad {
 public:
  explicit PhoneLoad(FilesModel& model) : m_model(model) {}
  ~PhoneLoad() { Stop(); }
  PhoneLoad(const PhoneLoad&) = delete;
  PhoneLoad& operator=(const PhoneLoad&) = delete;

  // Starts a load that posts kMsgTreeLoaded (wParam: the load's number,
  // lParam: the device layer's result, the model unchanged unless it is
  // MEC_ERROR_SUCCESS) to `window` at its end. False, and nothing started,
  // while a load runs.
  bool Start(HWND window);
  // Stops a running load and waits for its thread; its message, when it
  // was already posted, carries a number that is no longer current.
  void Stop();
  bool Running() const { return m_running.load(); }
  // The number of the last load started.
  unsigned Current() const { return m_number.load(); }

 private:
  FilesModel& m_model;
  std::thread m_thread;
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_running{false};
  std::atomic<unsigned> m_number{0};
};

}  // namespace files
