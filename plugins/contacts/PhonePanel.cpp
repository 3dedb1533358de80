/*
 * Shows a contact's telephone numbers as rows and writes them back as field nodes. LoadRows and
 * PrefillMobile fill the rows; WriteFields passes them through SavePhoneRows and appends the
 * resulting nodes to the entry. Showing the panel can rebuild the rows for a new SIM contact, with
 * the last mobile number carried over in m_strRememberedMobile. The editor pointer may be null,
 * and each use allows for that.
 */
#include "plugins/contacts/PhonePanel.h"

#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"

using namespace contacts;
using namespace contacts::rows;

CUIPBChildPhonePanel::CUIPBChildPhonePanel() : CPbRowPanel(kTemplatePhonePanel, kMsgPhonePanelResized) {}

void CUIPBChildPhonePanel::DoDataExchange(CDataExchange* pDX) {
  CPbRowPanel::DoDataExchange(pDX);
  DDX_Control(pDX, kIdPanelAdd, m_btAdd);
}

std::vector<UINT> CUIPBChildPhonePanel::MenuCommands() const {
  // Without an editor the panel offers the PC's kinds.
  return PhoneMenu(m_pEditor ? m_pEditor->m_nCurrentLocation : MEC_LOCATION_PC, ChosenSimCapable());
}

int CUIPBChildPhonePanel::ValueLimit() const {
  return m_pEditor && m_pEditor->m_nCurrentLocation == MEC_LOCATION_SIM ? kSimValueChars : kValueChars;
}

void CUIPBChildPhonePanel::ApplySkin() {
  LoadCtrlProperty(&m_btAdd, u"CButtonST", u"UI_PB_NEW_SECTION", u"UI_PB_NEW_ADDP");
  m_btAdd.SetWindowText(u"+");
}

void CUIPBChildPhonePanel::PrefillMobile(const CString& number) {
  AddRow(GetString(u"PB_LAB_NEW_MOBILE_STR"), number, kCmdMobile);
  LayoutRows();
}

void CUIPBChildPhonePanel::OnShowWindow(BOOL show, UINT status) {
  CPbPanel::OnShowWindow(show, status);
  // Must run before ClearRows below, which would take the typed number with it. With several
  // mobile rows the last non-empty one wins.
  for (const RowValue& row : Values()) {
    if (row.kind == kCmdMobile && !row.value.empty()) m_strRememberedMobile = CString(row.value);
  }
  const bool newOnSim = m_pEditor && m_pEditor->OnSim() && !m_pEditor->m_bEdit;
  if (!newOnSim) {
    m_strRememberedMobile.Empty();
  } else {
    // A SIM keeps one number: the prefilled one, else the last mobile.
    ClearRows();
    const CString& number =
        !m_pEditor->m_strPrefilledNumber.IsEmpty() ? m_pEditor->m_strPrefilledNumber : m_strRememberedMobile;
    if (!number.IsEmpty()) PrefillMobile(number);
  }
  ApplySkin();
  GetClientRect(&m_rcInitial);
}

void CUIPBChildPhonePanel::LoadRows(const StoredContact& contact) {
  // Each SIM slot has its own capability flag; without an editor the card counts as not capable.
  const bool capable = contact.location == MEC_LOCATION_SIM2 ? m_pEditor && m_pEditor->m_bSim2Capable
                                                             : m_pEditor && m_pEditor->m_bSimCapable;
  for (const RowValue& row : PhoneRowsOf(contact, capable)) {
    AddRow(GetString(PhoneKind(row.kind)->key), CString(row.value), row.kind);
    LayoutRows();
  }
}

bool CUIPBChildPhonePanel::WriteFields(TC_PBK_ENTRY* entry) {
  if (!entry) return false;
  const PhoneSave save = SavePhoneRows(Values(), entry->eLocation);
  if (m_pEditor) {
    // Copied whatever the verdict, so these may be set even when false is returned.
    m_pEditor->m_strSimMobile = save.mobile;
    m_pEditor->m_strSimWork = save.work;
    m_pEditor->m_strSimHome = save.home;
    m_pEditor->m_strSimWorkFax = save.workFax;
  }
  for (const FieldOut& f : save.fields) {
    TC_PBK_FIELD* node = cards::CardLibrary::Get().Emit(PBK_KIND_TEL, f.typeBits, f.value.c_str());
    // A field for which Emit gives no node is left out without failing the save.
    if (node) AppendFields(entry, node);
  }
  if (save.verdict == PhoneSave::kOk) return true;
  const char16_t* key = save.verdict == PhoneSave::kTooLong ? u"PB_LAB_NUM_LONGER_THAN_SIM" : u"PB_MSG_INVALID_NUMBER";
  ShowModalMessageBox(GetString(key), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, nullptr, 1, 0);
  return false;
}
