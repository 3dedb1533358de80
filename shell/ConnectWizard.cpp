/*
 * Runs a modal dialog that shows m_devices as rows of a report list and turns the picked row back
 * into an index into that vector. The constructor registers the template, OnInitDialog loads skin
 * and texts and rebuilds the list, and OnOK or OnCancel settles m_nChosen before ending the
 * dialog. Rows go in vector order and the list has no sort style, so row number and index are the
 * same; sorting the rows would break the choice. m_devices must therefore stay unchanged while the
 * dialog is open.
 */
#include "shell/ConnectWizard.h"

#include <cstring>
#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/dialog_template.h"
#include "shell/ShellDefs.h"
#include "shell/ShellState.h"
#include "ui/toolkit/CommonConfig.h"

using namespace shell;

namespace {

constexpr LPCWSTR kSection = u"UI_CONNECT_WIZARD_SECTION";
constexpr int IDC_DEVICE_LIST = 1014;
constexpr int IDC_TEXT1 = 1032;
constexpr int IDC_TEXT2 = 1033;
constexpr int IDC_CLOSE = 1055;
constexpr int IDC_TITLE = 1056;

// call_once keeps this to one registration per process, however many wizards are constructed.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = IDD_CONNECT_WIZARD;
    t.rect = {0, 0, 400, 300};
    t.style = WS_POPUP | DS_CENTER;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    t.items = {
        {u"Static", u"", IDC_TITLE, {12, 6, 300, 24}, WS_CHILD | WS_VISIBLE},
        {u"Button", u"", IDC_CLOSE, {374, 4, 394, 24}, button},
        {u"Static", u"", IDC_TEXT1, {16, 40, 384, 58}, WS_CHILD | WS_VISIBLE},
        {WC_LISTVIEW, u"", IDC_DEVICE_LIST, {16, 64, 384, 224},
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {u"Static", u"", IDC_TEXT2, {16, 230, 384, 248}, WS_CHILD | WS_VISIBLE},
        {u"Button", u"", IDOK, {200, 262, 280, 286}, button | BS_DEFPUSHBUTTON},
        {u"Button", u"", IDCANCEL, {292, 262, 372, 286}, button},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

// strnlen stops at size, so a field filled to its last byte without a terminator is not read past
// its end.
CString Text8(const char* bytes, size_t size) { return CString(velmar::Utf8ToUtf16(std::string(bytes, strnlen(bytes, size)))); }

}  // namespace

// OK and Cancel reach their handlers through the IDs IDOK and IDCANCEL; the corner button has its
// own ID and needs this entry.
BEGIN_MESSAGE_MAP(CConnectWizard, CShellDialog)
ON_BN_CLICKED(IDC_CLOSE, &CConnectWizard::OnCancel)
END_MESSAGE_MAP()

CConnectWizard::CConnectWizard(CWnd* parent) : CShellDialog(IDD_CONNECT_WIZARD, parent) { RegisterTemplate(); }

void CConnectWizard::DoDataExchange(CDataExchange* pDX) {
  CShellDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DEVICE_LIST, m_list);
  DDX_Control(pDX, IDOK, m_btOK);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
  DDX_Control(pDX, IDC_CLOSE, m_btClose);
  DDX_Control(pDX, IDC_TEXT1, m_stText1);
  DDX_Control(pDX, IDC_TEXT2, m_stText2);
  DDX_Control(pDX, IDC_TITLE, m_stTitle);
}

BOOL CConnectWizard::OnInitDialog() {
  CShellDialog::OnInitDialog();
  // The same object can run again, so the last run's index must not survive.
  m_nChosen = -1;
  LoadDialogImage(this, kSection, u"UI_CONNECT_WIZARD_BG");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_CONNECT_WIZARD_ST_TITLE");
  LoadCtrlProperty(&m_btOK, u"CButtonST", kSection, u"UI_CONNECT_WIZARD_BT_OK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_CONNECT_WIZARD_BT_CANCEL");
  LoadCtrlProperty(&m_stText1, u"CColorStatic", kSection, u"UI_CONNECT_WIZARD_ST_STATIC1");
  LoadCtrlProperty(&m_stText2, u"CColorStatic", kSection, u"UI_CONNECT_WIZARD_ST_STATIC2");
  LoadCtrlProperty(&m_list, u"CListCtrl", kSection, u"UI_CONNECT_WIZARD_LC_DECLIST");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_CONNECT_WIZARD_BT_CLOSE");
  CString title = GetString(u"MAIN_MUSER_TITLE_CONWIZ");
  SetWindowText(title);
  m_stTitle.SetText(title);
  m_btOK.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  m_stText1.SetText(GetString(u"MAIN_MUSER_CONWIZ_TEXT1"));
  m_stText2.SetText(GetString(u"MAIN_MUSER_CONWIZ_TEXT2"));

  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // A run starts from an empty list: a shorter list leaves no stale rows.
  m_list.DeleteAllItems();
  // Removing column 0 moves the next one into its place; the call fails once none is left, which
  // ends the loop.
  while (m_list.DeleteColumn(0)) {
  }
  const bool users = GetIniInt(kUiMainSection, kHavingAccountStore, 0) != 0;
  m_list.InsertColumn(0, GetString(u"MAIN_MUSER_CONDEVICETYPE"), LVCFMT_LEFT, users ? 100 : 150);
  m_list.InsertColumn(1, GetString(u"MAIN_MUSER_CONDEVICEPORT"), LVCFMT_LEFT, users ? 100 : 214);
  if (users) m_list.InsertColumn(2, GetString(u"MAIN_MUSER_CONDEVICEREGUSER"), LVCFMT_LEFT, 168);
  // The columns share a narrower list in the same proportions: wider ones
  // would only add a horizontal scroll bar.
  const int columns = users ? 3 : 2;
  CRect client;
  m_list.GetClientRect(&client);
  int total = 0;
  for (int c = 0; c < columns; ++c) total += m_list.GetColumnWidth(c);
  // Widths are scaled from total, taken before the first change, and the last column takes what
  // rounding leaves. With 368 of columns in a client 300 wide, 100, 100 and 168 become 81, 81 and
  // 138.
  if (client.Width() > 0 && total > client.Width()) {
    int left = client.Width();
    for (int c = 0; c < columns; ++c) {
      const int width = c == columns - 1 ? left : m_list.GetColumnWidth(c) * client.Width() / total;
      m_list.SetColumnWidth(c, width);
      left -= width;
    }
  }
  for (size_t i = 0; i < m_devices.size(); ++i) {
    const _MEC_DEVICE_INFO& d = m_devices[i];
    int row = m_list.InsertItem(static_cast<int>(i), Text8(d.szDeviceModel, sizeof d.szDeviceModel));
    m_list.SetItemText(row, 1, Text8(d.szPort, sizeof d.szPort));
    if (users) m_list.SetItemText(row, 2, Text8(RelatedUserName(d), kRelatedUserSize));
  }
  SelectFirstRow();
  return TRUE;
}

void CConnectWizard::SelectFirstRow() {
  m_list.SetFocus();
  m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CConnectWizard::OnOK() {
  m_nChosen = m_list.GetSelectionMark();
  // The mark alone does not prove a choice: a row must be selected and the mark must index
  // m_devices. With three phones, 0 to 2 pass and -1 does not.
  if (m_list.GetSelectedCount() > 0 && m_nChosen >= 0 && static_cast<size_t>(m_nChosen) < m_devices.size()) {
    EndDialog(IDOK);
    return;
  }
  // Nothing usable was picked: the dialog stays open, and the index is back at none while the
  // message shows.
  m_nChosen = -1;
  ShowModalMessageBox(GetString(u"MAIN_MUSER_DEVICECHOOSE"), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, this, 0, 0);
  SelectFirstRow();
}

void CConnectWizard::OnCancel() {
  m_nChosen = -1;
  EndDialog(IDCANCEL);
}
