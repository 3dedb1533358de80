#pragma once
// Whether files a process keeps a parsed copy of may have changed, told
// without asking the file system at every read. Two counts say it: one that
// every process of the user bumps after it replaces a file through this
// library (`StagedFile`, `ReplaceFileContents`, the INI writer), kept in a
// small shared file of the runtime folder, so the next read of any process
// sees the change at once; and one this process's watch thread bumps at
// every change the system reports (inotify) in a watched folder, for
// programs that write otherwise (an editor, another tool).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace velmar::changes {

struct Mark {
  uint64_t written = 0;
  uint64_t reported = 0;
  bool operator==(const Mark&) const = default;
};

// The counts now; a copy kept matches a later mark only if nothing changed
// in between.
Mark Now();

// Called after this process replaced, made or removed a file.
void NoteWritten();

// Watches `folder` for changes (once per folder). The flag stays true while
// the system reports that folder's changes to this process; null where it
// cannot (no inotify, no shared count, a child made by fork, whose parent's
// thread owns the watch).
std::shared_ptr<const std::atomic<bool>> WatchFolder(const std::string& folder);

}  // namespace velmar::changes
