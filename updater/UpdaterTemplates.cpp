/*
 * Builds the updater's four dialog templates in memory and hands them to the dialog layer. Each
 * builder fills one template with a number, title, rectangle, style and control list, and the
 * style sets at the top are shared between them. Nothing is built until RegisterUpdaterTemplates
 * runs, so that call has to come before a window is made from one of these numbers.
 */
#include "updater/UpdaterTemplates.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/window/dialog_template.h"

namespace updater {

namespace {

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE;
// BS_OWNERDRAW leaves the painting to the program: Windows sends the parent WM_DRAWITEM instead of
// drawing face and text.
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
// ES_READONLY still lets the user select and copy, and the scroll bar reaches text longer than the
// box. Without WS_TABSTOP the Tab key passes over it.
constexpr DWORD kReadOnlyText = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;

velmar::DialogTemplate MainTemplate() {
  velmar::DialogTemplate t;
  t.id = IDD_UPDATER_MAIN;
  t.title = u"UpgradeRunner";
  t.rect = {0, 0, 360, 280};
  // Without WS_CAPTION the system draws no title bar, so the title also stands in a Static at the
  // top. DS_CENTER places the window, which is why the rectangle's corner can stay at 0, 0.
  t.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
  // Rectangles give left, top, right, bottom: the Close button, from 140 to 220, is 80 wide and
  // leaves 140 on either side of the 360.
  t.items = {
      {u"Static", u"UpgradeRunner", IDC_MAIN_TITLE, {12, 6, 300, 24}, kLabel},
      {u"Static", u"Logo", IDC_MAIN_LOGO, {16, 40, 64, 88}, kLabel},
      {u"Static", u"Device Status:", IDC_MAIN_STATUS_CAP, {80, 38, 196, 56}, kLabel},
      {u"Static", u"Searching...", IDC_MAIN_STATUS, {196, 38, 348, 56}, kLabel},
      {u"Static", u"Device Name:", IDC_MAIN_NAME_CAP, {80, 58, 196, 76}, kLabel},
      {u"Static", u"V1.0.0.1", IDC_MAIN_NAME, {196, 58, 348, 76}, kLabel},
      {u"Static", u"Firmware Version:", IDC_MAIN_FIRMWARE_CAP, {80, 78, 196, 96}, kLabel},
      {u"Static", u"V1.0.0.1", IDC_MAIN_FIRMWARE, {196, 78, 348, 96}, kLabel},
      {u"Static", u"Software Version:", IDC_MAIN_SOFTWARE_CAP, {80, 98, 196, 116}, kLabel},
      {u"Static", u"V1.0.0.1", IDC_MAIN_SOFTWARE, {196, 98, 348, 116}, kLabel},
      {u"Static", u"", IDC_MAIN_GROUP, {12, 124, 348, 234}, kLabel},
      {u"Static", u"Checking device information, please wait...", IDC_MAIN_HINT, {20, 132, 340, 228}, kLabel},
      {u"Button", u"Close", IDC_MAIN_CLOSE, {140, 244, 220, 268}, kButton},
  };
  return t;
}

velmar::DialogTemplate ConfirmTemplate() {
  velmar::DialogTemplate t;
  t.id = IDD_UPDATE_CONFIRM;
  t.title = u"UpgradeRunner";
  t.rect = {0, 0, 360, 280};
  t.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
  // The second button carries IDCANCEL, the command the dialog manager also sends for Escape, so
  // key and button arrive alike.
  t.items = {
      {u"Static", u"", IDC_CONFIRM_TITLE, {12, 6, 300, 24}, kLabel},
      {u"Static", u"", IDC_CONFIRM_LOGO, {16, 40, 64, 88}, kLabel},
      {u"Static", u"", IDC_CONFIRM_WORD, {80, 40, 344, 84}, kLabel},
      {u"Edit", u"", IDC_CONFIRM_DESCRIPTION, {16, 96, 344, 228}, kReadOnlyText},
      {u"Button", u"", IDC_CONFIRM_NEXT, {96, 242, 176, 266}, kButton},
      {u"Button", u"", IDCANCEL, {184, 242, 264, 266}, kButton},
  };
  return t;
}

velmar::DialogTemplate ChoiceTemplate() {
  velmar::DialogTemplate t;
  t.id = IDD_UPDATE_CHOICE;
  t.title = u"UpgradeRunner";
  t.rect = {0, 0, 480, 360};
  t.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
  // LVS_SHOWSELALWAYS keeps the chosen row marked while the focus is on a button. The three
  // buttons are 80 wide with gaps of 8 and end at 468, level with the list.
  t.items = {
      {u"Static", u"", IDC_CHOICE_TITLE, {12, 6, 300, 24}, kLabel},
      {WC_LISTVIEWW, u"", IDC_CHOICE_LIST, {12, 40, 468, 210},
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL, WS_EX_CLIENTEDGE},
      {u"Edit", u"", IDC_CHOICE_DESCRIPTION, {12, 218, 468, 300}, kReadOnlyText},
      {u"Button", u"", IDC_CHOICE_BACK, {212, 318, 292, 342}, kButton},
      {u"Button", u"", IDC_CHOICE_UPDATE, {300, 318, 380, 342}, kButton},
      {u"Button", u"", IDCANCEL, {388, 318, 468, 342}, kButton},
  };
  return t;
}

velmar::DialogTemplate ProcessTemplate() {
  velmar::DialogTemplate t;
  t.id = IDD_UPDATE_PROCESS;
  t.title = u"UpgradeRunner";
  t.rect = {0, 0, 480, 440};
  t.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
  // The one button is IDOK; Escape still reaches the dialog as IDCANCEL though no control here has
  // that number.
  t.items = {
      {u"Static", u"", IDC_PROCESS_TITLE, {12, 6, 400, 24}, kLabel},
      {u"Static", u"", IDC_PROCESS_LOGO, {16, 36, 64, 84}, kLabel},
      {u"Static", u"", IDC_PROCESS_OS, {80, 36, 468, 54}, kLabel},
      {u"Static", u"", IDC_PROCESS_KEEPPOWER, {80, 56, 468, 74}, kLabel},
      {u"Static", u"", IDC_PROCESS_RECOVERY, {80, 76, 468, 94}, kLabel},
      {u"Static", u"Download Packages", IDC_PROCESS_STEP, {16, 100, 468, 120}, kLabel},
      {u"Static", u"", IDC_PROCESS_NAME_CAP, {16, 126, 150, 144}, kLabel},
      {u"Static", u"", IDC_PROCESS_NAME, {150, 126, 468, 144}, kLabel},
      {u"Static", u"", IDC_PROCESS_FIRMWARE_CAP, {16, 146, 150, 164}, kLabel},
      {u"Static", u"", IDC_PROCESS_FIRMWARE, {150, 146, 468, 164}, kLabel},
      {u"Static", u"", IDC_PROCESS_SOFTWARE_CAP, {16, 166, 150, 184}, kLabel},
      {u"Static", u"", IDC_PROCESS_SOFTWARE, {150, 166, 468, 184}, kLabel},
      {u"Static", u"", IDC_PROCESS_ELAPSED_CAP, {16, 186, 150, 204}, kLabel},
      {u"Static", u"00:15:30", IDC_PROCESS_ELAPSED, {150, 186, 468, 204}, kLabel},
      {WC_LISTVIEWW, u"", IDC_PROCESS_DETAILS, {16, 210, 468, 330},
       WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL, WS_EX_CLIENTEDGE},
      {u"Static", u"Downloading...", IDC_PROCESS_STEP_DETAIL, {16, 336, 468, 354}, kLabel},
      {u"Static", u"", IDC_PROCESS_PERCENT_CAP, {16, 360, 150, 378}, kLabel},
      {u"Static", u"", IDC_PROCESS_PERCENT, {150, 360, 468, 378}, kLabel},
      {PROGRESS_CLASSW, u"", IDC_PROCESS_PROGRESS, {16, 382, 468, 398}, kLabel},
      {u"Button", u"", IDOK, {200, 408, 280, 432}, kButton},
  };
  return t;
}

}  // namespace

void RegisterUpdaterTemplates() {
  static std::once_flag once;
  // Threads that call at the same time wait until the first is done. A call that throws leaves the
  // flag unset, so the next one registers again from the first template.
  std::call_once(once, [] {
    for (const auto& t : {MainTemplate(), ConfirmTemplate(), ChoiceTemplate(), ProcessTemplate()})
      velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace updater
