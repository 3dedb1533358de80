#pragma once
// PhoneLoad: the reading of the phone's directory tree on a thread of its
// own. It asks the device layer to load the tree, walks it into the model
// and posts kMsgTreeLoaded to the window, whose thread builds the tree items
// from the model. One load runs at a time: a start while one runs is
// refused. Cancel lets a load go without waiting for it (a lost link: the
// phone's calls may hang until their time-outs); from then on it changes
// nothing and posts nothing, and its thread is joined once it ends. Stop
// cancels and waits for every thread; so does the job's end.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/types.h"

namespace files {

class FilesModel;

class PhoneLoad {
 public:
  explicit PhoneLoad(FilesModel& model) : m_model(model) {}
  ~PhoneLoad() { Stop(); }
  PhoneLoad(const PhoneLoad&) = delete;
  PhoneLoad& operator=(const PhoneLoad&) = delete;

  // Starts a load that posts kMsgTreeLoaded (wParam: the load's number) to
  // `window` at its end. False, and nothing started, while a load runs.
  bool Start(HWND window);
  // Lets the running load go at once: it no longer counts as running, and
  // neither its tree nor its message reaches the window.
  void Cancel();
  // Cancels and waits for every load's thread.
  void Stop();
  bool Running() const { return m_current && !m_current->ended.load(); }
  // The number of the last load started.
  unsigned Current() const { return m_number.load(); }

 private:
  struct Load {
    std::thread thread;
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
  };
  // Joins the threads of loads that have ended.
  void Reap();

  FilesModel& m_model;
  // Held while a load hands its tree over and while a load is cancelled, so
  // a cancelled load never writes the model afterwards.
  std::mutex m_handover;
  std::unique_ptr<Load> m_current;
  std::vector<std::unique_ptr<Load>> m_cancelled;
  std::atomic<unsigned> m_number{0};
};

}  // namespace files
