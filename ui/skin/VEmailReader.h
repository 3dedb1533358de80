#pragma once
// The vEmail reader inside NoticeBoxes; the library exports it by ordinal
// (NoticeBoxes.cpp), never by name.
#include "platform/core/types.h"
#include "ui/skin/VEmailFile.h"

namespace notice {

int ReadVEmailFile(LPCWSTR path, VEmailRecord* record);

}  // namespace notice
