/*
 * Turns a program folder into the paths of one work root and its subfolders, creates them on disk,
 * and empties a folder recursively, passing over file system errors in both.
 */
#include "mms/composer/WorkFolders.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "ui/toolkit/ComposerLink.h"

namespace composer {

namespace fs = std::filesystem;

std::string WorkFolders::HandOffFile() const { return send + "/" + mmslink::kHandOffFile; }

WorkFolders MakeWorkFolders(const std::string& programFolder) {
  WorkFolders w;
  w.root = programFolder + "/" + mmslink::kComposerWorkFolder;
  // Paired by position with mmslink::kWorkFolders, so both lists must keep the same order.
  std::string* folders[] = {&w.text, &w.image, &w.video, &w.audio, &w.send, &w.preview, &w.sizeTemp, &w.attach};
  for (size_t i = 0; i < std::size(folders); ++i) *folders[i] = w.root + "/" + mmslink::kWorkFolders[i];
  w.pictureEditor = w.root + "/" + mmslink::kPictureEditorFolder;
  w.textEditor = w.root + "/" + mmslink::kTextEditorFolder;
  std::error_code ec;
  fs::create_directory(w.root, ec);
  for (const std::string* folder : folders) fs::create_directory(*folder, ec);
  return w;
}

void ClearFolder(const std::string& folder) {
  std::error_code ec;
  std::vector<fs::path> entries;
  // Collects the entries first, because deleting during the iteration could disturb it.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  for (const fs::path& entry : entries) {
    std::error_code kind;
    // symlink_status looks at the link itself, so a linked folder is unlinked and its target keeps
    // its files.
    if (fs::symlink_status(entry, kind).type() == fs::file_type::directory) {
      ClearFolder(entry.string());
      fs::remove(entry, kind);
    } else {
      fs::remove(entry, kind);
    }
  }
}

}  // namespace composer
