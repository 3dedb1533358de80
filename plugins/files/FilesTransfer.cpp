#include "plugins/files/FilesTransfer.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/utf.h"
#include "plugins/files/FilesModel.h"

namespace files {

namespace fs = std::filesystem;

namespace {

// The folder part of a path, with its "/".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

CString Wide(const std::string& utf8) { return CString(velmar::Utf8ToUtf16(utf8).c_str()); }

// The same-name question: the name quoted for a copy, plain for a cut.
bool AskReplace(TransferUi& ui, const std::string& name, bool quoted) {
  const CString shown = quoted ? CString(u"\"") + Wide(name) + u"\"" : Wide(name);
  return ui.Ask(shown + u" " + ui.Text(u"FILE_COVER_ALERT"), CString());
}

// The progress of one device transfer: the user's cancel, asked at every
// block, stops it; once asked for, the stop stays.
struct Stopper {
  TransferUi& ui;
  bool stopped = false;
  FilesDevice::Progress Progress() {
    return [this](int64_t) {
      if (!stopped && ui.Cancelled()) stopped = true;
      return !stopped;
    };
  }
};

// Runs the clipboard's items through `transfer` with the progress box, the
// same-name question and the cancel, as every paste between the sides does.
// `exists` says whether a name is present at the target; `transfer` returns
// MEC_ERROR_SUCCESS or the failure, `done` takes a transferred item (a cut
// removes its source there), `failed` shows the failure.
template <class Exists, class Transfer, class Done, class Failed>
TransferEnd RunItems(FileClipboard& clip, TransferUi& ui, int operation, Exists exists, Transfer transfer, Done done,
                     Failed failed) {
  const int total = static_cast<int>(clip.items.size());
  ui.OpenProgress(ui.Text(clip.cut ? u"PRG_OPER_FM_CUT" : u"PRG_OPER_FM_COPY"),
                  ui.Text(clip.cut ? u"FILE_MNU_CAP_CUT_STR" : u"FILE_MNU_CAP_COPY_STR"), operation, total);
  int k = 1;
  for (const FileClipboard::Item& item : clip.items) {
    if (exists(item) && !AskReplace(ui, item.name, !clip.cut)) {
      if (k == total) {
        ui.Progress(k);
        break;
      }
      ++k;
      continue;
    }
    if (ui.Cancelled()) {
      clip.filled = false;
      return TransferEnd::Cancelled;
    }
    Stopper stop{ui};
    if (transfer(item, stop.Progress()) != MEC_ERROR_SUCCESS) {
      ui.Progress(total);
      failed();
      return TransferEnd::Failed;
    }
    // A stopped transfer leaves no partial target behind (the device layer
    // writes a download whole or not at all, and removes a partial upload).
    if (stop.stopped) {
      clip.filled = false;
      return TransferEnd::Cancelled;
    }
    ui.Progress(k);
    ++k;
    done(item);
  }
  clip.filled = false;
  return TransferEnd::Done;
}

// What stands at a path, its links not followed: a link is neither a file
// nor a folder of its own, so nothing is ever written through one.
enum class Kind { None, File, Folder, Other };

Kind KindAt(const fs::path& path) {
  std::error_code ec;
  const fs::file_status s = fs::symlink_status(path, ec);
  if (ec || !fs::exists(s)) return Kind::None;
  if (fs::is_directory(s)) return Kind::Folder;
  if (fs::is_regular_file(s)) return Kind::File;
  return Kind::Other;
}

// A staging name beside `to`, in its folder, which desktop file managers
// hide.
fs::path StagedBeside(const fs::path& to) { return to.parent_path() / ("." + to.filename().string() + ".part"); }

// A file or folder copied under a hidden name beside its target and put in
// place at the end, so a failed copy leaves no half of it. A file replaces
// a file of its name in one step (the rename); nothing else is replaced.
bool CopyWhole(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::path staged = StagedBeside(to);
  fs::remove_all(staged, ec);
  ec.clear();
  fs::copy(from, staged, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec) fs::rename(staged, to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(staged, ignored);
    return false;
  }
  return true;
}

// Moves by renaming; across file systems a whole copy is put in place
// first, and only then the source removed. A removal that fails part way
// leaves the rest of the source beside the whole copy: nothing is lost.
bool MoveWhole(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  if (ec != std::errc::cross_device_link) return false;
  if (!CopyWhole(from, to)) return false;
  fs::remove_all(from, ec);
  return !ec;
}

// One PC paste: a folder pasted onto a folder of its name is merged into
// it, entry by entry; what only the target holds stays. A file that exists
// on both sides is replaced only when the user says so, asked per file by
// its path below the pasted folder. A file and a folder of one name are
// never put in each other's place.
class PcMerge {
 public:
  PcMerge(TransferUi& ui, bool cut) : m_ui(ui), m_cut(cut) {}

