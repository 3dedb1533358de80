#pragma once
// A store label with its count, from a language text that names where the
// count goes. The texts come from language files anyone may edit, so they
// are never handed to printf: only a single "%d" takes the count ("%%" is a
// per cent sign); a text without a conversion stays as it is; any other
// conversion leaves the text as written with the count appended in brackets.
#include "platform/window/mfc.h"

namespace toolkit {

CString FormatCountLabel(const CString& text, int count);

}  // namespace toolkit
