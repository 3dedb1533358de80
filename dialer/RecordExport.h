#pragma once
// The record views' text export: the selected rows of a list, each column as
// "title:text", as UTF-16 little-endian with its byte order mark and CR LF
// line ends.
#include <string>
#include <vector>

#include "platform/core/cstring.h"

class CCommonManager;
class CSortListCtrl;
class CWnd;
namespace toolkit {
class Notices;
}

namespace dialer {

// The text of the export: for each selected row its columns' lines, then a
// line of 64 dashes when the list has more than one row. Nothing without
// rows or columns.
std::u16string ExportText(const std::vector<std::u16string>& titles,
                          const std::vector<std::vector<std::u16string>>& selectedRows, int rowCount);

// Writes the byte order mark and the text whole: an existing file keeps its
// content until the new one is complete. False when it cannot be written,
// also for an existing file marked read-only (no write permission at all).
bool WriteExportFile(const std::string& path, const std::u16string& text);

// The list's selected rows into the file at `path`.
bool ExportSelectedRows(CSortListCtrl& list, const CString& path);

// The save flow of a record view: nothing without a selected row; the save
// dialog; the overwrite question for a file that exists (Cancel ends it);
// the export, and a notice when the file cannot be written.
void SaveSelectedRows(CWnd* view, CSortListCtrl& list, CCommonManager& texts, toolkit::Notices& notices);

}  // namespace dialer
