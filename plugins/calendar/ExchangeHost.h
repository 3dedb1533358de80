#pragma once
// ExchangeHost: what the calendar's exchange formats ask of the window they
// serve (its boxes through NoticeHost, its dialogs' parent, the store shown, its copies of the
// stores); the window implements it, so a format's class never includes the
// window.
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/window/mfc.h"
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
  // The store shown, and whether the phone is linked.
  virtual int ShownLocation() const = 0;
  virtual bool PhoneLinked() const = 0;
  // Reads the stores' counts; true when the phone's room is known. The
  // counts it read: the PC's, the phone's room and what of it is used.
  virtual bool ReadStoreCounts() = 0;
  virtual int PcCountRead() const = 0;
  virtual int PhoneTotal() const = 0;
  virtual int PhoneUsed() const = 0;
  // Reads the PC store's count anew and gives it.
  virtual int ReadPcCount() = 0;
  // The window's copy of the store at `location` (PC or phone), and of the
  // entries shown.
  virtual std::vector<_MEC_CALENDAR>& StoreCopy(int location) = 0;
  virtual const std::vector<_MEC_CALENDAR>& ShownEntries() const = 0;
  // The selected entries into the export list (CollectForExport: whatever
  // the window's collect flag says), and that list.
  virtual void CollectSelection() = 0;
  virtual void CollectForExport() = 0;
  virtual const std::vector<_MEC_CALENDAR>& ExportEntries() const = 0;
  // The shown store drawn anew; the view of every entry chosen.
  virtual void ShowShownStore() = 0;
  virtual void ShowEveryEntry() = 0;

 protected:
  ~ExchangeHost() = default;
};

}  // namespace calendar
