// A stand-in for the skin loader, for the toolkit's tests: it exports the two
// calls the toolkit makes, records each one, and fills a dialog's background
// from "<key>.png" in the program folder when that file exists.
#include <mutex>
#include <string>
#include <type_traits>

#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/image.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/SkinLibraries.h"
#include "ui/toolkit/tests/peers/StandInJournal.h"

namespace {
velmar::test::StandInJournal g_journal;
}

VELMAR_EXPORT void LoadCtrlProperty(CWnd* control, LPCWSTR className, LPCWSTR section, LPCWSTR key) {
  g_journal.Add("LoadCtrlProperty", {velmar::test::HwndText(control), velmar::test::Text(className),
                                     velmar::test::Text(section), velmar::test::Text(key)});
}

VELMAR_EXPORT void LoadDialogImage(CWnd* window, LPCWSTR section, LPCWSTR key, CImage* image) {
  g_journal.Add("LoadDialogImage", {velmar::test::HwndText(window), velmar::test::Text(section),
                                    velmar::test::Text(key), image ? "image" : "null"});
  if (!image || !key) return;
  std::string file = velmar::ProgramFolder() + "/" + velmar::Utf16ToUtf8(key) + ".png";
  if (velmar::FileExists(file)) image->Load(CString(file.c_str()));
}

static_assert(std::is_same_v<decltype(&LoadCtrlProperty), PFN_LoadCtrlProperty>);
static_assert(std::is_same_v<decltype(&LoadDialogImage), PFN_LoadDialogImage>);

VELMAR_STAND_IN_JOURNAL_EXPORTS(g_journal)
