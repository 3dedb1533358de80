#pragma once
// BatchRun: the loop of a command that works through many records one at a
// time (deletes, imports, pastes, restores) behind the notice boxes'
// progress box: the box opens, is asked before each record whether the user
// cancelled, steps after each record and closes at the end; a failure that
// ends the batch or a lost link closes it as the windows always have, and
// the counts say how the batch ended for the result notice. It runs where it
// is called; BatchJob (BatchJob.h) runs the same loop on a job's thread.
#include <functional>

namespace toolkit {

// The progress box of a batch as its window shows it.
class IBatchBox {
 public:
  virtual ~IBatchBox() = default;
  // Opens the box for `total` records (before the first).
  virtual void Open(int total) = 0;
  // `done` records are handled; at the total the box closes.
  virtual void Step(int done) = 0;
  // Whether the user cancelled the box.
  virtual bool Cancelled() = 0;
  // Closes the box before its total (the input ended, the user cancelled,
  // or the link went before the first record).
  virtual void Close() = 0;
};

// What became of one record.
enum class BatchStep {
  Done,      // handled as asked
  Refused,   // not handled, counted apart; the batch goes on
  Skipped,   // left out on purpose (the user's choice); the batch goes on
  Stop,      // a failure that ends the batch: the box runs to its total
  Abort,     // a failure that ends a batch its caller takes back: the box closes
  LinkLost,  // the phone is gone: the batch ends
  End,       // no record left: the input ended before the total
};

struct BatchCounts {
  int done = 0;
  int refused = 0;
  int skipped = 0;
  bool cancelled = false;
  bool stopped = false;  // a step answered Stop or Abort
  bool linkLost = false;
  // The records handled so far, the box's count.
  int handled() const { return done + refused + skipped; }
};

// When the box is asked whether the user cancelled.
enum class CancelPoll {
  // Before each record, never after the last: a Cancel stops before the
  // next record.
  BeforeEach,
  // After each record, the last one too, before its step is shown: the
  // record in hand is kept and counted, and its step is not shown. A box
  // stepped to its total is left alone (it closes itself there).
  AfterEach,
};

// Runs `step` for record 0, 1, … `total` - 1, unless it answers End, Stop
// or LinkLost first or the user cancels the box (asked as `poll` says).
// `box` may be null (a batch too small for a box).
//
// The box: opened first; stepped to the records handled after each Done,
// Refused or Skipped; on Stop run to its total; on Abort closed; on LinkLost
// closed outright before the first record was handled, else run to its
// total; otherwise closed when the batch ends.
BatchCounts BatchRun(IBatchBox* box, int total, const std::function<BatchStep(int index)>& step,
                     CancelPoll poll = CancelPoll::BeforeEach);

}  // namespace toolkit
