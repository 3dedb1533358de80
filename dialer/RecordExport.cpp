/*
 * Saves the selected rows of a list control as a text file at a path the user picks.
 * SaveSelectedRows runs the dialogs and hands the path to ExportSelectedRows, which copies titles
 * and cells out of the control; ExportText turns them into text and WriteExportFile puts that on
 * disk. A false result travels back up the same way and becomes a notice.
 */
#include "dialer/RecordExport.h"

#include <filesystem>
#include <system_error>

#include "platform/controls/afxctl.h"
#include "platform/controls/commdlg.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/textfile.h"
#include "platform/core/utf.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/SortListCtrl.h"

namespace dialer {

// One "title:value" line per column; a row shorter than the titles gets empty values. `rowCount`
// is the whole list's count, not the selection's: titles A and B with the row {"x"} give "A:x",
// "B:", and a dashed line follows if the list holds two rows or more, even with one selected.
std::u16string ExportText(const std::vector<std::u16string>& titles,
                          const std::vector<std::vector<std::u16string>>& selectedRows, int rowCount) {
  std::u16string text;
  if (rowCount <= 0 || titles.empty()) return text;
  const std::u16string dashes(64, u'-');
  for (const auto& row : selectedRows) {
    for (size_t column = 0; column < titles.size(); ++column)
      text += titles[column] + u":" + (column < row.size() ? row[column] : std::u16string()) + u"\r\n";
    if (rowCount > 1) text += dashes + u"\r\n";
  }
  return text;
}

bool WriteExportFile(const std::string& path, const std::u16string& text) {
  // A file marked read-only is not replaced, even where the folder would let
  // a new file take its name.
  namespace fs = std::filesystem;
  constexpr fs::perms kWritable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  // One write bit of the three is enough to pass: mode 0444 is refused, 0644 is not. A missing
  // file or a symbolic link, whose own status is read, goes on to the write.
  if (!error && fs::is_regular_file(status) && (status.permissions() & kWritable) == fs::perms::none) return false;
  return velmar::WriteUtf16LeFile(path, text);
}

bool ExportSelectedRows(CSortListCtrl& list, const CString& path) {
  std::vector<std::u16string> titles;
  for (int column = 0; column < list.GetColumnCount(); ++column) {
    WCHAR buffer[256] = {};
    LVCOLUMN info{};
    info.mask = LVCF_TEXT;
    info.pszText = buffer;
    info.cchTextMax = 255;
    // Stopping at the first failure keeps each title's index equal to its column number, which the
    // cell loop below relies on.
    if (!list.GetColumn(column, &info)) break;
    titles.push_back(buffer);
  }
  std::vector<std::vector<std::u16string>> rows;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (!(list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    std::vector<std::u16string> cells;
    for (size_t column = 0; column < titles.size(); ++column)
      cells.push_back(list.GetItemText(row, static_cast<int>(column)).str());
    rows.push_back(std::move(cells));
  }
  return WriteExportFile(velmar::NormalizePath(velmar::Utf16ToUtf8(path.str())),
                         ExportText(titles, rows, list.GetItemCount()));
}

void SaveSelectedRows(CWnd* view, CSortListCtrl& list, CCommonManager& texts, toolkit::Notices& notices) {
  if (list.GetSelectedCount() == 0) return;
  // No file-must-exist: an export is a new file as often as not.
  CFileDialog dialog(FALSE, u"txt", u"*.txt", OFN_HIDEREADONLY | OFN_NOCHANGEDIR, u"TXT File(*.txt)|*.txt||", view);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  if (velmar::FileExists(velmar::NormalizePath(velmar::Utf16ToUtf8(path.str())))) {
    // The language text names where the path goes; it is never a format of its own.
    const CString question = toolkit::FormatText(texts.GetString(u"DATAREC_BACKUP_FILE_Error "), path);
    if (notices.Notice(question, CString(), 2) == 2) return;
  }
  // Also fails for a read-only file whose replacement the user has just confirmed.
  if (!ExportSelectedRows(list, path))
    notices.Notice(toolkit::FormatText(texts.GetString(u"DATAREC_SAVE_FILE_FAILED_STR"), path), CString(), 1);
}

}  // namespace dialer
