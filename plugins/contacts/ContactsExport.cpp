// What the window contributes to the contacts exchange: the export menu,
// the CSV export's file choice, the notes program's folder and the
// notes-bridge paths, and the kind of an XML backup.
#include <filesystem>
#include <string>

#include <pugixml.hpp>

#include "platform/controls/commdlg.h"
#include "platform/controls/menu.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/core/utf.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"

using namespace contacts;

namespace {

// The default value of a key of the machine's registry; empty when missing.
std::u16string MachineDefault(const std::u16string& subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  WCHAR buffer[260] = {};
  DWORD size = sizeof(buffer) - sizeof(WCHAR);
  DWORD type = 0;
  const LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::u16string(buffer);
}

}  // namespace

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
  const bool selected = m_list.GetSafeHwnd() && m_list.GetSelectedCount() > 0;
  auto enable = [&](UINT id, bool on) { EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  enable(kCmdExportCsv, selected);
  enable(kCmdExportOutlook, selected);
  enable(kCmdBackupPhone, m_nLinkState == kLinkUp);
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
  if (extension == u"csv") ExportToCsvFile(dialog.GetPathName());
}

void CContactsPaneDlg::InitNotesPaths() {
  const std::string folder = velmar::ProgramFolder();
  m_strNotesWritePath = CString(velmar::Utf8ToUtf16((std::filesystem::path(folder) / "notesw.ini").string()).c_str());
  m_strNotesReadPath = CString(velmar::Utf8ToUtf16((std::filesystem::path(folder) / "notesr.ini").string()).c_str());
}

bool CContactsPaneDlg::FindNotesPath() {
  const std::u16string classId = MachineDefault(u"SOFTWARE\\Classes\\Notes.Link\\CLSID");
  if (classId.empty()) return false;
  const std::u16string program = MachineDefault(u"SOFTWARE\\Classes\\CLSID\\" + classId + u"\\LocalServer32");
  if (program.empty()) return false;
  const std::filesystem::path path(velmar::Utf16ToUtf8(program));
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  // The folder joins the bridge's PATH, where a ':' would split it in two.
  const std::u16string folder = velmar::Utf8ToUtf16(path.parent_path().string());
  if (folder.empty() || folder.find(u':') != std::u16string::npos) return false;
  m_strNotesFolder = CString(folder.c_str());
  return true;
}

int CContactsPaneDlg::CheckBackupFileKind(const CString& path, int expected) {
  pugi::xml_document document;
  int kind = 0;
  if (document.load_file(velmar::Utf16ToUtf8(path.str()).c_str())) {
    for (pugi::xml_node item : document.document_element().children("ITEM")) {
      char* text = CStringToMultiByte(CString(velmar::Utf8ToUtf16(item.child("eLocation").text().get()).c_str()));
      const std::string value = text ? text : "";
      std::free(text);
      char* end = nullptr;
      const long location = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || (end && *end && *end != ' ')) continue;
      if (location == 0 || location == 1 || location == 3) kind = 1;
      else if (location == 2) kind = 2;
    }
  }
  // A file that names no kind must not pass as either: the restore would
  // empty a store and have nothing to write back.
  if (kind == 0) {
    Notice(GetString(u"PB_MSG_INPUT_INVALID_FILE"), 1, 0, 1);
    return -1;
  }
  return kind == expected ? 0 : 1;
}
