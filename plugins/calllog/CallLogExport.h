#pragma once
// The call-log exports, without a window: the UTF-16 text file and the .xlsx
// spreadsheet of the row store. Both write every row of the store in store
// order, and both write the whole file under a temporary name and put it in
// place of the target only when it is complete, so a failed export leaves
// an older file of the same name as it was.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "plugins/calllog/CallLogModel.h"

namespace calllog {

// The five values of a row, in export order: start time, number, name,
// kind, duration.
std::array<std::u16string, 5> ExportValues(const CallLogRow& row, const RowTexts& texts);

// The text export: per row five lines "title:<TAB>value", the last one
// followed by a line of 49 hyphens and an empty line. `titles`: the list's
// column titles (the first five are used, each cut to 39 characters; a
// missing one is empty).
std::u16string BuildExportText(const std::vector<CallLogRow>& rows, const std::vector<std::u16string>& titles,
                               const RowTexts& texts);

// Called after each row is written; false makes the export fail there.
using RowWritten = std::function<bool(size_t row)>;

// Writes FF FE and the text as UTF-16LE. False when the file could not be
// written whole.
bool WriteTextExport(const std::string& path, const std::u16string& text);

// Writes a workbook of one sheet "Exceldemo": the five column names in the
// first row, then one row per store row, every cell as text. False when it
// could not be written whole (or `rowWritten` refused).
bool WriteSheetExport(const std::string& path, const std::array<std::u16string, 5>& names,
                      const std::vector<CallLogRow>& rows, const RowTexts& texts, const RowWritten& rowWritten = {});

}  // namespace calllog
