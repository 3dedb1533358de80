#pragma once
// The file clipboard and the transfers it drives: Copy or Cut records the
// selected rows of one list, Paste carries them out into the other list's
// folder (download, upload), into another phone folder (a copy on the
// phone) or into another PC folder. A cut removes each source right after
// its transfer. Each transfer is one device call, run through
// TransferUi::OnPhone, whose progress asks, at every block, whether the user
// cancelled; the window's progress box, questions, notices and jobs are
// behind TransferUi, so these rules run without a window.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "plugins/files/FilesDevice.h"
#include "ui/toolkit/BatchRun.h"

namespace files {

inline constexpr int kFromPhone = 1;
inline constexpr int kFromPc = 2;

struct FileClipboard {
  struct Item {
    std::string name;  // UTF-8
    std::string path;  // the source: a phone path or a PC path
  };
  int source = 0;  // kFromPhone, kFromPc
  bool cut = false;
  bool filled = false;
  // A PC folder among the PC rows: nothing goes to the phone then.
  bool hasFolder = false;
  std::vector<Item> items;
};

class TransferUi {
 public:
  virtual ~TransferUi() = default;
  // The progress box of `total` items (notice-box operation `operation`).
  virtual void OpenProgress(const CString& text, const CString& caption, int operation, int total) = 0;
  // Item `item` (from 1) is done; the box closes once it reaches the total.
  virtual void Progress(int item) = 0;
  // Whether the user cancelled the progress box (asked at every block).
  virtual bool Cancelled() = 0;
  // A question with OK and Cancel: true for OK.
  virtual bool Ask(const CString& text, const CString& caption) = 0;
  virtual void Notice(const CString& text, const CString& caption) = 0;
  virtual CString Text(const char16_t* key) = 0;
  // Runs one call to the phone (a transfer, a deletion) and returns its
  // result. The window runs it on a job, off its own thread, so it paints
  // and its progress box answers while the phone works; without a window
  // it runs here.
  virtual _MEC_ERROR OnPhone(const std::function<_MEC_ERROR()>& call) { return call(); }
  // Runs `step` for each of `total` items behind `box` and returns how the
  // batch ended. The window runs the steps on its batch job (their OnPhone
  // calls then run on that job's thread, the box's on the window's); without
  // a window they run here.
  virtual toolkit::BatchCounts RunBatch(toolkit::IBatchBox* box, int total,
                                        const std::function<toolkit::BatchStep(int index)>& step) {
    return toolkit::BatchRun(box, total, step);
  }
};

// How a paste or a deletion ended. A paste that is done or cancelled empties
// the clipboard; one that failed or was refused keeps it for another try.
enum class TransferEnd { Done, Cancelled, Failed, Refused, Nothing };

// Paste into the PC folder `folder` (UTF-8, ending with "/"): downloads from
// the phone, or copies and moves between PC folders.
TransferEnd PasteToPc(FileClipboard& clip, const std::string& folder, TransferUi& ui);
// Paste into the phone folder `folder` (ending with "/"; empty for the
// phone's root, which takes nothing): uploads from the PC, or copies on the
// phone. `present`: the names of the files the phone list shows there.
TransferEnd PasteToPhone(FileClipboard& clip, const std::string& folder, const std::vector<std::string>& present,
                         TransferUi& ui);
// Deletes the phone files `paths` after one question, with a progress box;
// ends at the first the phone refuses.
TransferEnd DeletePhoneFiles(const std::vector<std::string>& paths, TransferUi& ui);

}  // namespace files
