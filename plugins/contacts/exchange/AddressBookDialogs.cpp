/*
 * Runs three dialogs of the address book exchange: the choice of fields to export, the count shown
 * after an export, and the question of what an import does with its contacts. Their layouts are
 * built in memory and registered by the constructors, so no resource script is involved. On
 * opening, each binds its controls, applies the skin and then sets its texts. The mapping dialog
 * reads its choices from the ini file and writes them back only when the export is started.
 * Answers are left in members such as m_nStarted, m_nChoice and m_bConfirmed, which say more than
 * the dialog's result code.
 */
#include "plugins/contacts/exchange/AddressBookDialogs.h"

#include <mutex>
#include <string>

#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/contacts/exchange/DialogHandlers.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/CountLabel.h"

using namespace contacts;

namespace {

// The field mapping dialog.
constexpr int kIdTitle = 1080;
constexpr int kIdHeading = 1081;
constexpr int kIdAll = 1083;
constexpr int kIdClose = 1120;
constexpr int kIdStart = 1099;
constexpr int kIdCancel = 1053;
constexpr const char16_t* kExportSection = u"UI_PB_OUTLOOK_EXPORT_SECTION";

// The hint.
constexpr int kIdHintCount = 1102;
constexpr int kIdHintIcon = 1089;
constexpr int kIdHintTitle = 1103;

// The import's question.
constexpr int kIdImportTitle = 1100;
constexpr int kIdImportFrame = 1101;
// 1081 and 1083 are also used in the mapping dialog. That works because control ids need to be
// unique only within one dialog, and each class has its own message map.
constexpr int kIdReplace = 1081;
constexpr int kIdAdd = 1082;
constexpr int kIdIgnore = 1083;
constexpr const char16_t* kImportSection = u"UI_PB_OUTLOOK_IMPORT_SECTION";

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_OWNERDRAW;

// Called by all three constructors, since a template has to be registered before its dialog is
// created. The once flag is shared, so the first dialog constructed registers all three layouts
// and later calls do nothing.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate mapping;
    mapping.id = CFrmFieldMapping::IDD;
    mapping.rect = {0, 0, 480, 600};
    mapping.style = WS_POPUP | DS_CENTER;
    mapping.items = {
        {u"Static", u"", kIdTitle, {16, 8, 420, 32}, kChild},
        {u"Button", u"", kIdClose, {444, 8, 464, 28}, kButton},
        {u"Button", u"", kIdHeading, {16, 50, 300, 74}, kChild | BS_CHECKBOX},
        {u"Button", u"", kIdAll, {310, 50, 464, 74}, kChild | WS_TABSTOP | BS_CHECKBOX},
    };
    // Rows are 36 apart and 24 high: row 0 spans 86 to 110, row 1 spans 122 to 146. With the
    // buttons at 500 there is room for eleven rows, the last from 446 to 470; a twelfth would
    // reach 506 and run into them.
    for (int row = 0; row < kMappingRows; ++row) {
      const int y = 86 + 36 * row;
      mapping.items.push_back({u"Button", u"", kMappingRowTable[row].checkId, {16, y, 200, y + 24},
                               kChild | WS_TABSTOP | BS_AUTOCHECKBOX});
      // There is no CBS_SORT here, and there must not be: the position of an entry is what gets
      // saved, so the list has to keep the order of ChoiceKeys.
      mapping.items.push_back({u"ComboBox", u"", kMappingRowTable[row].listId, {210, y, 464, y + 24},
                               kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST});
    }
    mapping.items.push_back({u"Button", u"", kIdStart, {130, 500, 250, 528}, kButton});
    mapping.items.push_back({u"Button", u"", kIdCancel, {270, 500, 350, 528}, kButton});
    velmar::RegisterDialogTemplate(mapping);

    velmar::DialogTemplate hint;
    hint.id = CExportOutlookHint::IDD;
    hint.rect = {0, 0, 400, 170};
    hint.style = WS_POPUP | DS_CENTER;
    hint.items = {
        {u"Static", u"", kIdHintTitle, {12, 6, 362, 24}, kChild},
        {u"Static", u"", kIdHintCount, {80, 48, 384, 112}, kChild},
        {u"Button", u"", kIdHintIcon, {16, 40, 64, 88}, kChild | BS_OWNERDRAW},
        {u"Button", u"", IDOK, {306, 134, 386, 158}, kButton | BS_DEFPUSHBUTTON},
    };
    velmar::RegisterDialogTemplate(hint);

