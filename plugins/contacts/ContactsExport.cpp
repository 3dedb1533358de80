// What the window contributes to the contacts exchange: the export menu
// and the CSV export's file choice.
#include <filesystem>
#include <string>

#include "platform/controls/commdlg.h"
#include "platform/controls/menu.h"
#include "platform/core/utf.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"

using namespace contacts;

// Builds the export popup from the list's selection and the link state, and turns a chosen file
// name into a CSV export of the selected contacts. Greying is worked out while the menu is built,
// from the state at that moment. The window keeps the menu's handle and destroys the old menu
// before making another.
void CContactsPaneDlg::BuildExportMenu() {
  if (m_hExportMenu) DestroyMenu(m_hExportMenu);
  m_hExportMenu = CreateMenu();
  HMENU popup = CreatePopupMenu();
  struct Item {
    UINT id;
    const char16_t* key;
  };
  static const Item kItems[] = {
      {kCmdExportCsv, u"PB_MENU_ExportToCSV_STR"},      {kCmdExportOutlook, u"PB_MENU_ExportToOutlook_STR"},
      {kCmdBackupPc, u"PB_MENU_BackupLocalData_STR"},   {kCmdBackupPhone, u"PB_MENU_BackupPhoneData_STR"},
      {kCmdBackupVcard, u"PB_MENU_BackupPhoneBook_STR"},
  };
  for (const Item& item : kItems) AppendMenuW(popup, MF_STRING, item.id, GetString(item.key));
  // Without a list window the selection counts as empty, so both exports of selected contacts are
  // greyed.
  const bool selected = m_list.GetSafeHwnd() && m_list.GetSelectedCount() > 0;
  auto enable = [&](UINT id, bool on) { EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  enable(kCmdExportCsv, selected);
  enable(kCmdExportOutlook, selected);
  enable(kCmdBackupPhone, m_nLinkState == kLinkUp);
  // From here the popup belongs to the outer menu, and destroying that one frees both.
  AppendMenuW(m_hExportMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"");
}

void CContactsPaneDlg::OnExportCsv() {
  CollectSelectedContacts();
  if (m_exportList.empty()) return;
  // A save dialog: a new file name must be allowed.
  CFileDialog dialog(FALSE, u"csv", u"*.csv", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                     u"CSV File(*.csv)|*.csv||", this);
  if (dialog.DoModal() != IDOK) return;
  CString extension = dialog.GetFileExt();
  extension.MakeLower();
  // The lowered extension lets LIST.CSV through, while list.txt ends here with nothing written.
  if (extension == u"csv") ExportToCsvFile(dialog.GetPathName());
}
