#pragma once
// The composer's work folders below its work folder in the program folder
// (ui/toolkit/ComposerLink.h names them), made when the composer starts,
// and the clean-up of the editors' folders after a hand-off.
#include <string>

namespace composer {

struct WorkFolders {
  std::string root;  // the program folder's work folder
  std::string text, image, video, audio, send, preview, sizeTemp, attach;
  std::string pictureEditor, textEditor;  // "img" and "Text"
  std::string HandOffFile() const;
};

// The folders of `programFolder`, each made when it does not exist; a folder
// that cannot be made shows when a file is written into it.
WorkFolders MakeWorkFolders(const std::string& programFolder);

// Deletes every file of `folder` and every folder in it with what it holds;
// `folder` itself stays. Links are removed, never followed. Failures are
// passed over.
void ClearFolder(const std::string& folder);

}  // namespace composer
