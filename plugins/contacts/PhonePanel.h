#pragma once
// CUIPBChildPhonePanel: the telephone rows of the contact editor, seventeen
// kinds of number (fewer on a SIM), their SIM checks when saved, and the
// rows of a stored contact when editing.
#include <utility>

#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/FieldRows.h"

class CUIPBChildPhonePanel : public CPbRowPanel {
 public:
  CUIPBChildPhonePanel();
  // Adds one field node per non-empty row at the end of the entry's list
  // and copies the SIM numbers into the editor; false, after a notice, when
  // a number does not fit the SIM. The nodes stay in the entry either way:
  // whoever holds the entry frees them with it.
  bool WriteFields(TC_PBK_ENTRY* entry);
  // The telephone rows of a stored contact.
  void LoadRows(const contacts::StoredContact& contact);
  // A mobile row holding `number`.
  void PrefillMobile(const CString& number);
  void OnShowWindow(BOOL show, UINT status) override;
  void ApplySkin();

  CButtonST m_btAdd;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  const contacts::rows::Kind* KindOf(UINT command) const override { return contacts::rows::PhoneKind(command); }
  std::vector<UINT> MenuCommands() const override;
  int ValueLimit() const override;
  std::optional<std::u16string> Filter(const std::u16string& text) const override {
    return contacts::rows::FilterNumber(text);
  }

  CString m_strRememberedMobile;
};

namespace contacts {

// A contact entry being saved: its field nodes and the entry itself are
// freed when the holder goes, unless the entry was handed on.
class OwnedEntry {
 public:
  explicit OwnedEntry(int location) : entry_(new TC_PBK_ENTRY{}) { entry_->eLocation = static_cast<_MEC_LOCATION>(location); }
  ~OwnedEntry() {
    if (!entry_) return;
    cards::CardLibrary::Get().FreeFields(entry_->pFieldList);
    delete entry_;
  }
  OwnedEntry(const OwnedEntry&) = delete;
  OwnedEntry& operator=(const OwnedEntry&) = delete;
  TC_PBK_ENTRY* get() const { return entry_; }
  TC_PBK_ENTRY* Release() { return std::exchange(entry_, nullptr); }

 private:
  TC_PBK_ENTRY* entry_;
};

}  // namespace contacts
