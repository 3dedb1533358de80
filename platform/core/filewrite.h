#pragma once
// Whole-file writes that readers never see half done.
#include <string>

namespace velmar {

// Writes `bytes` to a temporary file beside `path`, syncs it and renames it
// over `path` (keeping the old file's permission bits, 0644 for a new one).
// False, with the old file untouched, when any step fails.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace velmar