    velmar::DialogTemplate batch;
    batch.id = CBatchImportOutlook::IDD;
    batch.rect = {0, 0, 360, 280};
    batch.style = WS_POPUP | DS_CENTER;
    // Auto radio buttons clear the others of their group. WS_GROUP on the first one starts that
    // group, and the other two follow it directly so that they belong to it.
    const DWORD radio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;
    batch.items = {
        {u"Static", u"", kIdImportTitle, {12, 6, 330, 24}, kChild},
        {u"Static", u"", kIdImportFrame, {24, 40, 336, 76}, kChild},
        {u"Button", u"", kIdReplace, {40, 80, 320, 104}, radio | WS_GROUP},
        {u"Button", u"", kIdAdd, {40, 112, 320, 136}, radio},
        {u"Button", u"", kIdIgnore, {40, 144, 320, 168}, radio},
        {u"Button", u"", IDOK, {90, 220, 170, 244}, kButton},
        {u"Button", u"", IDCANCEL, {190, 220, 270, 244}, kButton},
    };
    velmar::RegisterDialogTemplate(batch);
  });
}

}  // namespace

// ------------------------------------------------------------ field mapping

BEGIN_MESSAGE_MAP(CFrmFieldMapping, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(kIdAll, &CFrmFieldMapping::OnSelectAll)
ON_BN_CLICKED(kIdStart, &CFrmFieldMapping::OnStartExport)
ON_BN_CLICKED(kIdClose, &CFrmFieldMapping::OnCloseButton)
ON_BN_CLICKED(kIdCancel, &CFrmFieldMapping::OnCancelButton)
END_MESSAGE_MAP()

CFrmFieldMapping::CFrmFieldMapping() : CDialog(IDD, nullptr) { RegisterTemplates(); }

void CFrmFieldMapping::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdTitle, m_lbTitle);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdHeading, m_ckHeading);
  DDX_Control(pDX, kIdAll, m_ckAll);
  // The row index ties everything together: m_ckRows[row], m_cbRows[row] and m_nChoices[row] all
  // belong to kMappingRowTable[row].
  for (int row = 0; row < kMappingRows; ++row) {
    DDX_Control(pDX, kMappingRowTable[row].checkId, m_ckRows[row]);
    DDX_Control(pDX, kMappingRowTable[row].listId, m_cbRows[row]);
  }
  DDX_Control(pDX, kIdStart, m_btStart);
  DDX_Control(pDX, kIdCancel, m_btCancel);
}

BOOL CFrmFieldMapping::OnInitDialog() {
  // The base call runs DoDataExchange, so the control members have windows only after it; skin and
  // texts have to wait until then.
  if (CDialog::OnInitDialog()) {
    ApplySkin();
    const CString title = GetString(u"PB_EXPORT_OUTLOOK_TITLE");
    SetWindowText(title);
    m_lbTitle.SetText(title);
    m_ckAll.SetColorStyle(1);
    m_ckAll.SetWindowText(GetString(u"MAIN_LAB_TITLE_STR"));
    for (int row = 0; row < kMappingRows; ++row) m_ckRows[row].SetWindowText(GetString(kMappingRowTable[row].labelKey));
    m_ckHeading.SetColorStyle(1);
    m_ckHeading.SetWindowText(GetString(u"STR_PB_STRING_NAME_FIELDMAP_TITLE2"));
    m_btStart.SetWindowText(GetString(u"STR_PB_STRING_NAME_FIELDMAP_BUTTON_START_EXPORT"));
    m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  }
  // LoadChoices comes before FillChoiceLists, which selects from m_nChoices. The flags go straight
  // to the check boxes and need only the bound controls.
  LoadChoices();
  FillChoiceLists();
  LoadRowFlags();
  return TRUE;
}

