// The window's export and import menus: made anew before every command the
// window takes, so that they follow the store, the view and the selection,
// and their commands routed to the exchange's operations.
#include "plugins/calendar/ExchangeMenus.h"

#include <mutex>
#include <utility>

#include "platform/controls/menu.h"
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/AgendaViews.h"
#include "plugins/calendar/CalendarIds.h"

using namespace calendar;

namespace {

// One line of a popup: its command id and the language file key of its text.
struct MenuItem {
  UINT id;
  const char16_t* key;
};
// Array order is the order shown in the menu; enabling goes by id and does not depend on it.
constexpr MenuItem kExportItems[6] = {
    {kMenuExportCsv, u"CAL_MENU_ExportToCSV_STR"},       {kMenuExportText, u"CAL_MENU_ExportToTXT_STR"},
    {kMenuExportOutlook, u"CAL_MENU_ExportToOutlook_STR"}, {kMenuBackupPc, u"CAL_MENU_BackupLocalData_STR"},
    {kMenuBackupPhone, u"CAL_MENU_BackupPhoneData_STR"},   {kMenuBackupVcs, u"CAL_MENU_BackupVCS_STR"},
};
constexpr MenuItem kImportItems[6] = {
    {kMenuImportCsv, u"CAL_MENU_ImportFromCSV_STR"},         {kMenuImportText, u"CAL_MENU_ImportFromTXT_STR"},
    {kMenuImportOutlook, u"CAL_MENU_ImportFromOutlook_STR"}, {kMenuRestorePc, u"CAL_MENU_RecoverLocalData_STR"},
    {kMenuRestorePhone, u"CAL_MENU_RecoverPhoneData_STR"},   {kMenuRestoreVcs, u"CAL_MENU_RecoverVCS_STR"},
};

// Makes the two templates known by id before LoadMenu asks for them. Both builders call this, and
// the once flag keeps later rebuilds from registering them again. Each template is a popup with a
// single placeholder item.
void RegisterExchangeMenus() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::RegisterMenuTemplate(kMenuExport, {{u"Export", 0, MF_POPUP, {{u"ExportFile", kMenuExportPlaceholder}}}});
    velmar::RegisterMenuTemplate(kMenuImport, {{u"Import", 0, MF_POPUP, {{u"Import file", kMenuImportPlaceholder}}}});
  });
}

UINT Grey(bool enabled) { return MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED); }

}  // namespace

// Maps a menu item's id to the command that the exchange runs; 0 stands for an id that is not one
// of these items.
UINT calendar::ListCommandOf(UINT menuCommand) {
  switch (menuCommand) {
    case kMenuExportCsv: return kCmdExportCsv;
    case kMenuExportText: return kCmdExportText;
    case kMenuExportOutlook: return kCmdExportOutlook;
    case kMenuBackupPc: return kCmdBackupPc;
    case kMenuBackupPhone: return kCmdBackupPhone;
    case kMenuBackupVcs: return kCmdBackupVcs;
    case kMenuImportCsv: return kCmdImportCsv;
    case kMenuImportText: return kCmdImportText;
    case kMenuImportOutlook: return kCmdImportOutlook;
    case kMenuRestorePc: return kCmdRestorePc;
    case kMenuRestorePhone: return kCmdRestorePhone;
    case kMenuRestoreVcs: return kCmdRestoreVcs;
    default: return 0;
  }
}

LRESULT CAgendaPaneDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A button's click rebuilds the menus before the click reaches the
  // button, which then opens the menu just made.
  if (message == WM_COMMAND) RebuildExchangeMenus(wParam);
  return CDialog::WindowProc(message, wParam, lParam);
}

// Builds both menus in local objects first, then swaps them in, so the buttons keep their old
// menus until the new ones are complete.
void CAgendaPaneDlg::RebuildExchangeMenus(WPARAM wParam) {
  // Notifications (an edit's changes, say) leave the menus as they are.
  if (HIWORD(wParam) != 0) return;
  CMenu exportMenu, importMenu;
  BuildExportMenu(exportMenu);
  BuildImportMenu(importMenu);
  // The buttons need only the newest menus: the ones they held go.
  HMENU oldExport = std::exchange(m_hExportMenu, exportMenu.Detach());
  // Detach hands the handles to the members; otherwise the local CMenu objects would destroy the
  // menus on return while the buttons still used them.
  HMENU oldImport = std::exchange(m_hImportMenu, importMenu.Detach());
  m_btExport.SetDropDownMenu(m_hExportMenu, this);
  m_btImport.SetDropDownMenu(m_hImportMenu, this);
  // Destroyed only after the buttons have been given the new handles, so that neither is left with
  // a dead menu. On the first rebuild there may be no old one.
  if (oldExport) DestroyMenu(oldExport);
  if (oldImport) DestroyMenu(oldImport);
}

// Fills the popup from the table, then greys what the current store and selection rule out. It
// returns early when the template or its popup cannot be had, leaving the menu without these
// items.
void CAgendaPaneDlg::BuildExportMenu(CMenu& menu) {
  RegisterExchangeMenus();
  if (!menu.LoadMenu(kMenuExport)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  for (const MenuItem& item : kExportItems) popup->AppendMenu(MF_STRING, item.id, GetString(item.key));
  const int location = m_model.ShownLocation();
  // Of the two store backups, only the one for the store shown stays enabled. With any other
  // location both keep the enabled state they were appended with.
  if (location == kLocationPc || location == kLocationPhone) {
    popup->EnableMenuItem(kMenuBackupPc, Grey(location == kLocationPc));
    popup->EnableMenuItem(kMenuBackupPhone, Grey(location == kLocationPhone));
  }
  // The new items were appended behind the placeholder, so removing it by id leaves just the
  // table's items.
  popup->DeleteMenu(kMenuExportPlaceholder, MF_BYCOMMAND);
  // Entry rows only: the day view's hour rows hold nothing to export.
  CUICalView* list = CurrentList();
  // Without a list, or in a view other than day and all, the count is 0 and the three file exports
  // are greyed; the backups do not depend on the selection.
  const int selected = list && (m_nCurView == kViewDay || m_nCurView == kViewAll) ? list->SelectedEntryRowCount() : 0;
  for (UINT id : {kMenuExportCsv, kMenuExportOutlook, kMenuExportText}) popup->EnableMenuItem(id, Grey(selected > 0));
}

// Works like the export menu, but no item depends on the selection, since an import takes nothing
// from the rows shown.
void CAgendaPaneDlg::BuildImportMenu(CMenu& menu) {
  RegisterExchangeMenus();
  if (!menu.LoadMenu(kMenuImport)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  for (const MenuItem& item : kImportItems) popup->AppendMenu(MF_STRING, item.id, GetString(item.key));
  const int location = m_model.ShownLocation();
  if (location == kLocationPc || location == kLocationPhone) {
    popup->EnableMenuItem(kMenuRestorePc, Grey(location == kLocationPc));
    popup->EnableMenuItem(kMenuRestorePhone, Grey(location == kLocationPhone));
  }
  popup->DeleteMenu(kMenuImportPlaceholder, MF_BYCOMMAND);
}

void CAgendaPaneDlg::OnExchangeMenuCommand(UINT id) {
  // An id that is not an exchange item maps to 0 and runs nothing.
  if (const UINT command = ListCommandOf(id)) RunExchangeCommand(command);
}
