#pragma once
// CUIPBMyNew: the contact editor. The contacts window opens it modally for
// a new contact or to edit the selected one; a number from the call log
// opens one more without blocking. The user chooses where the contact goes
// (PC, phone, SIM, second SIM), types the name and fills the field panels
// of its panel container.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/contacts/ContactsModel.h"
#include "plugins/contacts/EditorHost.h"
#include "plugins/contacts/PanelContainer.h"
#include "plugins/contacts/exchange/NewContactAskDlg.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"

namespace contacts {
class OwnedEntry;
}

// A wide text as 8-bit text (UTF-8) in a new block of the C heap, sized for
// what the conversion gives; the caller frees it with free().
char* CStringToMultiByte(CString text);

class CUIPBMyNew : public CDialog, public CCommonManager {
 public:
  // An editor for the contacts window `host` (null: none), over the host's
  // window.
  explicit CUIPBMyNew(contacts::EditorHost* host);
  ~CUIPBMyNew() override;

  // The host went before the editor: the editor goes on without it.
  void DetachHost() { m_pHost = nullptr; }

  // The contact to edit and the mode, before the editor opens.
  void SetContext(contacts::ContactRef contact, bool edit);
  // Adds a mobile row holding `number` (an editor for a call-log number).
  void PrefillNumber(const CString& number);
  // Opens an editor of `host` without blocking for a number sent by the call
  // log; the editor frees itself when it ends.
  static CUIPBMyNew* OpenForNumber(contacts::EditorHost* host, const CString& number);
  void ClearAll();
  void ApplyTexts();
  void ApplySkin();
  void LoadSkinFolder();

  // The location radio handlers.
  void OnRadioPc() { ChooseLocation(contacts::editor::kRadioPc); }
  void OnRadioPhone() { ChooseLocation(contacts::editor::kRadioPhone); }
  void OnRadioSim() { ChooseLocation(contacts::editor::kRadioSim); }
  void OnRadioSim2() { ChooseLocation(contacts::editor::kRadioSim2); }

  bool OnSim() const { return m_nCurrentLocation == MEC_LOCATION_SIM || m_nCurrentLocation == MEC_LOCATION_SIM2; }

  // --- loading and saving
  // Fills the name edits and the rows from the contact being edited.
  void LoadContact();
  // The Save button: a contact that was stored ends the editor; a check
  // that failed, a question cancelled or a store that refused it leaves
  // the editor open with everything typed.
  void OnSave();
  enum class SaveOutcome { Saved, Stopped };
  SaveOutcome Save();
  // Builds the contact from the editor and stores it; `name` is the N value
  // in UTF-8.
  SaveOutcome SaveContact(const std::string& name);
  // Fills the same-name list from the chosen store; true when it holds any.
  bool FindSameName(const std::string& name);
  std::vector<uint32_t> m_sameNameIds;
  // Replace: the contact written over the first of that name, then the
  // others deleted, each checked; what could not go is told.
  SaveOutcome ReplaceSameName(contacts::OwnedEntry& entry, int location);
  // Hands a stored entry to the contacts window (`message`: added or
  // changed) and tells the call log.
  void Deliver(contacts::OwnedEntry& entry, UINT message);
  CUIPBallPanel& Panels() { return m_panels; }

  // ---- controls
  CTransparentBT m_radios[contacts::editor::kRadioCount];  // PC, phone, SIM, second SIM
  CColorStatic m_lbTitle, m_lbName, m_lbLastName;
  CEdit m_edName, m_edLastName;
  CStatic m_panelArea;
  CButtonST m_btSave, m_btCancel, m_btClose;

  // ---- state
  contacts::ContactRef m_pContact;
  bool m_bEdit = false;
  // Exactly one is 1: PC, phone, SIM, second SIM.
  uint8_t m_locationFlags[contacts::editor::kRadioCount] = {1, 1, 1, 1};
  int m_nCurrentLocation = MEC_LOCATION_PC;
  RECT m_rcPanels{};
  // The SIM numbers and e-mail the panels write when saving.
  std::string m_strSimMobile, m_strSimWork, m_strSimHome, m_strSimWorkFax, m_strSimEmail;
  CString m_strPrefilledNumber;
  // The card takes an e-mail address and up to four numbers per contact.
  bool m_bSimCapable = false, m_bSim2Capable = false;
  CString m_strSavedLast, m_strSavedFirst;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override;
  void PostNcDestroy() override;
  void OnShowWindow(BOOL show, UINT status);
  LRESULT OnNcHitTest(CPoint point);
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnPanelsResized(WPARAM wParam, LPARAM lParam);
  LRESULT OnLanguageChanged(WPARAM wParam, LPARAM lParam);
  void OnCancelButton();
  void OnCloseButton();
  void OnNameChange();
  void OnLastNameChange();
  void FilterSemicolons(CEdit& edit);
  void ChooseLocation(int radio);
  DECLARE_MESSAGE_MAP()

  CUIPBallPanel m_panels;
  bool m_bModeless = false;
  contacts::EditorHost* m_pHost = nullptr;
};