  // False when a copy or move failed; the user has been told.
  bool Paste(const fs::path& from, const fs::path& to, const std::string& shown) {
    const Kind source = KindAt(from);
    const Kind target = KindAt(to);
    if (target == Kind::None) return Put(from, to);
    if (source == Kind::Folder && target == Kind::Folder) return Merge(from, to, shown);
    if (source == Kind::Folder || target == Kind::Folder || target == Kind::Other) {
      m_ui.Notice(Wide(shown) + u" " + m_ui.Text(u"FILE_PASTE_KIND_CLASH"), CString());
      return true;
    }
    if (!AskReplace(m_ui, shown, true)) return true;
    return Put(from, to);
  }

 private:
  bool Put(const fs::path& from, const fs::path& to) {
    return (m_cut ? MoveWhole(from, to) : CopyWhole(from, to)) || Failed();
  }
  bool Failed() {
    m_ui.Notice(m_ui.Text(m_cut ? u"FILE_PC_MOVE_FAIL" : u"FILE_PC_COPY_FAIL"), CString());
    return false;
  }

  bool Merge(const fs::path& from, const fs::path& to, const std::string& shown) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) return Failed();
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
      const std::string name = entry.filename().string();
      if (!Paste(entry, to / name, shown + "/" + name)) return false;
    }
    // A moved folder goes once everything in it has gone; what the user
    // kept (a file not replaced) keeps its folder.
    if (m_cut) fs::remove(from, ec);
    return true;
  }

  TransferUi& m_ui;
  const bool m_cut;
};

TransferEnd PcToPc(FileClipboard& clip, const std::string& folder, TransferUi& ui) {
  const fs::path target = fs::path(folder).lexically_normal();
  for (const FileClipboard::Item& item : clip.items) {
    const fs::path source = fs::path(item.path).lexically_normal();
    // Onto itself, or a folder into itself: nothing to do that keeps the
    // source whole.
    const auto [end, rest] = std::mismatch(source.begin(), source.end(), target.begin(), target.end());
    if (FolderOf(item.path) == folder || end == source.end()) {
      ui.Notice(ui.Text(u"FILE_PASTE_SAME_FOLDER"), CString());
      return TransferEnd::Refused;
    }
  }
  PcMerge merge(ui, clip.cut);
  for (const FileClipboard::Item& item : clip.items) {
    if (!merge.Paste(item.path, fs::path(folder) / item.name, item.name)) return TransferEnd::Failed;
  }
  clip.filled = false;
  return TransferEnd::Done;
}

}  // namespace

TransferEnd PasteToPc(FileClipboard& clip, const std::string& folder, TransferUi& ui) {
  if (!clip.filled || clip.items.empty() || folder.empty()) return TransferEnd::Nothing;
  if (clip.source == kFromPc) return PcToPc(clip, folder, ui);
  if (clip.source != kFromPhone) return TransferEnd::Nothing;
  // Anything at the name counts, a link (dangling or not) too: a download
  // never replaces what is there without asking.
  auto exists = [&](const FileClipboard::Item& item) { return KindAt(fs::path(folder) / item.name) != Kind::None; };
  auto transfer = [&](const FileClipboard::Item& item, const FilesDevice::Progress& progress) {
    // The phone's name becomes a PC name only when it stays in the folder.
    if (!IsSafePhoneName(item.name)) return MEC_ERROR_FAILURE;
    return ui.OnPhone([&] { return Device().Download(item.path, folder + item.name, progress); });
  };
  auto done = [&](const FileClipboard::Item& item) {
    if (clip.cut) ui.OnPhone([&] { return Device().DeleteOnPhone(item.path); });
  };
  auto failed = [&] { ui.Notice(ui.Text(u"FILE_DOWNLOAD_FAIL"), CString()); };
  return RunItems(clip, ui, clip.cut ? 7 : 6, exists, transfer, done, failed);
}

