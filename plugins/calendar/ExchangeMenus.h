#pragma once
// The drop-down menus of the window's Export and Import buttons: their
// resources, their commands, and the list views' command each one runs as
// (the exchange's operations are reached through RunExchangeCommand, from
// these menus and from the list views' context menu alike).
#include "platform/window/mfc.h"

namespace calendar {

// The menus' historic numbers are 1006 and 1007; menu resources are
// registered per process, so the calendar keeps them in its own range.
inline constexpr UINT kMenuExport = 10006;
inline constexpr UINT kMenuImport = 10007;

enum ExchangeMenuCommand : UINT {
  kMenuExportPlaceholder = 32771,
  kMenuImportPlaceholder = 32772,
  kMenuExportCsv = 32773,
  kMenuExportOutlook = 32774,
  kMenuImportCsv = 32775,
  kMenuImportOutlook = 32776,
  kMenuBackupPc = 32779,
  kMenuBackupPhone = 32780,
  kMenuBackupVcs = 32781,
  kMenuRestorePc = 32782,
  kMenuRestorePhone = 32783,
  kMenuRestoreVcs = 32784,
  kMenuExportText = 32785,
  kMenuImportText = 32786,
};

// The list views' command that a menu command stands for; 0 for none.
UINT ListCommandOf(UINT menuCommand);

}  // namespace calendar
