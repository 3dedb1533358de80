#pragma once
// The update agent's answer and the selection handed back for the download.
//
// Answer: UpdateConfig with an optional Flag (a failed check), the
// PackageDescription (Version, Device, Description), UpdateFiles with one
// UpdateFile per package (attributes Filename, Size, MD5, URL, Class,
// CurrentVersion, Version, PriorityFlag; its text the description) and Ftp
// with the download servers (Server: IP, Port, UserName, Password).
// Selection: UpdateConfig with UpdateFiles holding the chosen packages (the
// first six attributes only, no text) and the answer's whole Ftp list.
#include <vector>

#include "updater/XmlWorker.h"

namespace updater {

// Copies the answer's packages at `rows` (in this order) and every server
// into a new selection document, which replaces `selection`'s. The answer
// is read from its top and left at the document level. False, with
// `selection` unchanged, at the first step that fails.
bool CopyChosenPackages(CXmlWorker& answer, const std::vector<int>& rows, CXmlWorker& selection);

}  // namespace updater
