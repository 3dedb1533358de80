// The contacts exchange's frame in the contacts window: the import menu and
// the rebuilding of both drop-down menus, and the routing of the exchange
// commands to the formats' classes.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/core/utf.h"
#include "platform/controls/commdlg.h"
#include "platform/controls/menu.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/exchange/AddressBookDialogs.h"
#include "plugins/contacts/exchange/ExportVcardDlg.h"

using namespace contacts;

// ------------------------------------------------------------------ menus

void CContactsPaneDlg::InitExportMenu() { BuildExportMenu(); }
void CContactsPaneDlg::InitImportMenu() { BuildImportMenu(); }

// Builds a fresh menu and leaves it in m_hImportMenu without handing it to the button;
// RebuildExchangeMenus does that. Captions and greyed items are settled here once, from the
// language, the location and the link state at this moment, so a change in one of them shows only
// after another build.
void CContactsPaneDlg::BuildImportMenu() {
  // Skipped when RebuildExchangeMenus calls, because it has set the member to null and destroys
  // the old menu itself, later. On a direct second call it keeps the earlier menu from leaking.
  if (m_hImportMenu) DestroyMenu(m_hImportMenu);
  m_hImportMenu = CreateMenu();
  HMENU popup = CreatePopupMenu();
  struct Item {
    UINT id;
    const char16_t* key;
  };
  static const Item kItems[] = {
      {kCmdImportCsv, u"PB_MENU_ImportFromCsv_STR"},      {kCmdImportOutlook, u"PB_MENU_ImportFromOutlook_STR"},
      {kCmdRestorePc, u"PB_MENU_RecoverLocalData_STR"},   {kCmdRestorePhone, u"PB_MENU_RecoverPhoneData_STR"},
      {kCmdRestoreVcard, u"PB_MENU_RecoverPhoneBook_STR"},
  };
  for (const Item& item : kItems) AppendMenuW(popup, MF_STRING, item.id, GetString(item.key));
  // Finds the item by its command id, not its position, so the rows of kItems can be reordered
  // freely.
  auto enable = [&](UINT id, bool on) { EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  // A SIM card takes no contacts from a file or the address book.
  const bool sim = m_nCurrentLocation == MEC_LOCATION_SIM || m_nCurrentLocation == MEC_LOCATION_SIM2;
  enable(kCmdImportCsv, !sim);
  enable(kCmdImportOutlook, !sim);
  // Restoring to the phone needs the link up; the PC and vCard restores stay enabled in every
  // state.
  enable(kCmdRestorePhone, m_nLinkState == kLinkUp);
  // The items sit in a popup under one entry without a caption. From here the outer menu owns the
  // popup: DestroyMenu on m_hImportMenu frees both, so the popup needs no handle of its own.
  AppendMenuW(m_hImportMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"");
}

void CContactsPaneDlg::RebuildExchangeMenus() {
  // The buttons keep no menu of their own: each gets the new one before the
  // old is gone.
  HMENU oldExport = std::exchange(m_hExportMenu, nullptr);
  // With the member null, BuildImportMenu finds nothing to destroy, and the button's present menu
  // stays valid until SetDropDownMenu has replaced it.
  HMENU oldImport = std::exchange(m_hImportMenu, nullptr);
  InitExportMenu();
  InitImportMenu();
  m_btExport.SetDropDownMenu(m_hExportMenu, this);
  m_btImport.SetDropDownMenu(m_hImportMenu, this);
  if (oldExport) DestroyMenu(oldExport);
  if (oldImport) DestroyMenu(oldImport);
}

// ---------------------------------------------------------------- routing

void CContactsPaneDlg::OnExportCommand(UINT id) {
  switch (id) {
    case kCmdExportCsv: OnExportCsv(); break;
    case kCmdExportOutlook: OnExportOutlook(); break;
    case kCmdExportNotes: OnExportNotes(); break;
    case kCmdBackupPc: OnBackupPcData(); break;
    case kCmdBackupPhone: OnBackupPhoneData(); break;
    case kCmdBackupVcard: OnBackupVcards(); break;
    default: break;  // kCmdUnused
  }
}

void CContactsPaneDlg::OnImportCommand(UINT id) {
  switch (id) {
    case kCmdImportCsv: OnImportCsv(); break;
    case kCmdImportOutlook: OnImportOutlook(); break;
    case kCmdImportAddressBook: OnImportAddressBook(); break;
    case kCmdImportNotes: OnImportNotes(); break;
    case kCmdRestorePc: OnRestorePcData(); break;
    case kCmdRestorePhone: OnRestorePhoneData(); break;
    case kCmdRestoreVcard: OnRestoreVcards(); break;
    default: break;
  }
}

// ------------------------------------------------------------------- CSV

void CContactsPaneDlg::OnImportCsv() {
  CFileDialog dialog(TRUE, u"csv", u"", OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST,
                     u"CSV File(*.csv)|*.csv||", this);
  if (dialog.DoModal() != IDOK) return;
  // GetFileExt gives the extension without its dot, and lowering it lets "LIST.CSV" pass. The
  // check is needed since a name typed into the dialog need not match the filter; any other
  // extension ends the command with no import.
  CString extension = dialog.GetFileExt();
  extension.MakeLower();
  if (extension == u"csv") m_csv.Import(dialog.GetPathName());
}

// ------------------------------------------------------------- the notes

void CContactsPaneDlg::OnExportNotes() { m_notes.Export(ExportSelection()); }
void CContactsPaneDlg::OnImportNotes() { m_notes.Import(); }

// ---------------------------------------------- the desktop address book

void CContactsPaneDlg::OnExportOutlook() {
  CFrmFieldMapping mapping;
  mapping.DoModal();
  // The dialog's own flag decides, not the result of DoModal.
  if (mapping.IsExportStarted() == 1) m_book.Export();
}

void CContactsPaneDlg::OnImportOutlook() {
  CBatchImportOutlook ask;
  ask.DoModal();
  if (ask.m_bConfirmed) {
    // The dialog's number is cast as it is, so its choices must keep the same values as
    // SameNameChoice.
    m_book.Import(static_cast<SameNameChoice>(ask.m_nChoice));
  } else {
    ShowCurrentStore();
    RedrawStores();
  }
}

void CContactsPaneDlg::OnImportAddressBook() { m_book.ReadEntries(); }

// ------------------------------------------------------- the XML backups

namespace {

// Pairs of description and pattern parted by bars, with two bars closing the list, as CFileDialog
// expects. Backup and restore share it.
constexpr const char16_t* kXmlFilter = u"XML File(*.xml)|*.xml||";

}  // namespace

void CContactsPaneDlg::OnBackupPcData() { BackupToXml(MEC_LOCATION_PC); }
void CContactsPaneDlg::OnBackupPhoneData() { BackupToXml(MEC_LOCATION_PHONE); }
void CContactsPaneDlg::OnRestorePcData() { RestoreFromXml(MEC_LOCATION_PC); }
void CContactsPaneDlg::OnRestorePhoneData() { RestoreFromXml(MEC_LOCATION_PHONE); }

// `kind` names a side, not a single store: LocationsOfSide turns it into the locations to reload.
// The reload waits until the dialog is accepted, so a cancelled backup reads nothing, and it comes
// before the write.
void CContactsPaneDlg::BackupToXml(int kind) {
  // A save dialog: the backup goes to a new file as well as over an old one.
  CFileDialog dialog(FALSE, u"xml", u"*.xml", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, kXmlFilter,
                     nullptr);
  if (dialog.DoModal() != IDOK) return;
  // The side read anew, as the phone holds it now.
  for (int location : LocationsOfSide(kind)) m_stores.Reload(location);
  m_xml.Write(dialog.GetPathName(), kind);
}

void CContactsPaneDlg::RestoreFromXml(int kind) {
  CFileDialog dialog(TRUE, u"xml", nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST, kXmlFilter, nullptr);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  // The file is checked against the wanted side before Read runs. A negative result ends quietly,
  // 1 brings the invalid-file box, and any other value goes on to the restore.
  const int check = m_xml.CheckBackupFileKind(path, kind);
  if (check < 0) return;  // unreadable, or names no side: told already
  if (check == 1) {
    Notice(GetString(u"PB_MSG_INPUT_INVALID_FILE"), 1, 0, 1);
    return;
  }
  m_xml.Read(path, kind);
}

void CContactsPaneDlg::ErrorBox(const CString& text, const CString& caption) {
  Notices().Notice(text, caption, 1);
}

// ------------------------------------------------------ the vCard folder

CString CContactsPaneDlg::ChooseVcardFolder() {
  // Created at first use and kept, so backup and restore open the same dialog object. The folder
  // is asked for whatever DoModal returned; both callers take an empty one as "do nothing".
  if (!m_pVcardDlg) m_pVcardDlg = std::make_shared<CUIExportVcardDlg>(this);
  m_pVcardDlg->DoModal();
  return m_pVcardDlg->GetFolder();
}

void CContactsPaneDlg::OnBackupVcards() {
  const CString folder = ChooseVcardFolder();
  if (folder.IsEmpty()) return;
  m_vcards.BackupToVcardFolder(folder);
}

void CContactsPaneDlg::OnRestoreVcards() {
  const CString folder = ChooseVcardFolder();
  if (folder.IsEmpty()) return;
  m_vcards.RestoreFromVcardFolder(folder);
}

// ------------------------------------------- what the formats ask of it

std::vector<ContactRef> CContactsPaneDlg::ExportSelection() {
  // Collects anew at each call, then returns a copy, so a later collection does not alter the list
  // an export is working through.
  CollectSelectedContacts();
  return m_exportList;
}

ExchangeHost::Target CContactsPaneDlg::ImportTarget() const {
  // The selected record's location goes before the one shown; with no record selected, the target
  // is the shown location and kNodePc.
  return {m_pSelectedRecord ? static_cast<int>(m_pSelectedRecord->eLocation) : m_nCurrentLocation,
          m_pSelectedRecord ? m_pSelectedRecord->uGroupId : kNodePc};
}

void CContactsPaneDlg::ShowCurrentStore() {
  ShowStore(m_nCurrentLocation, m_pSelectedRecord ? m_pSelectedRecord->uGroupId : kNodePc);
}

void CContactsPaneDlg::ShowChangedStores() {
  ShowCurrentStore();
  RefreshStoreCounts();
}

void CContactsPaneDlg::RedrawStores() {
  // Unlike ShowChangedStores, this reloads the shown store first; the counts and the summary
  // follow, so that they come after the reload.
  ReloadAndShowStore(m_nCurrentLocation);
  RefreshStoreCounts();
  ShowStoreSummary(m_pSelectedRecord);
}
