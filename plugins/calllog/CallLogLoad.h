#pragma once
// CallLogLoad: the load of the phone's call log on a thread of its own
// (toolkit::LoadJob). It mirrors the call log through the device adapter,
// reads every entry into the model's row store and looks up the names; its
// end, through the job's end delegate on the window's thread, takes the
// result and fills the tree and the list. A stop ends the load at its next record.
#include "ui/toolkit/LoadJob.h"

namespace calllog {

class CallLogModel;

using toolkit::FindOwnWindow;
using toolkit::GetLoadTexts;
using toolkit::LoadTexts;
using toolkit::SetLoadTexts;

class CallLogLoad final : public toolkit::LoadJob {
 public:
  explicit CallLogLoad(CallLogModel& model);
  ~CallLogLoad() override { Stop(); }

 private:
  bool Read() override;

  CallLogModel& m_model;
};

}  // namespace calllog
