/*
 * Ties a phone to one user or releases it. Opening the dialog fills the list from two sources: the
 * caller's devices that no user holds, then the records the library keeps for this user. A vector
 * runs parallel to the rows of the combo box, so a row number finds its record, and an empty user
 * name in that record means the phone is free. That name decides which of the two radio buttons
 * counts, and OK sends the change to the library and leaves the updated record as the result.
 */
#include "shell/users/RelateDlg.h"

#include <algorithm>
#include <cstring>
#include <string>


namespace {

constexpr WCHAR kSection[] = u"UI_USER_RELATE_SECTION";
enum : int {
  IDC_DEVTYPE = 1017,
  IDC_RELATE = 1024,
  IDC_UNRELATE = 1025,
  IDC_ST_DEV = 1048,
  IDC_TITLE = 1058,
};

// WS_GROUP on the first radio button starts the group in which the two auto radio buttons switch
// each other off.
void RegisterTemplate() {
  using namespace userdlg;
  userdlg::RegisterTemplate(UIRelate::IDD, 220, IDC_TITLE, {
      Label(IDC_ST_DEV, {24, 56, 94, 76}),
      Box(IDC_DEVTYPE, {100, 54, 336, 76}),
      Button(IDC_RELATE, {100, 96, 300, 116}, BS_AUTORADIOBUTTON | WS_GROUP),
      Button(IDC_UNRELATE, {100, 124, 300, 144}, BS_AUTORADIOBUTTON),
      Button(IDOK, {90, 176, 170, 200}, BS_DEFPUSHBUTTON),
      Button(IDCANCEL, {190, 176, 270, 200}),
  });
}

// Stops at the width if there is no terminator: a field of width 4 holding ABCD gives all four
// characters.
std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Cuts the text to leave a terminating zero: with width 4, ABCDE is stored as ABC. The width must
// be at least 1, since 0 would wrap around in the subtraction.
void PutText(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

}  // namespace

BEGIN_MESSAGE_MAP(UIRelate, CUserDialog)
ON_CBN_SELCHANGE(IDC_DEVTYPE, &UIRelate::OnEntryChosen)
ON_BN_CLICKED(IDC_RELATE, &UIRelate::OnRelateClicked)
ON_BN_CLICKED(IDC_UNRELATE, &UIRelate::OnUnrelateClicked)
ON_BN_CLICKED(IDC_USER_CLOSE, &UIRelate::OnClose)
END_MESSAGE_MAP()

UIRelate::UIRelate(CWnd* parent) : CUserDialog(IDD, parent) { RegisterTemplate(); }

// Null is taken as an empty name, and a longer name is cut. The zero fill before the copy
// guarantees the terminator, which strncpy does not write when it cuts.
void UIRelate::SetUserName(const char* name) {
  std::memset(m_szUserName, 0, sizeof m_szUserName);
  std::strncpy(m_szUserName, name ? name : "", sizeof m_szUserName - 1);
}

// An empty result means that no user holds the phone.
std::string UIRelate::RelatedUserOf(const _MEC_DEVICE_INFO& device) {
  return FieldText(device.szRelatedUser, sizeof(_MEC_USER_INFO::userName));
}

void UIRelate::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_ST_DEV, m_stDevice);
  DDX_Control(pDX, IDC_DEVTYPE, m_cbDevice);
  DDX_Control(pDX, IDC_RELATE, m_btRelate);
  DDX_Control(pDX, IDC_UNRELATE, m_btUnrelate);
  DDX_Control(pDX, IDOK, m_btOK);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
  DDX_Control(pDX, IDC_USER_CLOSE, m_btClose);
}

BOOL UIRelate::OnInitDialog() {
  CUserDialog::OnInitDialog();
  ApplySkin();
  CString title = GetString(u"MAIN_MUSER_TITLE_RELATE");
  SetWindowText(title);
  SetLabel(m_stTitle, title);
  SetLabel(m_stDevice, GetString(u"MAIN_MUSER_METYPE"));
  m_btRelate.SetWindowText(GetString(u"MAIN_MUSER_RELATE"));
  m_btUnrelate.SetWindowText(GetString(u"MAIN_MUSER_UNRELATE"));
  m_btOK.SetWindowText(GetString(u"MAIN_MUSER_OK"));
  m_btCancel.SetWindowText(GetString(u"MAIN_MUSER_CANCEL"));

  // A showing starts with nothing chosen: a choice of an earlier showing
  // must not act on another phone.
  m_nSelected = -1;
  m_bRelateChosen = FALSE;
  m_bUnrelateChosen = FALSE;
  m_Entries.clear();
  // Zeroed so that a cancelled or failed showing does not return the record of an earlier one.
  std::memset(&m_Result, 0, sizeof m_Result);
  std::memset(&m_Default, 0, sizeof m_Default);
  // Names the connected phone for now; AddEntry replaces the text if that phone turns up in the
  // list.
  m_cbDevice.SetWindowText(m_strDeviceName.IsEmpty() ? CString()
                                                     : m_strDeviceName + u"-" + GetString(u"MAIN_MUSER_TEMPDEVICE"));
  // Both stay off until a record shows which of the two actions applies.
  m_btRelate.EnableButton(FALSE);
  m_btUnrelate.EnableButton(FALSE);

  for (const _MEC_DEVICE_INFO& device : m_DeviceList) {
    // Phones with a holder are left out here; those of this user come from the library below.
    if (!RelatedUserOf(device).empty()) continue;
    // The user name stays empty, which marks the entry as free to relate.
    _MEC_IMEI_INFO record{};
    PutText(record.IMEI, sizeof record.IMEI, DeviceIdText(device));
    PutText(record.deviceName, sizeof record.deviceName, DeviceNameText(device));
    AddEntry(record);
  }
  const AccountStoreLibrary& accounts = Accounts();
  _MEC_IMEI_INFO record{};
  // FirstDevice already fills one record, hence the loop that adds before it fetches.
  if (accounts.FirstDevice && accounts.FirstDevice(m_szUserName, &record) == 0) {
    do {
      AddEntry(record);
      // Keeps bytes of the previous record from showing through in the next.
      std::memset(&record, 0, sizeof record);
    } while (accounts.NextDevice(&record) != kAccountStoreNoMore);
  }
  return TRUE;
}

