#pragma once
// A store label with its count, from a language text that names where the
// count goes. The texts come from language files anyone may edit, so they
// are never handed to printf: only a single "%d" takes the count ("%%" is a
// per cent sign); a text without a conversion stays as it is; any other
// conversion leaves the text as written with the count appended in brackets.
#include <vector>

#include "platform/window/mfc.h"
#include "ui/toolkit/ResManager.h"

namespace toolkit {

CString FormatCountLabel(const CString& text, int count);
// The text of `key` with `count` in it, as FormatCounts puts it; for a
// count of one the text of `key` followed by "_ONE" where the language file
// has it ("1 entry was imported." for "%d entries were imported.").
CString FormatCountText(const CResManager& texts, const CString& key, int count);
// The same rule for a text of several counts ("Deleted: %d. Kept: %d."):
// each "%d" takes the next count; a text asking for more counts than given,
// or for another conversion, stays as written with the counts appended in
// brackets, ", " between them.
CString FormatCounts(const CString& text, const std::vector<int>& counts);
// The same rule for a text that names one place for a text value ("The file
// %s exists."): a single "%s" takes `value`; any other conversion, or a
// second "%s", leaves the text as written with the value appended in
// brackets.
CString FormatText(const CString& text, const CString& value);

}  // namespace toolkit
