#pragma once
// The MMS composer as the messages window meets it, without a window: the
// composer's argument vector, the notice record it hands back by
// WM_COPYDATA, and the copies of composed files in the folder "MMSData".
// The record, the program's name and its work folder are the composer's
// (ui/toolkit/ComposerLink.h), so both sides read and write the same bytes.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "ui/toolkit/ComposerLink.h"

namespace messages {

using mmslink::kEditorClosing;
using mmslink::kEditorPick;
using mmslink::kEditorSave;
using mmslink::kEditorSend;
using mmslink::MmsEditorNotice;

// The notice as wide texts: each text up to its first zero byte, at most 255
// bytes. Nothing for a record of another size.
struct EditorTexts {
  std::u16string path, subject, receivers;
  int32_t operation = -1;
  uint32_t handOver = 0;  // a Send's or a Save's number in its composer's run
};
std::optional<EditorTexts> ReadEditorNotice(const void* data, size_t size);

// The composer program and the folder it writes its files in, both in the
// program folder; the copies the window keeps go to "MMSData" of the user's
// private data folder (MmsDataFolder), with every other MMS of the suite.
using mmslink::kComposerProgram;
using mmslink::kComposerWorkFolder;
inline constexpr const char* kMmsDataFolder = "MMSData";

// The preview library and its export (ui/toolkit/ComposerLink.h).
using mmslink::kPreviewLibraryFile;
using mmslink::kPreviewMmsExport;
using mmslink::PFN_PreviewMms;

// Each item of `receivers` (";"-separated, "<name>number" or a number) as its
// number followed by ";": "<A>1;2" -> "1;2;", "" -> ";".
std::u16string NormalizeReceivers(const std::u16string& receivers);

// The composer's argument vectors (argv[0] the program): a new message, and
// an existing one opened with its file, subject and receivers. Each text is
// one argument as it stands: nothing is quoted or escaped.
std::vector<std::string> NewMmsArguments(const std::string& program, bool connected);
std::vector<std::string> OpenMmsArguments(const std::string& program, const std::u16string& path,
                                          const std::u16string& subject, const std::u16string& receivers,
                                          bool connected);

// The name of a copy: "YYYY-MM-DD-hh-mm-ss-n.mms" from `when`.
std::string MmsCopyName(const std::tm& when, int n);
// The path of the next copy in `folder`: MmsCopyName with the first n from
// 0 that names no file yet.
std::string MmsCopyPath(const std::string& folder, const std::tm& when);

// Whether `path` names a regular file inside `folder` (both resolved, links
// followed), so a notice cannot make the window take a file from elsewhere.
bool FileInsideFolder(const std::string& path, const std::string& folder);

}  // namespace messages