TransferEnd PasteToPhone(FileClipboard& clip, const std::string& folder, const std::vector<std::string>& present,
                         TransferUi& ui) {
  if (!clip.filled) return TransferEnd::Nothing;
  if (folder.empty()) {
    ui.Notice(ui.Text(u"FILE_PASTE_ROOT"), CString());
    return TransferEnd::Refused;
  }
  // Folders are not sent to the phone: a PC selection with one sends nothing.
  if (clip.source == kFromPc && clip.hasFolder) {
    clip.filled = false;
    return TransferEnd::Nothing;
  }
  if (clip.items.empty()) return TransferEnd::Nothing;
  auto exists = [&](const FileClipboard::Item& item) {
    return std::find(present.begin(), present.end(), item.name) != present.end();
  };
  if (clip.source == kFromPc) {
    auto transfer = [&](const FileClipboard::Item& item, const FilesDevice::Progress& progress) {
      return ui.OnPhone([&] { return Device().Upload(item.path, folder + item.name, progress); });
    };
    auto done = [&](const FileClipboard::Item& item) {
      std::error_code ec;
      if (clip.cut) fs::remove(item.path, ec);
    };
    auto failed = [&] { ui.Notice(ui.Text(u"FILE_UPLOAD_FAIL"), CString()); };
    return RunItems(clip, ui, clip.cut ? 5 : 4, exists, transfer, done, failed);
  }
  if (clip.source != kFromPhone) return TransferEnd::Nothing;
  // A paste into the folder the files came from would copy each onto
  // itself, and a cut would then delete the only copy.
  for (const FileClipboard::Item& item : clip.items) {
    if (FolderOf(item.path) == folder) {
      ui.Notice(ui.Text(u"FILE_PASTE_SAME_FOLDER"), CString());
      return TransferEnd::Refused;
    }
  }
  auto transfer = [&](const FileClipboard::Item& item, const FilesDevice::Progress& progress) {
    return ui.OnPhone([&] { return Device().CopyOnPhone(item.path, folder + item.name, progress); });
  };
  auto done = [&](const FileClipboard::Item& item) {
    if (clip.cut) ui.OnPhone([&] { return Device().DeleteOnPhone(item.path); });
  };
  auto failed = [&] { ui.Notice(ui.Text(clip.cut ? u"FILE_CUT_FAIL" : u"FILE_COPY_FAIL"), CString()); };
  return RunItems(clip, ui, clip.cut ? 9 : 8, exists, transfer, done, failed);
}

TransferEnd DeletePhoneFiles(const std::vector<std::string>& paths, TransferUi& ui) {
  if (paths.empty()) return TransferEnd::Nothing;
  if (!ui.Ask(ui.Text(u"FILE_DELETE_ASK"), ui.Text(u"FILE_DELETE_ASK_TITLE"))) return TransferEnd::Nothing;
  const int total = static_cast<int>(paths.size());
  // The box closes at its total or on Cancel: nothing to close before.
  class Box : public toolkit::IBatchBox {
   public:
    explicit Box(TransferUi& ui) : ui_(ui) {}
    void Open(int total) override {
      ui_.OpenProgress(ui_.Text(u"FILE_DELETE_PROGRESS"), ui_.Text(u"FILE_DELETE_CAPTION"), 1, total);
    }
    void Step(int done) override { ui_.Progress(done); }
    bool Cancelled() override { return ui_.Cancelled(); }
    void Close() override {}

   private:
    TransferUi& ui_;
  } box(ui);
  const toolkit::BatchCounts counts = ui.RunBatch(&box, total, [&](int i) {
    const std::string& path = paths[static_cast<size_t>(i)];
    return ui.OnPhone([&] { return Device().DeleteOnPhone(path); }) == MEC_ERROR_SUCCESS ? toolkit::BatchStep::Done
                                                                                        : toolkit::BatchStep::Stop;
  });
  if (counts.cancelled) return TransferEnd::Cancelled;
  if (counts.stopped) {
    ui.Notice(ui.Text(u"FILE_DELETE_FAIL"), ui.Text(u"FILE_DELETE_CAPTION"));
    return TransferEnd::Failed;
  }
  return TransferEnd::Done;
}

}  // namespace files
