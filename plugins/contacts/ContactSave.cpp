// The contact editor's load and save: the name edits and rows of a stored
// contact, the checks before a save, the same-name question, an edit or a
// replace written over the stored contact, and the notices to the contacts
// window and the call log.
#include <cstdlib>
#include <cstring>

#include "platform/core/utf.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactStores.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/PhonePanel.h"
#include "ui/toolkit/CountLabel.h"

using namespace contacts;
using namespace contacts::editor;

namespace {

std::u16string Text(const CEdit& edit) {
  CString text;
  edit.GetWindowText(text);
  return text.str();
}

bool IsEmailField(uint32_t id) {
  return id == FIELD_ID_EMAIL_CELL || id == FIELD_ID_EMAIL_HOME || id == FIELD_ID_EMAIL_WORK ||
         id == FIELD_ID_EMAIL_INTERNET;
}

}  // namespace

char* CStringToMultiByte(CString text) {
  const std::string bytes = velmar::Utf16ToUtf8(text.str());
  auto* block = static_cast<char*>(std::calloc(bytes.size() + 1, 1));
  if (block) std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

// ------------------------------------------------------------------ load

void CUIPBMyNew::LoadContact() {
  if (!m_pContact) return;
  const bool givenFirst = !m_pHost || m_pHost->EditorGivenNameFirst();
  for (const ContactField& field : m_pContact->fields) {
    if (field.text.empty()) continue;
    if (field.id == FIELD_ID_N) {
      const Names names = NamesOfStored(field.text, m_pContact->location == MEC_LOCATION_SIM, givenFirst);
      m_edName.SetWindowText(CString(names.first));
      m_edLastName.SetWindowText(CString(names.last));
    }
  }
  m_panels.m_phone.LoadRows(*m_pContact);
  const rows::LoadedRows loaded = rows::FieldRowsOf(*m_pContact);
  m_panels.m_email.LoadRows(loaded.email);
  m_panels.m_im.LoadRows(loaded.im);
  m_panels.m_address.LoadRows(loaded.address);
  m_panels.m_moreInfo.LoadRows(loaded.moreInfo);
  if (loaded.birthday) m_panels.m_moreInfo.SetBirthday(*loaded.birthday);
  if (OnSim()) {
    // A SIM keeps none of these: the panels adapt to it.
    m_panels.m_im.OnShowWindow(TRUE, 0);
    m_panels.m_address.OnShowWindow(TRUE, 0);
    m_panels.m_moreInfo.OnShowWindow(TRUE, 0);
  }
}

// ------------------------------------------------------------------ save

void CUIPBMyNew::OnSave() {
  if (Save() != SaveOutcome::Saved) return;
  if (m_bModeless) {
    DestroyWindow();
    return;
  }
  EndDialog(IDOK);
}

CUIPBMyNew::SaveOutcome CUIPBMyNew::Save() {
  if (m_bEdit && m_pContact && m_pContact->mode == 5) return SaveOutcome::Stopped;
  const std::u16string n = NameValue(Text(m_edName), Text(m_edLastName), m_nCurrentLocation == MEC_LOCATION_SIM);
  if (n.empty()) {
    ShowModalMessageBox(GetString(u"PB_LAB_NAME_ERROR_STR"), GetString(u"PB_LAB_WARNING_STR"), 1, 0, nullptr, 1, 0);
    return SaveOutcome::Stopped;
  }
  return SaveContact(velmar::Utf16ToUtf8(n));
}

bool CUIPBMyNew::FindSameName(const std::string& name) {
  m_sameNameIds.clear();
  if (!m_pHost) return false;
  // The store the contact goes to, whatever the window shows meanwhile:
  // Replace deletes these ids there.
  for (const ContactRef& contact : m_pHost->EditorStoreContacts(m_nCurrentLocation)) {
    for (const ContactField& field : contact->fields) {
      if (field.id != FIELD_ID_N) continue;
      std::u16string family, given;
      SplitName(field.text, family, given);
      char* stored = CStringToMultiByte(CString(family + u";" + given + u";;;"));
      const bool same = stored && name == stored;
      std::free(stored);
      if (same) m_sameNameIds.push_back(contact->contactId);
    }
  }
  return !m_sameNameIds.empty();
}

CUIPBMyNew::SaveOutcome CUIPBMyNew::SaveContact(const std::string& name) {
  const bool edit = m_bEdit && m_pContact;
  const int location = edit ? m_pContact->location : m_nCurrentLocation;
  auto notice = [&](const char16_t* key) {
    ShowModalMessageBox(GetString(key), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, nullptr, 1, 0);
    return SaveOutcome::Stopped;
  };
  OwnedEntry entry(location);
  // An edit replaces a stored contact and takes no more room.
  if (!edit && m_pHost && m_pHost->EditorStoreFull(location)) return notice(u"PB_LAB_MOMERY_IS_FULL");
  if (TC_PBK_FIELD* node = cards::CardLibrary::Get().Emit(PBK_KIND_N, PBK_TYPE_CHARSET_UTF8, name.c_str())) {
    entry.get()->pFieldList = node;
  }
  if (!m_panels.m_phone.WriteFields(entry.get())) return SaveOutcome::Stopped;
  if (!m_panels.m_email.WriteFields(entry.get())) return SaveOutcome::Stopped;
  m_panels.m_im.WriteFields(entry.get());
  m_panels.m_address.WriteFields(entry.get());
  if (!m_panels.m_moreInfo.WriteFields(entry.get())) return SaveOutcome::Stopped;
  // What the editor does not show of an edited contact stays as it was.
  bool keptEmail = false;
  if (edit) {
    const bool onSim = location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2;
    rows::AppendFields(entry.get(), CopyNodes(*m_pContact, [&](const ContactField& f) {
                   // A birthday that is no real date has no box to show it in.
                   const bool oddBirthday = f.id == FIELD_ID_BDAY && !ParseBirthday(f.text);
                   if (ShownInEditor(f.id, onSim) && !oddBirthday) return false;
                   keptEmail = keptEmail || IsEmailField(f.id);
                   return true;
                 }));
  }
  if (location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2) {
    const bool none = m_strSimMobile.empty() && m_strSimWork.empty() && m_strSimHome.empty() &&
                      m_strSimWorkFax.empty() && m_strSimEmail.empty() && !keptEmail;
    if (none) return notice(u"PB_LAB_NUMBER_AND_EMAIL_NULL_ERROR_STR");
  }
  m_strSimMobile.clear(), m_strSimWork.clear(), m_strSimHome.clear(), m_strSimWorkFax.clear(), m_strSimEmail.clear();

  UINT message = kMsgContactAdded;
  if (edit) {
    message = kMsgContactChanged;
    entry.get()->uContactId = m_pContact->contactId;
    entry.get()->nModeId = m_pContact->mode;
    // The new record is written over the stored one in one step, under its
    // id: the store holds the one or the other, never neither and never both.
    if (ContactStores::Write(m_pContact->contactId, *entry.get()) != MEC_ERROR_SUCCESS)
      return notice(u"CAL_SAVE_FAILED_TIPS");
  } else {
    if (FindSameName(name)) {
      CUINewContactAskDlg ask(this);
      ask.DoModal();
      if (ask.m_bAskCancel) return SaveOutcome::Stopped;
      if (ask.m_bAskReplace) return ReplaceSameName(entry, location);
    }
    if (ContactStores::Add(*entry.get()) != MEC_ERROR_SUCCESS) return notice(u"CAL_SAVE_FAILED_TIPS");
  }
  Deliver(entry, message);
  return SaveOutcome::Saved;
}

CUIPBMyNew::SaveOutcome CUIPBMyNew::ReplaceSameName(OwnedEntry& entry, int location) {
  auto notice = [&](const CString& text) {
    ShowModalMessageBox(text, GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, nullptr, 1, 0);
  };
  // The new contact is written over the first of that name before any other
  // goes: a failure leaves the store as it was. Only then the others go,
  // each checked.
  const std::vector<uint32_t> ids = m_sameNameIds;
  entry.get()->uContactId = ids.front();
  if (ContactStores::Write(ids.front(), *entry.get()) != MEC_ERROR_SUCCESS) {
    notice(GetString(u"CAL_SAVE_FAILED_TIPS"));
    return SaveOutcome::Stopped;
  }
  int kept = 0;
  for (size_t i = 1; i < ids.size(); ++i)
    if (ContactStores::Delete(ids[i], location) != MEC_ERROR_SUCCESS) ++kept;
  if (m_pHost && ids.size() > 1) m_pHost->EditorStoreChanged(location);
  if (kept) notice(toolkit::FormatCounts(GetString(u"PB_MSG_SAME_NAME_NOT_DELETED"), {kept}));
  Deliver(entry, kMsgContactChanged);
  return SaveOutcome::Saved;
}

void CUIPBMyNew::Deliver(OwnedEntry& entry, UINT message) {
  // The window takes the entry over.
  if (HWND window = m_pHost ? m_pHost->EditorSavedEntryWindow() : nullptr) {
    TC_PBK_ENTRY* handed = entry.Release();
    if (!::PostMessageW(window, message, reinterpret_cast<WPARAM>(handed), 0)) {
      cards::CardLibrary::Get().FreeFields(handed->pFieldList);
      delete handed;
    }
  }
  const CString callLogTitle = GetString(u"CALLLOG_RAD_ALL");
  if (HWND callLog = callLogTitle.IsEmpty() ? nullptr : ::FindWindowW(nullptr, callLogTitle)) {
    ::PostMessageW(callLog, kMsgContactsUpdated, 0, 0);
  }
}
