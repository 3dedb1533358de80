// The picture editor as the slide editing opens it.
#include "mms/composer/MMSDlg.h"

std::optional<std::u16string> CMMSDlg::RunPictureEditor(const std::u16string&) { return std::nullopt; }
