#pragma once
// BookmarkLoad: the load of the phone's bookmarks on a thread of its own
// (toolkit::LoadJob). It mirrors them through the device adapter and reads
// them into the model; its end, through the job's end delegate on the
// window's thread, takes the result and fills the tree.
#include "ui/toolkit/LoadJob.h"

namespace bookmarks {

class BookmarkModel;

using toolkit::FindOwnWindow;
using toolkit::GetLoadTexts;
using toolkit::LoadTexts;
using toolkit::SetLoadTexts;

class BookmarkLoad final : public toolkit::LoadJob {
 public:
  explicit BookmarkLoad(BookmarkModel& model);
  ~BookmarkLoad() override { Stop(); }

 private:
  bool Read() override;

  BookmarkModel& m_model;
};

}  // namespace bookmarks
