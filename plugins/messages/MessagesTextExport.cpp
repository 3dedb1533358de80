// Saving the selected messages as a text file: the list's column titles and
// one line of cells per SMS or MMS row, as the list shows them, in UTF-16
// little-endian with its byte-order mark.
#include <string>

#include "platform/controls/commdlg.h"
#include "platform/core/filewrite.h"
#include "platform/core/textfile.h"
#include "platform/core/utf.h"
#include "plugins/messages/MessagesPaneDlg.h"

namespace {

constexpr int kTypeColumn = 4;

bool EndsWithTxt(const CString& path) {
  return path.GetLength() >= 4 && path.Right(4).CompareNoCase(u".txt") == 0;
}

}  // namespace

CString CMessagesPaneDlg::BuildTextExport(CListCtrl& list) {
  CString text;
  CHeaderCtrl* header = list.GetHeaderCtrl();
  const int rows = list.GetItemCount();
  const int columns = header ? header->GetItemCount() : 0;
  if (rows == 0 || columns == 0) return text;
  for (int column = 0; column < columns; ++column) {
    WCHAR title[257] = {};
    HDITEM item{};
    item.mask = HDI_TEXT;
    item.pszText = title;
    item.cchTextMax = 256;
    header->GetItem(column, &item);
    text += title;
    text += u"\t\t";
  }
  const CString sms = GetString(u"MEC_MSG_SMS");
  const CString mms = GetString(u"MEC_MSG_MMS");
  for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED)) {
    const CString type = list.GetItemText(row, kTypeColumn);
    if (type != sms && type != mms) continue;
    text += u"\r\n";
    for (int column = 0; column < columns; ++column) {
      text += list.GetItemText(row, column);
      text += u"\t";
    }
  }
  return text;
}

void CMessagesPaneDlg::OnSaveAsText() {
  if (m_list.GetSelectedCount() == 0) return;
  // A save dialog names a new file: no file-must-exist.
  CFileDialog dialog(FALSE, u"txt", u"*.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                     u"TXT File(*.txt)|*.txt||", nullptr);
  if (dialog.DoModal() != IDOK) return;
  CString path = dialog.GetPathName();
  if (!EndsWithTxt(path)) path += u".txt";

  const CString text = BuildTextExport(m_list);
  // Written whole under another name and renamed, so a failed write leaves
  // any older file of that name as it was.
  if (!velmar::WriteUtf16LeFile(velmar::Utf16ToUtf8(path.GetString()),
                                std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())))) {
    Notice(GetString(u"SMS_SAVEAS_FAIL_STR"), 1);
  }
}
