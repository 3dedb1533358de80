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

// A PC file or folder copied under a hidden name beside its target and put in
// place at the end, so a failed copy leaves no half of it.
bool CopyWhole(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::path staged = to.parent_path() / ("." + to.filename().string() + ".part");
  fs::remove_all(staged, ec);
  fs::copy(from, staged, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec) {
    fs::remove_all(to, ec);
    if (!ec) fs::rename(staged, to, ec);
  }
  if (ec) {
    std::error_code ignored;
    fs::remove_all(staged, ignored);
    return false;
  }
  return true;
}

bool MoveWhole(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) fs::remove_all(to, ec);
  fs::rename(from, to, ec);
  if (!ec) return true;
  if (ec != std::errc::cross_device_link) return false;
  if (!CopyWhole(from, to)) return false;
  fs::remove_all(from, ec);
  return !ec;
}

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
  for (const FileClipboard::Item& item : clip.items) {
    const fs::path to = fs::path(folder) / item.name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec)) && !AskReplace(ui, item.name, true)) continue;
    const bool ok = clip.cut ? MoveWhole(item.path, to) : CopyWhole(item.path, to);
    if (!ok) {
      ui.Notice(ui.Text(clip.cut ? u"FILE_PC_MOVE_FAIL" : u"FILE_PC_COPY_FAIL"), CString());
      return TransferEnd::Failed;
    }
  }
  clip.filled = false;
  return TransferEnd::Done;
}

}  // namespace

TransferEnd PasteToPc(FileClipboard& clip, const std::string& folder, TransferUi& ui) {
  if (!clip.filled || clip.items.empty() || folder.empty()) return TransferEnd::Nothing;
  if (clip.source == kFromPc) return PcToPc(clip, folder, ui);
  if (clip.source != kFromPhone) return TransferEnd::Nothing;
  auto exists = [&](const FileClipboard::Item& item) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(folder) / item.name, ec);
  };
  auto transfer = [&](const FileClipboard::Item& item, const FilesDevice::Progress& progress) {
    // The phone's name becomes a PC name only when it stays in the folder.
    if (!IsSafePhoneName(item.name)) return MEC_ERROR_FAILURE;
    return Device().Download(item.path, folder + item.name, progress);
  };
  auto done = [&](const FileClipboard::Item& item) {
    if (clip.cut) Device().DeleteOnPhone(item.path);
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
      return Device().Upload(item.path, folder + item.name, progress);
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
    return Device().CopyOnPhone(item.path, folder + item.name, progress);
  };
  auto done = [&](const FileClipboard::Item& item) {
    if (clip.cut) Device().DeleteOnPhone(item.path);
  };
  auto failed = [&] { ui.Notice(ui.Text(clip.cut ? u"FILE_CUT_FAIL" : u"FILE_COPY_FAIL"), CString()); };
  return RunItems(clip, ui, clip.cut ? 9 : 8, exists, transfer, done, failed);
}

TransferEnd DeletePhoneFiles(const std::vector<std::string>& paths, TransferUi& ui) {
  if (paths.empty()) return TransferEnd::Nothing;
  if (!ui.Ask(ui.Text(u"FILE_DELETE_ASK"), ui.Text(u"FILE_DELETE_ASK_TITLE"))) return TransferEnd::Nothing;
  const int total = static_cast<int>(paths.size());
  ui.OpenProgress(ui.Text(u"FILE_DELETE_PROGRESS"), ui.Text(u"FILE_DELETE_CAPTION"), 1, total);
  int k = 1;
  for (const std::string& path : paths) {
    if (ui.Cancelled()) return TransferEnd::Cancelled;
    if (Device().DeleteOnPhone(path) != MEC_ERROR_SUCCESS) {
      ui.Progress(total);
      ui.Notice(ui.Text(u"FILE_DELETE_FAIL"), ui.Text(u"FILE_DELETE_CAPTION"));
      return TransferEnd::Failed;
    }
    ui.Progress(k++);
  }
  return TransferEnd::Done;
}

}  // namespace files