void CFrmFieldMapping::ApplySkin() {
  LoadDialogImage(this, kExportSection, u"UI_PB_OUTLOOK_EXPORT");
  LoadCtrlProperty(&m_lbTitle, u"CColorStatic", kExportSection, u"UI_PB_OUTLOOK_EXPORT_TITLE");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kExportSection, u"UI_PB_OUTLOOK_EXPORT_CLOSE");
  LoadCtrlProperty(&m_ckHeading, u"CTransparentBTENoR", kExportSection, u"UI_PB_OUTLOOK_EXPORT_TBNOR1");
  LoadCtrlProperty(&m_ckAll, u"CTransparentBTE", kExportSection, u"UI_PB_OUTLOOK_EXPORT_INFL1");
  for (int row = 0; row < kMappingRows; ++row) {
    // The numbering starts at 2 because INFL1 belongs to the select-all box, while the lists start
    // at 1. Row 0 therefore uses INFL2 and COMBO1.
    const std::u16string n = velmar::Utf8ToUtf16(std::to_string(row + 2));
    LoadCtrlProperty(&m_ckRows[row], u"CTransparentBTE", kExportSection,
                     (u"UI_PB_OUTLOOK_EXPORT_INFL" + n).c_str());
    const std::u16string c = velmar::Utf8ToUtf16(std::to_string(row + 1));
    LoadCtrlProperty(&m_cbRows[row], u"CComboBox", kExportSection, (u"UI_PB_OUTLOOK_EXPORT_COMBO" + c).c_str());
  }
  LoadCtrlProperty(&m_btStart, u"CButtonST", kExportSection, u"UI_PB_OUTLOOK_EXPORT_CBST5");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kExportSection, u"UI_PB_OUTLOOK_EXPORT_CBST7");
}

// Keeps the indices alone; LoadRowFlags reads the same settings again for the flags.
void CFrmFieldMapping::LoadChoices() {
  const MappingChoices choices = ReadMappingChoices(KeyForm::DialogRead);
  for (int row = 0; row < kMappingRows; ++row) m_nChoices[row] = choices.indices[row];
}

void CFrmFieldMapping::FillChoiceLists() {
  for (int row = 0; row < kMappingRows; ++row) {
    // Emptied first, so that filling again does not double the entries.
    m_cbRows[row].ResetContent();
    for (const char16_t* key : ChoiceKeys(kMappingRowTable[row].list)) m_cbRows[row].AddString(GetString(key));
    // An index the list does not have leaves it without a selection.
    m_cbRows[row].SetCurSel(m_nChoices[row]);
  }
}

// Ticks boxes but never clears one, so it counts on them being unticked, as they are when the
// dialog opens.
void CFrmFieldMapping::LoadRowFlags() {
  const MappingChoices choices = ReadMappingChoices(KeyForm::DialogRead);
  for (int row = 0; row < kMappingRows; ++row)
    if (choices.flags[row]) m_ckRows[row].SetCheck(BST_CHECKED);
}

// Writes 0 as well as 1, so a box the user cleared replaces the 1 of an earlier export.
void CFrmFieldMapping::SaveRowFlags() {
  for (int row = 0; row < kMappingRows; ++row)
    WriteIniInt(kMappingSection, kMappingRowTable[row].flagWrite, m_ckRows[row].GetCheck() == BST_CHECKED ? 1 : 0);
}

// A list without a selection passes on CB_ERR, which is -1, as its index.
void CFrmFieldMapping::SaveChoices() {
  for (int row = 0; row < kMappingRows; ++row)
    WriteIniInt(kMappingSection, kMappingRowTable[row].indexWrite, m_cbRows[row].GetCurSel());
}

// Sets the boxes and does not toggle them: a second click leaves them ticked.
void CFrmFieldMapping::OnSelectAll() {
  for (CTransparentBTE& box : m_ckRows) box.SetCheck(BST_CHECKED);
}

// The one place that saves the mapping. Closing, cancelling or being refused for want of a field
// leaves the ini file as it was.
void CFrmFieldMapping::OnStartExport() {
  // With no field chosen every card would be empty: the dialog stays, as it
  // was, and says why.
  bool any = false;
  for (CTransparentBTE& box : m_ckRows) any = any || box.GetCheck() == BST_CHECKED;
  if (!any) {
    ShowModalMessageBox(GetString(u"PB_EXPORT_OUTLOOK_NO_FIELD"), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, this, 1, 0);
    return;
  }
  // Tells a started export from a closed dialog, as both end with IDOK.
  m_nStarted = 1;
  SaveRowFlags();
  SaveChoices();
  CDialog::OnOK();
}

