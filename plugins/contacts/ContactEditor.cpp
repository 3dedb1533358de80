/*
 * Runs the contact editor's window: its template, skin and texts, and the choice among PC, phone,
 * SIM and second SIM. Showing the window starts a fresh form: OnShowWindow clears it, asks the
 * host about the link and the shown store, sets the radios, picks the location and, for an edit,
 * loads the contact. ChooseLocation sets m_nCurrentLocation, from which OnSim tells whether the
 * last name shows and which label the name gets. The editor runs modally, or modeless through
 * OpenForNumber and then deletes itself; m_bModeless decides how it closes.
 */
#include "plugins/contacts/ContactEditor.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/window/dialog_template.h"
#include "plugins/contacts/ContactsIds.h"
#include "ui/toolkit/Captionless.h"

using namespace contacts;
using namespace contacts::editor;

namespace {

// An index here is also the index into m_radios and m_locationFlags, so the order must stay PC,
// phone, SIM, second SIM, as in the kRadio constants.
const int kRadioIds[kRadioCount] = {kIdRadioPc, kIdRadioPhone, kIdRadioSim, kIdRadioSim2};
constexpr int kNameChars = 60;
constexpr const char16_t* kSection = u"UI_PB_NEW_SECTION";

// The editor's window: dragged by its body, the skin places every control
// again; the places here serve a skin that leaves one out.
void RegisterEditorTemplate() {
  static std::once_flag once;
  // Several editors can be open in one process; the template is registered by the first of them
  // only.
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    velmar::DialogTemplate t;
    t.id = kTemplateEditor;
    t.title = u"New Contact";
    t.rect = {0, 0, 400, 600};
    t.style = WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN | DS_CENTER;
    // WS_GROUP is added to the first radio alone, so Windows takes the four as one group and a
    // click on one unchecks the others.
    const DWORD radio = child | WS_TABSTOP | BS_AUTORADIOBUTTON;
    t.items = {
        {u"Static", u"", kIdEditorTitle, {12, 6, 360, 24}, child},
        {u"Button", u"", kIdRadioPc, {20, 44, 110, 64}, radio | WS_GROUP},
        {u"Button", u"", kIdRadioPhone, {112, 44, 202, 64}, radio},
        {u"Button", u"", kIdRadioSim, {204, 44, 294, 64}, radio},
        {u"Button", u"", kIdRadioSim2, {296, 44, 386, 64}, radio},
        {u"Static", u"", kIdLbName, {20, 78, 110, 98}, child},
        {u"Edit", u"", kIdEdName, {112, 74, 380, 98}, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {u"Static", u"", kIdLbLastName, {20, 108, 110, 128}, child},
        {u"Edit", u"", kIdEdLastName, {112, 104, 380, 128}, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {u"Static", u"", kIdPanelArea, {15, 140, 385, 542}, child},
        {u"Button", u"", kIdSave, {112, 558, 192, 582}, child | WS_TABSTOP | BS_PUSHBUTTON},
        {u"Button", u"", IDCANCEL, {208, 558, 288, 582}, child | WS_TABSTOP | BS_PUSHBUTTON},
        {u"Button", u"Close", kIdEditorClose, {372, 5, 392, 25}, child | BS_PUSHBUTTON},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CUIPBMyNew, CDialog)
ON_WM_SHOWWINDOW()
ON_WM_NCHITTEST()
ON_WM_ERASEBKGND()
ON_BN_CLICKED(kIdRadioPc, &CUIPBMyNew::OnRadioPc)
ON_BN_CLICKED(kIdRadioPhone, &CUIPBMyNew::OnRadioPhone)
ON_BN_CLICKED(kIdRadioSim, &CUIPBMyNew::OnRadioSim)
ON_BN_CLICKED(kIdRadioSim2, &CUIPBMyNew::OnRadioSim2)
ON_BN_CLICKED(IDCANCEL, &CUIPBMyNew::OnCancelButton)
ON_BN_CLICKED(kIdSave, &CUIPBMyNew::OnSave)
ON_BN_CLICKED(kIdEditorClose, &CUIPBMyNew::OnCloseButton)
ON_EN_CHANGE(kIdEdName, &CUIPBMyNew::OnNameChange)
ON_EN_CHANGE(kIdEdLastName, &CUIPBMyNew::OnLastNameChange)
ON_MESSAGE(kMsgEditorPanelsResized, &CUIPBMyNew::OnPanelsResized)
ON_MESSAGE(kMsgEditorLanguage, &CUIPBMyNew::OnLanguageChanged)
END_MESSAGE_MAP()

CUIPBMyNew::CUIPBMyNew(EditorHost* host)
    : CDialog(kTemplateEditor, host ? host->EditorParent() : nullptr), m_panels(nullptr), m_pHost(host) {
  // Must come before Create or DoModal builds the window; the base constructor has by now only
  // been given the template's id.
  RegisterEditorTemplate();
  if (m_pHost) m_pHost->EditorOpened(this);
}

CUIPBMyNew::~CUIPBMyNew() {
  // The host hears of the end as it heard of the opening. One that went first has called
  // DetachHost, so m_pHost is null and is not called.
  if (m_pHost) m_pHost->EditorClosed(this);
  // A modeless editor is deleted from PostNcDestroy, after its window has gone, or when Create
  // failed; only the other kind may still have a window to destroy here.
  if (GetSafeHwnd() && !m_bModeless) DestroyWindow();
}

// Call it before the window is shown: OnShowWindow reads both values to choose between an empty
// form and the loaded contact.
void CUIPBMyNew::SetContext(ContactRef contact, bool edit) {
  m_pContact = std::move(contact);
  m_bEdit = edit;
}

CUIPBMyNew* CUIPBMyNew::OpenForNumber(EditorHost* host, const CString& number) {
  auto* editor = new CUIPBMyNew(host);
  editor->m_bModeless = true;
  if (!editor->Create(kTemplateEditor, nullptr)) {
    delete editor;
    return nullptr;
  }
  // Showing comes before the prefill, because OnShowWindow runs ClearAll and would wipe a number
  // row added earlier.
  editor->ShowWindow(SW_SHOWNORMAL);
  editor->PrefillNumber(number);
  editor->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return editor;
}

void CUIPBMyNew::PostNcDestroy() {
  // An editor opened for a call-log number belongs to nobody else: it goes
  // with its window.
  if (m_bModeless) delete this;
}

void CUIPBMyNew::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  for (int r = 0; r < kRadioCount; ++r) DDX_Control(pDX, kRadioIds[r], m_radios[r]);
  DDX_Control(pDX, kIdEditorTitle, m_lbTitle);
  DDX_Control(pDX, kIdLbName, m_lbName);
  DDX_Control(pDX, kIdEdName, m_edName);
  DDX_Control(pDX, kIdLbLastName, m_lbLastName);
  DDX_Control(pDX, kIdEdLastName, m_edLastName);
  DDX_Control(pDX, kIdPanelArea, m_panelArea);
  DDX_Control(pDX, kIdSave, m_btSave);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
  DDX_Control(pDX, kIdEditorClose, m_btClose);
}

BOOL CUIPBMyNew::OnInitDialog() {
  // The base class runs DoDataExchange, which ties the control members to their windows; none of
  // them can be used before this line.
  CDialog::OnInitDialog();
  SetWindowText(u"New Contact");
  m_strSavedLast.Empty();
  m_strSavedFirst.Empty();
  if (m_pHost) {
    // The window keeps what the SIM descriptions of its last load said of
    // each card.
    m_bSimCapable = m_pHost->EditorSimTakesEmail(MEC_LOCATION_SIM);
    m_bSim2Capable = m_pHost->EditorSimTakesEmail(MEC_LOCATION_SIM2);
  }
  m_radios[kRadioPc].SetCheck(BST_CHECKED);
  for (int r = 1; r < kRadioCount; ++r) m_radios[r].SetCheck(BST_UNCHECKED);
  // Keeps the rule that exactly one flag is 1: for the PC the flags become 1, 0, 0, 0.
  for (int r = 0; r < kRadioCount; ++r) m_locationFlags[r] = r == kRadioPc ? 1 : 0;
  m_nCurrentLocation = MEC_LOCATION_PC;
  // Each panel learns its editor before the container's windows are created below.
  for (int k = 0; k < kPanelCount; ++k) m_panels.Panel(k).SetEditor(this);
  m_panelArea.GetClientRect(&m_rcPanels);
  m_rcPanels = RECT{5, 0, 375, 402};
  m_panels.Create(kTemplatePanels, &m_panelArea);
  m_panels.MoveWindow(0, 0, 370, 402, TRUE);
  m_panels.ShowWindow(SW_SHOW);
  LoadSkinFolder();
  ApplySkin();
  ApplyTexts();
  m_edName.LimitText(kNameChars);
  m_edLastName.LimitText(kNameChars);
  return TRUE;
}

void CUIPBMyNew::LoadSkinFolder() {
  SetIniFileName(u"\\App.Config.ini");
  // The skin file is read through the skin loader, which knows the folder.
}

void CUIPBMyNew::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_PB_NEW_BG");
  LoadCtrlProperty(&m_lbTitle, u"CColorStatic", kSection, u"UI_PB_NEW_ST_TITLE");
  LoadCtrlProperty(&m_btSave, u"CButtonST", kSection, u"UI_PB_NEW_SAVE");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_PB_NEW_CANCEL");
  LoadCtrlProperty(&m_radios[kRadioPc], u"CTransparentBT", kSection, u"UI_PB_NEW_RADIO_PC");
  LoadCtrlProperty(&m_radios[kRadioPhone], u"CTransparentBT", kSection, u"UI_PB_NEW_RADIO_PHONE");
  LoadCtrlProperty(&m_radios[kRadioSim], u"CTransparentBT", kSection, u"UI_PB_NEW_RADIO_USIM");
  if (TwoSims()) LoadCtrlProperty(&m_radios[kRadioSim2], u"CTransparentBT", kSection, u"UI_PB_NEW_RADIO_USIM2");
  LoadCtrlProperty(&m_lbName, u"CStatic", kSection, u"UI_PB_NEW_LB_NAME");
  LoadCtrlProperty(&m_edName, u"CEdit", kSection, u"UI_PB_NEW_ED_NAME");
  if (!OnSim()) {
    LoadCtrlProperty(&m_lbLastName, u"CStatic", kSection, u"UI_PB_NEW_LB_LASTNAME");
    LoadCtrlProperty(&m_edLastName, u"CEdit", kSection, u"UI_PB_NEW_ED_LASTNAME");
  }
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_PB_NEW_BT_CLOSE");
  LoadCtrlProperty(&m_panelArea, u"CStatic", kSection, u"UI_PB_NEW_STATIC_PANEL");
  ApplyTexts();
  Invalidate();
}

void CUIPBMyNew::ApplyTexts() {
  const bool two = TwoSims();
  // The window text stays "New Contact", by which the contacts window finds
  // an open editor; the title bar says what the editor does.
  m_lbTitle.SetText(GetString(m_bEdit && m_pContact ? u"PB_LAB_EDIT_CONTACT_TITLE" : u"PB_LAB_NEW_CONTACT_TITLE"));
  m_panels.m_phone.m_caption.SetText(GetString(u"PB_LAB_NEW_PHONE_STR"));
  m_panels.m_moreInfo.m_caption.SetText(GetString(u"PB_LAB_NEW_MOREINFO_STR"));
  m_panels.m_email.m_caption.SetText(GetString(u"PB_LAB_NEW_EMAIL_STR "));
  m_panels.m_im.m_caption.SetText(GetString(u"PB_LAB_NEW_IM_STR"));
  m_panels.m_address.m_caption.SetText(GetString(u"PB_LAB_NEW_POSTADDR_STR"));
  m_panels.m_moreInfo.m_chkBirthday.SetWindowText(GetString(u"PB_LAB_NEW_BDAY_LONG_STR"));
  m_radios[kRadioPc].SetWindowText(GetString(u"UI_PUBLIC_COMPUTER_STR"));
  m_radios[kRadioPhone].SetWindowText(GetString(u"UI_PUBLIC_ME_STR"));
  // The first card is called SIM 1 only when there is a second one to tell it from.
  m_radios[kRadioSim].SetWindowText(GetString(two ? u"UI_PUBLIC_SIM1_STR" : u"UI_PUBLIC_SIM_STR"));
  m_radios[kRadioSim2].SetWindowText(GetString(u"UI_PUBLIC_SIM2_STR"));
  m_lbName.SetText(GetString(OnSim() ? u"PB_LAB_NEW_NAME_STR " : u"PB_LAB_NEW_FIRSTNAME_STR "));
  m_lbLastName.SetText(GetString(u"PB_LAB_NEW_LASTNAME_STR"));
  m_btSave.SetWindowText(GetString(u"UI_PUBLIC_SAVE"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
}

// Sets up the form on each showing. The order matters: the location is chosen first, since
// LoadContact and the name fields ask OnSim, which reads it.
void CUIPBMyNew::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  if (!show) return;
  ClearAll();
  m_panels.OnShowWindow(TRUE, 0);
  const bool linkUp = m_pHost && m_pHost->EditorLinkUp();
  const int windowLocation = m_pHost ? m_pHost->EditorShownLocation() : MEC_LOCATION_PC;
  const int contactLocation = m_pContact ? m_pContact->location : MEC_LOCATION_PC;
  const bool edit = m_bEdit && m_pContact;
  const RadioChoice choice = ChooseRadios(edit, contactLocation, linkUp, TwoSims(), windowLocation, SecondSimCard());
  for (int r = 0; r < kRadioCount; ++r) {
    m_radios[r].ShowWindow(choice.radios[r].shown ? SW_SHOW : SW_HIDE);
    m_radios[r].EnableButton(choice.radios[r].enabled);
  }
  if (edit) {
    // A contact of mode 5 can be looked at but not saved; Save stops on the same value.
    m_btSave.EnableWindow(m_pContact->mode != 5);
    const int own = RadioOfLocation(choice.location);
    for (int r = 0; r < kRadioCount; ++r) {
      // The checks are set here for an edit because ChooseLocation returns before its own radio
      // loop when m_bEdit is set.
      m_radios[r].SetCheck(r == own ? BST_CHECKED : BST_UNCHECKED);
      m_locationFlags[r] = r == own ? 1 : 0;
    }
  }
  ChooseLocation(RadioOfLocation(choice.location));
  if (edit) LoadContact();
  const int nameShown = OnSim() ? SW_HIDE : SW_SHOW;
  m_lbLastName.ShowWindow(nameShown);
  m_edLastName.ShowWindow(nameShown);
  CString name;
  m_edName.GetWindowText(name);
  // A name of a single space counts as no name, so the edit is shown empty.
  if (name == u" ") m_edName.SetWindowText(u"");
  // Needed again for an edit, where ChooseLocation returns before ApplySkin: the title and the
  // name label depend on the contact and its location.
  ApplyTexts();
}

// Makes one radio's store the target of the save and fits the form to it. An index outside the
// four changes nothing.
void CUIPBMyNew::ChooseLocation(int radio) {
  if (radio < 0 || radio >= kRadioCount) return;
  m_nCurrentLocation = LocationOfRadio(radio);
  for (int r = 0; r < kRadioCount; ++r) m_locationFlags[r] = r == radio ? 1 : 0;
  // The panels are told after m_nCurrentLocation has changed, so that what they ask of the editor
  // is the new location.
  for (int k = 0; k < kPanelCount; ++k) m_panels.Panel(k).OnShowWindow(TRUE, 0);
  // An edited contact stays in its own store, so its radios and names are left alone from here on.
  if (m_bEdit) return;
  for (int r = 0; r < kRadioCount; ++r) m_radios[r].SetCheck(r == radio ? BST_CHECKED : BST_UNCHECKED);
  m_edLastName.GetWindowText(m_strSavedLast);
  m_edName.GetWindowText(m_strSavedFirst);
  // Both edits are read before either is written. What was typed is passed through SwitchNames for
  // the new kind of store, so changing the radio does not simply drop it.
  const Names names = SwitchNames({m_strSavedFirst.str(), m_strSavedLast.str()}, OnSim());
  const int shown = OnSim() ? SW_HIDE : SW_SHOW;
  m_lbLastName.ShowWindow(shown);
  m_edLastName.ShowWindow(shown);
  m_edName.SetWindowText(CString(names.first));
  m_edLastName.SetWindowText(CString(names.last));
  // Also renews the texts through ApplyTexts, so the name label changes between the SIM's and the
  // first-name wording.
  ApplySkin();
}

void CUIPBMyNew::ClearAll() {
  m_panels.m_moreInfo.ForgetBirthday();
  for (int k = 0; k < kPanelCount; ++k) m_panels.Panel(k).ClearRows();
  m_edName.SetWindowText(u"");
  m_edLastName.SetWindowText(u"");
}

void CUIPBMyNew::PrefillNumber(const CString& number) {
  m_strPrefilledNumber = number;
  m_panels.m_phone.PrefillMobile(number);
}

// Keeps ";" out of the name edits, because the stored name uses it to part family from given name,
// as in "family;given;;;". An empty result from WithoutSemicolons means there is nothing to
// change; that also ends the second call which the new text sets off.
void CUIPBMyNew::FilterSemicolons(CEdit& edit) {
  CString text;
  edit.GetWindowText(text);
  const auto clean = WithoutSemicolons(text.str());
  if (!clean) return;
  // Setting the text sends EN_CHANGE again; the text has no ";" then.
  edit.SetWindowText(CString(*clean));
  // Setting the text moves the caret to the start, so it is put behind the last character: at 4
  // for a text of four.
  const int end = static_cast<int>(clean->size());
  edit.SetSel(end, end);
}

void CUIPBMyNew::OnNameChange() { FilterSemicolons(m_edName); }
void CUIPBMyNew::OnLastNameChange() { FilterSemicolons(m_edLastName); }

LRESULT CUIPBMyNew::OnPanelsResized(WPARAM, LPARAM) {
  // The container always returns to the fixed area: 375 - 5 = 370 wide and 402 - 0 = 402 high, the
  // size OnInitDialog gave it.
  m_panels.MoveWindow(0, 0, m_rcPanels.right - m_rcPanels.left, m_rcPanels.bottom - m_rcPanels.top, TRUE);
  m_panels.Invalidate();
  m_panels.ShowWindow(SW_SHOW);
  return 0;
}

LRESULT CUIPBMyNew::OnLanguageChanged(WPARAM, LPARAM) {
  ApplyTexts();
  return 1;
}

void CUIPBMyNew::OnCancel() {
  // EndDialog only serves a modal loop. A modeless editor destroys its window, and PostNcDestroy
  // then deletes the object, so no member may be touched after this call.
  if (m_bModeless) {
    DestroyWindow();
    return;
  }
  EndDialog(IDCANCEL);
}

void CUIPBMyNew::OnCancelButton() {
  m_bEdit = false;
  // The edits must be cleared while the window exists; OnCancel comes last because it may delete
  // this editor.
  ClearAll();
  OnCancel();
}

void CUIPBMyNew::OnCloseButton() { OnCancel(); }

LRESULT CUIPBMyNew::OnNcHitTest(CPoint point) {
  // The default answer is worked out first and handed to CaptionHitTest, which has the last word
  // on what the point counts as.
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

BOOL CUIPBMyNew::OnEraseBkgnd(CDC* dc) {
  // Without a skin background to draw, the dialog's usual erase fills the window.
  if (DrawBackground(this, dc)) return TRUE;
  return CDialog::OnEraseBkgnd(dc);
}
