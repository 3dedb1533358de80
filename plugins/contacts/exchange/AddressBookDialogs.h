#pragma once
// The dialogs of the address-book exchange:
//   CFrmFieldMapping (1141)   which contact field goes into which property
//                             of the address book, row by row; the start
//                             button remembers the choices in
//                             "App.Config.ini" and sets the start flag
//   CExportOutlookHint (1012) how many contacts the export handed over; a
//                             click anywhere closes it
//   CBatchImportOutlook (1011) what the import does with a contact whose
//                             name is already shown: replace (0), add (1)
//                             or leave out (2)
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/contacts/exchange/FieldMapping.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"

class CFrmFieldMapping : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = 1141;
  CFrmFieldMapping();

  int IsExportStarted() const { return m_nStarted; }

  void ApplySkin();
  void LoadChoices();
  void FillChoiceLists();
  void LoadRowFlags();
  void SaveRowFlags();
  void SaveChoices();

  int m_nStarted = 0;
  int m_nChoices[contacts::kMappingRows] = {};
  CColorStatic m_lbTitle;
  CButtonST m_btClose, m_btStart, m_btCancel;
  CTransparentBTENoR m_ckHeading;
  CTransparentBTE m_ckAll;
  CTransparentBTE m_ckRows[contacts::kMappingRows];
  CComboBox m_cbRows[contacts::kMappingRows];

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnSelectAll();
  void OnStartExport();
  void OnCloseButton();
  void OnCancelButton();
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CExportOutlookHint : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = 1012;
  CExportOutlookHint();
  void SetCount(int count) { m_nCount = count; }
  void ApplySkin();

  int m_nCount = 0;
  CColorStatic m_lbTitle, m_lbCount;
  CButtonST m_icon, m_btOk;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnLButtonDown(UINT flags, CPoint point);
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};

class CBatchImportOutlook : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = 1011;
  CBatchImportOutlook();
  void ApplySkin();

  int m_nChoice = 0;  // 0 replace, 1 add, 2 leave out
  int m_bConfirmed = 0;
  // The title's text: the address book's import, or another import that
  // asks the same question.
  const char16_t* m_titleKey = u"STR_PB_STRING_NAME_BATCH_FORM_CAPTION";
  CColorStatic m_lbTitle, m_lbFrame;
  CTransparentBT m_rbReplace, m_rbAdd, m_rbIgnore;
  CButtonST m_btOk, m_btCancel;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnReplace();
  void OnAdd();
  void OnIgnore();
  void OnOkButton();
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()
};