// Ends with IDOK although nothing is exported, so the result of DoModal alone does not show that
// the user pressed start; m_nStarted does.
void CFrmFieldMapping::OnCloseButton() { EndDialog(IDOK); }
void CFrmFieldMapping::OnCancelButton() { EndDialog(IDCANCEL); }

BOOL CFrmFieldMapping::OnEraseBkgnd(CDC* dc) {
  return EraseWithSkin(*this, this, dc, [&] { return CDialog::OnEraseBkgnd(dc); });
}

// The template is a WS_POPUP without a caption, so Windows has no title bar of its own to report.
// The default answer is worked out first and handed to the helper along with the point.
LRESULT CFrmFieldMapping::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

// ------------------------------------------------------------ hint

BEGIN_MESSAGE_MAP(CExportOutlookHint, CDialog)
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CExportOutlookHint::CExportOutlookHint() : CDialog(IDD, nullptr) { RegisterTemplates(); }

void CExportOutlookHint::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdHintTitle, m_lbTitle);
  DDX_Control(pDX, kIdHintCount, m_lbCount);
  DDX_Control(pDX, kIdHintIcon, m_icon);
  DDX_Control(pDX, IDOK, m_btOk);
}

// Builds its text here, so m_nCount has to be set before the dialog is opened. A count of 12 gives
// a text that starts with "12 ", followed by the phrase for that number.
BOOL CExportOutlookHint::OnInitDialog() {
  if (CDialog::OnInitDialog()) {
    ApplySkin();
    const CString text = CString(velmar::Utf8ToUtf16(std::to_string(m_nCount) + " ").c_str()) +
                         toolkit::FormatCountText(*this, u"STR_PB_STRING_NAME_CONTACTS_EXPORTED", m_nCount);
    m_lbCount.SetText(text);
    // The window text too, for readers of the screen.
    m_lbCount.SetWindowText(text);
    // A box that says what it is about, and an OK to close it (a click
    // anywhere still does).
    const CString title = GetString(u"PB_EXPORT_OUTLOOK_TITLE");
    SetWindowText(title);
    m_lbTitle.SetText(title);
    m_btOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
    m_btOk.SetFocus();
    // FALSE because the focus was set by hand; TRUE would let Windows move it to the first control
    // that takes it.
    return FALSE;
  }
  return TRUE;
}

void CExportOutlookHint::ApplySkin() {
  LoadDialogImage(this, kExportSection, u"UI_PB_OUTLOOK_EXPORT_HINT");
  LoadCtrlProperty(&m_lbCount, u"CColorStatic", kExportSection, u"UI_PB_OUTLOOK_EXPORT_HINT_TITLE");
  LoadCtrlProperty(&m_icon, u"CButtonST", kExportSection, u"UI_PB_OUTLOOK_EXPORT_HINT_LOGO");
  // The logo is one picture, not a strip of four button states: shown whole.
  const CString skin = toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  const CString logo = GetSkinString(kExportSection, u"UI_PB_OUTLOOK_EXPORT_HINT_LOGO.IMAGE", u"");
  // Has to follow LoadCtrlProperty for the icon, so that this image is the one that stays. Without
  // an image name in the skin the icon keeps what that call gave it.
  if (!logo.IsEmpty()) m_icon.SetImage(skin + logo, 2);
  LoadCtrlProperty(&m_lbTitle, u"CColorStatic", kExportSection, u"UI_PB_OUTLOOK_EXPORT_HINT_CAPTION");
  LoadCtrlProperty(&m_btOk, u"CButtonST", kExportSection, u"UI_PB_OUTLOOK_EXPORT_HINT_OK");
}

// Gives the same IDOK as the button, so both ways of closing look alike to the caller.
void CExportOutlookHint::OnLButtonDown(UINT, CPoint) { EndDialog(IDOK); }

BOOL CExportOutlookHint::OnEraseBkgnd(CDC* dc) {
  return EraseWithSkin(*this, this, dc, [&] { return CDialog::OnEraseBkgnd(dc); });
}

// ------------------------------------------------------------ import question

