#pragma once
// PhoneLoad: the reading of the phone's directory tree, a job of the
// toolkit's base (ui/toolkit/Job.h). Its thread asks the device layer to
// load the tree and walks it; its end, delivered on the window's thread
// through the job's end, hands the tree to the model and calls the window's
// `loaded`, which builds the tree items from the model. One load runs at a
// time: a start while one runs is refused. Cancel lets a load go without
// waiting for it (a lost link: the phone's calls may hang until their
// time-outs); from then on it changes nothing and reports nothing, and its
// thread is joined once it ends. Stop cancels and waits for every thread; so
// does the job's end.
#include <atomic>
#include <functional>

#include "device/types/MecTypes.h"
#include "ui/toolkit/Job.h"

namespace files {

class FilesModel;

class PhoneLoad {
 public:
  explicit PhoneLoad(FilesModel& model) : m_model(model) {}
  PhoneLoad(const PhoneLoad&) = delete;
  PhoneLoad& operator=(const PhoneLoad&) = delete;

  // At a load's end, on the thread that started it: the load's number and
  // the device layer's result (the model unchanged unless it is
  // MEC_ERROR_SUCCESS).
  using Loaded = std::function<void(unsigned number, _MEC_ERROR result)>;
  // Starts a load that reports its end to `loaded`. False, and nothing
  // started, while a load runs.
  bool Start(Loaded loaded);
  // Lets the running load go at once: it no longer counts as running, and
  // neither its tree nor its end reaches the window.
  void Cancel();
  // Cancels and waits for every load's thread.
  void Stop() { m_job.Stop(); }
  bool Running() const { return m_job.Running(); }
  // The number of the last load started.
  unsigned Current() const { return m_number.load(); }

 private:
  FilesModel& m_model;
  std::atomic<unsigned> m_number{0};
  toolkit::Job m_job;
};

}  // namespace files
