#pragma once
// CMessagesPaneSearchPBDlg: the contact picker (template 9010; its window
// and its title band show the language file's title, and other windows find
// it by its role, kPickerRole). The user picks a store (PC, phone, SIM,
// second SIM); every telephone number of every contact of it is one
// checkable row of a grouped list, checked rows are added to the chosen
// list, and OK hands the chosen numbers, each followed by ";", to the opener
// (kMsgContactsChosen, wParam a CString) and to the MMS composer through the
// clipboard. Names and numbers stay UTF-16 from the device layer to the
// lists, so no character is lost and no name is cut. A store is listed as
// the device layer holds it: the picker starts no load of its own.
#include <string>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CategoryGroupsList.h"
#include "plugins/messages/MessagesDevice.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/SortListCtrl.h"

namespace messages {

// One row of the contact list: a contact's shown name and one of its numbers.
struct ContactRow {
  std::u16string name, number;
  bool operator==(const ContactRow&) const = default;
};

// The rows of `contacts`, in order: one per telephone field with a value,
// each with the contact's name ("Family Given" when `familyFirst`, else
// "Given Family"). A contact without a number gives no row.
std::vector<ContactRow> BuildContactRows(const std::vector<ContactFields>& contacts, bool familyFirst);

// The numbers as the opener and the clipboard take them: each followed by ";".
std::u16string ChosenNumbersText(const std::vector<std::u16string>& numbers);

}  // namespace messages

// The picker's role among this process's windows (OwnWindows.h).
inline constexpr const char16_t* kPickerRole = u"VelmarContactPicker";

class CMessagesPaneSearchPBDlg : public CDialog, public CCommonManager {
 public:
  // `connectState` is the opener's: 1 while the phone is connected, when the
  // phone and SIM stores can be read.
  CMessagesPaneSearchPBDlg(CWnd* opener, int connectState);

  struct ChosenEntry {
    int sequence;
    CString name, number;
  };

  CColorStatic m_lbSearch, m_lbChosen, m_lbTotal, m_lbTotalNum;  // 9054, 9056, 9063, 9069
  CColorStatic m_lbTitle;                                        // on the title band
  CComboBox m_cbStore;                                           // 9055
  CSortListCtrl m_lstChosen;                                     // 9058
  CButtonST m_btOk, m_btCancel, m_btClose, m_btAdd, m_btDelete;  // 9059, 9060, 9066, 9099, 9100
  CListCtrl_Category_Groups m_lstContacts;                       // 9098
  std::vector<ChosenEntry> m_chosen;
  // Read from the device layer, by location: PC, phone, SIM, second SIM.
  std::vector<messages::ContactFields> m_contacts[4];
  CWnd* m_pOpener = nullptr;
  std::vector<messages::ContactRow> m_rows;
  int m_nNextSequence = 0;
  int m_nConnectState = 0;
  // The numbers OK handed over.
  CString m_strResult;

  void InsertContactColumns();
  void SetChosenHeadings();
  void FillStoreCombo();
  void OnStoreChange();
  // Empties all four contact lists and reads the one of `location`.
  void LoadStoreContacts(_MEC_LOCATION location);
  void BuildContactRows(_MEC_LOCATION location);
  void FillContactList();
  void FillChosenList();
  void OnAdd();
  void OnDelete();
  void OnOkButton();
  // Puts the text on the clipboard and tells an open MMS composer.
  void SendRecipientsToEditor(const CString& text);
  void ApplyTexts();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override { EndDialog(IDCANCEL); }
  void OnCancelButton() { OnCancel(); }
  void OnCloseButton();
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnApplyTextsMessage(WPARAM, LPARAM);
  LRESULT OnComposerClosed(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
