/*
 * Gives the e-mail, messaging, address and more-information panels their behaviour on top of the
 * shared row panel. Rows are filled from a stored contact or added by menu command, and on a save
 * their values are turned into fields, emitted as card nodes and appended to the entry. The
 * location chosen in the editor decides what a panel offers: each show applies it again, so a
 * change to a SIM can disable controls and clear rows. The birthday is kept apart from the rows,
 * as a date held in step with its picker and saved only while its box is checked.
 */
#include "plugins/contacts/FieldPanels.h"

#include "platform/controls/commctrl.h"
#include "platform/core/sync.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"

using namespace contacts;
using namespace contacts::rows;

// ------------------------------------------------------------ kind panel

CPbKindPanel::CPbKindPanel(Panel panel, UINT templateId, UINT resizedMessage, int firstId, int firstTop, int addId)
    : CPbRowPanel(templateId, resizedMessage, firstId, firstTop, addId), m_panel(panel) {}

void CPbKindPanel::DoDataExchange(CDataExchange* pDX) {
  CPbRowPanel::DoDataExchange(pDX);
  DDX_Control(pDX, m_nAddId, m_btAdd);
}

const Kind* CPbKindPanel::KindOf(UINT command) const { return rows::KindOf(m_panel, command); }

// A panel not yet given an editor behaves as if the PC were chosen.
int CPbKindPanel::Location() const { return m_pEditor ? m_pEditor->m_nCurrentLocation : MEC_LOCATION_PC; }

std::vector<UINT> CPbKindPanel::MenuCommands() const { return MenuOf(m_panel, Location()); }

bool CPbKindPanel::MayAdd() const {
  return MayAddRowOf(m_panel, Location(), ChosenSimCapable(), m_nNextId, m_nRowCount);
}

void CPbKindPanel::ApplySkin() {
  LoadCtrlProperty(&m_btAdd, u"CButtonST", u"UI_PB_NEW_SECTION", u"UI_PB_NEW_ADDP");
  m_btAdd.SetWindowText(u"+");
}

void CPbKindPanel::OnShowWindow(BOOL show, UINT status) {
  CPbPanel::OnShowWindow(show, status);
  const bool sim = m_pEditor && m_pEditor->OnSim();
  m_btAdd.EnableWindow(!sim);
  // Clearing discards what was typed: choosing the PC or phone again enables the button but does
  // not bring the rows back.
  if (sim) ClearRows();
  ApplySkin();
  GetClientRect(&m_rcInitial);
}

void CPbKindPanel::LoadRows(const std::vector<RowValue>& rows) {
  for (const RowValue& row : rows) {
    const Kind* kind = KindOf(row.kind);
    // A row of unknown kind is still added, with an empty label, so its value stays visible. The
    // organisation unit has no entry of its own in the kind lookup's result and takes its label
    // from kOrgUnitKey.
    const CString label = kind ? GetString(kind->key) : row.kind == kKindOrgUnit ? GetString(kOrgUnitKey) : CString();
    AddRow(label, CString(row.value), row.kind);
    LayoutRows();
  }
}

void CPbKindPanel::AddNodes(TC_PBK_ENTRY* entry, const std::vector<FieldOut>& fields) {
  for (const FieldOut& f : fields) {
    TC_PBK_FIELD* node = cards::CardLibrary::Get().Emit(f.cardKind, f.typeBits, f.value.c_str());
    // A field for which the card library gives no node is skipped, and the others still go in.
    if (node) AppendFields(entry, node);
  }
}

// ---------------------------------------------------------------- e-mail

CUIPBChildEmailPanel::CUIPBChildEmailPanel()
    : CPbKindPanel(Panel::kEmail, kTemplatePhonePanel + 1, kMsgPhonePanelResized + 1, kEmailFirstId, kRowTop,
                   kIdEmailAdd) {}

