#pragma once
// ExchangeHost: what the calendar's exchange formats ask of the window they
// serve: its boxes (NoticeHost), its dialogs' parent, its model (the stores'
// copies, the store shown, the counts, the export list) and its views drawn
// anew. The window implements it, so a format's class never includes the
// window.
#include "platform/window/mfc.h"
#include "plugins/calendar/CalendarModel.h"
#include "plugins/calendar/NoticeHost.h"
#include "ui/toolkit/BatchJob.h"

namespace calendar {

// The boxes are the NoticeHost's.
class ExchangeHost : public virtual NoticeHost {
 public:
  // The parent of the folder dialog.
  virtual CWnd* DialogParent() = 0;
  // The job an import's or a restore's entries are written on: its steps
  // call the stores only, never the window.
  virtual toolkit::BatchJob& Batches() = 0;
  // The window's state over the stores.
  virtual CalendarModel& Model() = 0;
  // The selected entry rows into the model's export list.
  virtual void CollectForExport() = 0;
  // The shown store drawn anew; the view of every entry chosen.
  virtual void ShowShownStore() = 0;
  virtual void ShowEveryEntry() = 0;

 protected:
  ~ExchangeHost() = default;
};

}  // namespace calendar