BEGIN_MESSAGE_MAP(CBatchImportOutlook, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(kIdReplace, &CBatchImportOutlook::OnReplace)
ON_BN_CLICKED(kIdAdd, &CBatchImportOutlook::OnAdd)
ON_BN_CLICKED(kIdIgnore, &CBatchImportOutlook::OnIgnore)
ON_BN_CLICKED(IDOK, &CBatchImportOutlook::OnOkButton)
END_MESSAGE_MAP()

CBatchImportOutlook::CBatchImportOutlook() : CDialog(IDD, nullptr) { RegisterTemplates(); }

void CBatchImportOutlook::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdImportTitle, m_lbTitle);
  DDX_Control(pDX, kIdImportFrame, m_lbFrame);
  DDX_Control(pDX, kIdReplace, m_rbReplace);
  DDX_Control(pDX, kIdAdd, m_rbAdd);
  DDX_Control(pDX, kIdIgnore, m_rbIgnore);
  DDX_Control(pDX, IDOK, m_btOk);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
}

// The title comes from m_titleKey, which therefore has to be set before the dialog is opened.
BOOL CBatchImportOutlook::OnInitDialog() {
  if (CDialog::OnInitDialog()) {
    ApplySkin();
    m_lbTitle.SetText(GetString(m_titleKey));
    m_lbFrame.SetText(GetString(u"STR_PB_STRING_NAME_BATCH_SEL"));
    m_rbReplace.SetWindowText(GetString(u"STR_PB_STRING_NAME_BATCH_REPLACE"));
    m_rbAdd.SetWindowText(GetString(u"STR_PB_STRING_NAME_BATCH_ADD"));
    m_rbIgnore.SetWindowText(GetString(u"STR_PB_STRING_NAME_BATCH_IGNORE"));
    m_btOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
    m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  }
  // SetCheck sends no click message, so OnAdd does not run and m_nChoice has to be set beside it.
  // Without the second line, pressing OK at once could return a choice other than the one shown.
  m_rbAdd.SetCheck(BST_CHECKED);
  m_nChoice = 1;
  return TRUE;
}

void CBatchImportOutlook::ApplySkin() {
  LoadDialogImage(this, kImportSection, u"UI_PB_OUTLOOK_IMPORT");
  LoadCtrlProperty(&m_lbTitle, u"CColorStatic", kImportSection, u"UI_PB_OUTLOOK_IMPORT_TITLE");
  LoadCtrlProperty(&m_lbFrame, u"CColorStatic", kImportSection, u"UI_PB_OUTLOOK_IMPORT_ITEMS");
  LoadCtrlProperty(&m_rbReplace, u"CTransparentBT", kImportSection, u"UI_PB_OUTLOOK_IMPORT_ITEMS_ITEMS1");
  LoadCtrlProperty(&m_rbAdd, u"CTransparentBT", kImportSection, u"UI_PB_OUTLOOK_IMPORT_ITEMS_ITEMS2");
  LoadCtrlProperty(&m_rbIgnore, u"CTransparentBT", kImportSection, u"UI_PB_OUTLOOK_IMPORT_ITEMS_ITEMS3");
  LoadCtrlProperty(&m_btOk, u"CButtonST", kImportSection, u"UI_PB_OUTLOOK_IMPORT_OKCLICK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kImportSection, u"UI_PB_OUTLOOK_IMPORT_CANCLECLICK");
}

// The numbers are the dialog's answer: 0 replaces, 1 adds, 2 ignores. They follow each click and
// are not undone by cancelling, so m_nChoice means something only once m_bConfirmed is set.
void CBatchImportOutlook::OnReplace() { m_nChoice = 0; }
void CBatchImportOutlook::OnAdd() { m_nChoice = 1; }
void CBatchImportOutlook::OnIgnore() { m_nChoice = 2; }

// Sets the flag before the base class ends the dialog with IDOK. Cancel has no handler here and
// goes to the base class, which leaves m_bConfirmed alone.
void CBatchImportOutlook::OnOkButton() {
  m_bConfirmed = 1;
  CDialog::OnOK();
}

BOOL CBatchImportOutlook::OnEraseBkgnd(CDC* dc) {
  return EraseWithSkin(*this, this, dc, [&] { return CDialog::OnEraseBkgnd(dc); });
}

// Same arrangement as in the mapping dialog, as this window has no caption either. The hint has no
// such handler: there a click closes the box.
LRESULT CBatchImportOutlook::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}