void UIRelate::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_USER_RELATE_BG");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_USER_RELATE_ST_TITLE");
  LoadCtrlProperty(&m_stDevice, u"CColorStatic", kSection, u"UI_USER_RELATE_ST_DEV");
  LoadCtrlProperty(&m_cbDevice, u"CComboBox", kSection, u"UI_USER_RELATE_ST_DEVTYPE");
  LoadCtrlProperty(&m_btRelate, u"CTransparentBT", kSection, u"UI_USER_RELATE_BT_RELATE");
  LoadCtrlProperty(&m_btUnrelate, u"CTransparentBT", kSection, u"UI_USER_RELATE_BT_UNRELATE");
  LoadCtrlProperty(&m_btOK, u"CButtonST", kSection, u"UI_USER_RELATE_BT_OK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_USER_RELATE_BT_CANCEL");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_USER_RELATE_BT_CLOSE");
}

void UIRelate::AddEntry(const _MEC_IMEI_INFO& record) {
  m_Entries.push_back(record);
  CString name = FromRecordText(record.deviceName, sizeof record.deviceName);
  // The connected phone is recognised by name alone; an empty m_strDeviceName means there is none.
  const bool connected = !m_strDeviceName.IsEmpty() && name == m_strDeviceName;
  CString entry = connected ? name + u"\u2014" + GetString(u"MAIN_MUSER_TEMPDEVICE") : name;
  // Index -1 appends, and InsertString does not sort. Row n therefore stays m_Entries[n], on which
  // OnEntryChosen and OnOK rely.
  m_cbDevice.InsertString(-1, entry);
  if (!connected) return;
  m_cbDevice.SetWindowText(entry);
  // Lets OnOK work on the connected phone when the user never picks a row.
  m_Default = record;
  if (record.userName[0]) m_btUnrelate.EnableButton(TRUE);
  else m_btRelate.EnableButton(TRUE);
}

void UIRelate::OnEntryChosen() {
  m_nSelected = m_cbDevice.GetCurSel();
  // GetCurSel gives -1 when no row is selected, and the cast is only sound after that test.
  if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= m_Entries.size()) return;
  const bool held = m_Entries[static_cast<size_t>(m_nSelected)].userName[0] != '\0';
  m_btRelate.EnableButton(!held);
  m_btUnrelate.EnableButton(held);
}

// Only records the click. OnOK reads the flag that fits the record, and the next OnInitDialog
// resets both.
void UIRelate::OnRelateClicked() { m_bRelateChosen = TRUE; }

void UIRelate::OnUnrelateClicked() { m_bUnrelateChosen = TRUE; }

void UIRelate::OnOK() {
  if (m_cbDevice.GetCount() == 0) {
    ShowNotice(u"MAIN_MUSER_NODEVICE");
    return;
  }
  _MEC_IMEI_INFO record{};
  // A picked row wins; otherwise the connected phone's record is used, and with neither the user
  // is asked to choose.
  if (m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < m_Entries.size()) {
    record = m_Entries[static_cast<size_t>(m_nSelected)];
  } else if (m_strDeviceName.IsEmpty()) {
    ShowNotice(u"MAIN_MUSER_DEVICECHOOSE");
    return;
  } else {
    record = m_Default;
  }
  const bool held = record.userName[0] != '\0';
  // A held phone needs the unrelate choice and a free one the relate choice. With a user name in
  // the record, a click on relate alone ends in this notice.
  if (held ? !m_bUnrelateChosen : !m_bRelateChosen) {
    ShowNotice(u"MAIN_MUSER_OPERCHOOSE");
    return;
  }
  const AccountStoreLibrary& accounts = Accounts();
  // The third argument is the direction: 1 ties the phone to m_szUserName, 0 releases it.
  int rc = accounts.RelateDevice ? accounts.RelateDevice(&record, record.deviceName, held ? 0 : 1, m_szUserName)
                                 : kAccountStoreDatabase;
  if (rc != 0) {
    // Nothing changed: the user is told and may choose again.
    ShowNotice(u"MAIN_MUSER_RELATEFAIL");
    return;
  }
  // The record still has its state from before the call, so the user name is adjusted below to
  // match what the library now holds.
  m_Result = record;
  if (held) {
    std::memset(m_Result.userName, 0, sizeof m_Result.userName);
    ShowNotice(u"MAIN_MUSER_RELATECANCEL");
  } else {
    // Copies the whole field, so m_szUserName must be at least that large; SetUserName zeroed the
    // bytes behind the name.
    std::memcpy(m_Result.userName, m_szUserName, sizeof m_Result.userName);
    ShowNotice(u"MAIN_MUSER_RELATESUCC");
  }
  Leave(IDOK);
}

// Shared by every way out. The entries are dropped, while m_Result is a separate copy and stays
// for the caller.
void UIRelate::Leave(int code) {
  m_Entries.clear();
  EndDialog(code);
}

void UIRelate::OnCancel() { Leave(IDCANCEL); }

void UIRelate::OnClose() { Leave(IDCANCEL); }