void CUIPBChildEmailPanel::OnShowWindow(BOOL show, UINT status) {
  // Calls CPbPanel directly, passing over CPbKindPanel's version, which would clear the rows on
  // every SIM, even one that takes an e-mail address.
  CPbPanel::OnShowWindow(show, status);
  if (!m_pEditor || !m_pEditor->OnSim()) {
    m_btAdd.EnableWindow(TRUE);
  } else {
    // A new contact on a SIM starts its e-mail afresh; one being edited
    // keeps its address on a card that holds one.
    if (!m_pEditor->m_bEdit) ClearRows();
    if (ChosenSimCapable()) {
      m_btAdd.EnableWindow(TRUE);
    } else {
      m_btAdd.EnableWindow(FALSE);
      ClearRows();
    }
  }
  ApplySkin();
  GetClientRect(&m_rcInitial);
}

bool CUIPBChildEmailPanel::WriteFields(TC_PBK_ENTRY* entry) {
  if (!entry) return false;
  const EmailSave save = SaveEmailRows(Values());
  AddNodes(entry, save.fields);
  // The fields and the SIM address are handed over before the validity test, so after a false
  // return the entry may already hold e-mail nodes.
  if (m_pEditor) m_pEditor->m_strSimEmail = save.simEmail;
  if (!save.invalid) return true;
  ShowModalMessageBox(GetString(u"PB_LAB_EMAIL_ERROR_STR"), GetString(u"PB_LAB_WARNING_STR"), 1, 0, nullptr, 1, 0);
  return false;
}

// ----------------------------------------------------- instant messaging

CUIPBChildIMPanel::CUIPBChildIMPanel()
    : CPbKindPanel(Panel::kIm, kTemplatePhonePanel + 2, kMsgPhonePanelResized + 2, kImFirstId, kRowTop, kIdImAdd) {}

void CUIPBChildIMPanel::WriteFields(TC_PBK_ENTRY* entry) {
  if (entry) AddNodes(entry, SaveImRows(Values()));
}

// -------------------------------------------------------- postal address

CUIPBChildPostaddrPanel::CUIPBChildPostaddrPanel()
    : CPbKindPanel(Panel::kAddress, kTemplatePhonePanel + 3, kMsgPhonePanelResized + 3, kAddressFirstId, kRowTop,
                   kIdAddressAdd) {}

void CUIPBChildPostaddrPanel::AddKindRow(UINT command, const CString& value) {
  // An unknown command leaves before the message, so the user is not told how to enter an address
  // for a row that never comes. LoadRows goes through AddRow instead and shows no message.
  if (!KindOf(command)) return;
  ShowModalMessageBox(GetString(u"PB_MSG_ADDR_INPUT"), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, nullptr, 1, 0);
  CPbKindPanel::AddKindRow(command, value);
}

void CUIPBChildPostaddrPanel::WriteFields(TC_PBK_ENTRY* entry) {
  // The value goes whole, in a string of its own size; the card formats
  // cut a part too long for the store at a character boundary.
  if (entry) AddNodes(entry, SaveAddressRows(Values()));
}

// ------------------------------------------------------ more information

CUIPBChildMoreinfoPanel::CUIPBChildMoreinfoPanel()
    : CPbKindPanel(Panel::kMoreInfo, kTemplatePhonePanel + 4, kMsgPhonePanelResized + 4, kMoreInfoFirstId,
                   kMoreInfoRowTop, kIdMoreInfoAdd),
      m_today([] {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        return now;
      }) {}

void CUIPBChildMoreinfoPanel::DoDataExchange(CDataExchange* pDX) {
  CPbKindPanel::DoDataExchange(pDX);
  DDX_Control(pDX, kIdBirthdayBox, m_chkBirthday);
  DDX_Control(pDX, kIdBirthdayPicker, m_dtpBirthday);
}

void CUIPBChildMoreinfoPanel::ApplySkin() {
  CPbKindPanel::ApplySkin();
  LoadCtrlProperty(&m_chkBirthday, u"CButton", u"UI_PB_NEW_SECTION", u"UI_PB_NEW_BDAY");
  LoadCtrlProperty(&m_dtpBirthday, u"FILETIME", u"UI_PB_NEW_SECTION", u"UI_PB_NEW_BDAY_DTP");
}

bool CUIPBChildMoreinfoPanel::BirthdayChecked() const {
  // Before the box's window exists the birthday counts as unchecked, so nothing asks a control
  // that is not there.
  return m_chkBirthday.GetSafeHwnd() && m_chkBirthday.GetCheck() == BST_CHECKED;
}

void CUIPBChildMoreinfoPanel::ExchangeBirthday(bool read) {
  if (!m_dtpBirthday.GetSafeHwnd()) return;
  SYSTEMTIME st{};
  if (read) {
    // Unless the picker reports a valid date, m_birthday keeps its previous value.
    if (m_dtpBirthday.GetTime(&st) == GDT_VALID) m_birthday = {st.wYear, st.wMonth, st.wDay};
    return;
  }
  st.wYear = static_cast<WORD>(m_birthday.year);
  st.wMonth = static_cast<WORD>(m_birthday.month);
  st.wDay = static_cast<WORD>(m_birthday.day);
  m_dtpBirthday.SetTime(&st);
}

void CUIPBChildMoreinfoPanel::SetBirthday(const editor::Date& date) {
  m_chkBirthday.SetCheck(BST_CHECKED);
  m_dtpBirthday.EnableWindow(TRUE);
  // The member is set first, because ExchangeBirthday(false) copies it into the picker.
  m_birthday = date;
  ExchangeBirthday(false);
}

void CUIPBChildMoreinfoPanel::ForgetBirthday() {
  // Only the check goes, which is enough to keep the birthday out of a save. The date itself is
  // replaced by today's at the next show.
  if (m_chkBirthday.GetSafeHwnd()) m_chkBirthday.SetCheck(BST_UNCHECKED);
}

void CUIPBChildMoreinfoPanel::OnShowWindow(BOOL show, UINT status) {
  CPbPanel::OnShowWindow(show, status);
  const bool sim = m_pEditor && m_pEditor->OnSim();
  m_btAdd.EnableWindow(!sim);
  m_chkBirthday.EnableWindow(!sim);
  m_dtpBirthday.EnableWindow(!sim);
  if (sim) {
    // A SIM keeps no birthday.
    m_chkBirthday.SetCheck(BST_UNCHECKED);
    ClearRows();
  }
  // Has to follow the SIM block, which may just have cleared the box. A checked box keeps
  // m_birthday, so a loaded date survives a later show; an unchecked one disables the picker again
  // and starts from today.
  if (BirthdayChecked()) {
    m_dtpBirthday.EnableWindow(TRUE);
  } else {
    m_dtpBirthday.EnableWindow(FALSE);
    // The clock is asked at each show, so the date offered is the current one even in an editor
    // left open past midnight.
    const SYSTEMTIME today = m_today();
    m_birthday = {today.wYear, today.wMonth, today.wDay};
  }
  ExchangeBirthday(false);
  m_dtpBirthday.SetFormat(CString(BirthdayFormat(GetString(u"UI_DATE_STYLE").str())));
  ApplySkin();
  GetClientRect(&m_rcInitial);
}

BOOL CUIPBChildMoreinfoPanel::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kIdBirthdayBox) {
    // An automatic check box changes its state before it notifies the parent, so BirthdayChecked
    // already gives the new one.
    m_dtpBirthday.EnableWindow(BirthdayChecked());
    return TRUE;
  }
  return CPbKindPanel::OnCommand(wParam, lParam);
}

BOOL CUIPBChildMoreinfoPanel::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // Only the picker's date change is taken here; every other notification goes on to the base
  // panel.
  if (header && header->idFrom == static_cast<UINT_PTR>(kIdBirthdayPicker) && header->code == DTN_DATETIMECHANGE) {
    OnBirthdayDateChange();
    if (result) *result = 0;
    return TRUE;
  }
  return CPbKindPanel::OnNotify(wParam, lParam, result);
}

void CUIPBChildMoreinfoPanel::OnBirthdayDateChange() { ExchangeBirthday(true); }

bool CUIPBChildMoreinfoPanel::WriteFields(TC_PBK_ENTRY* entry) {
  // A null entry counts as success here, whereas the e-mail panel answers it with false.
  if (!entry) return true;
  AddNodes(entry, SaveMoreInfoRows(Values()));
  if (BirthdayChecked()) {
    // Saves m_birthday without asking the picker, which works because each date change has already
    // been copied into it.
    AddNodes(entry, {{0x20, BirthdayValue(m_birthday), "BDAY", PBK_KIND_BDAY}});
  }
  return true;
}
