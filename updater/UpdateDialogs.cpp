// The confirmation and the choice of an offered update.
#include <utility>

#include "platform/controls/commctrl.h"
#include "platform/controls/paint.h"
#include "platform/core/utf.h"
#include "platform/window/pump.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/HostMessages.h"
#include "updater/ChoiceDlg.h"
#include "updater/UpdateConfirmDlg.h"
#include "updater/UpdateOffer.h"
#include "updater/UpdateProcessDlg.h"
#include "updater/XmlWorker.h"
#include "updater/UpdateServices.h"

using namespace updater;

namespace {

constexpr LPCWSTR kSection = u"UPDATER_SECTION";
constexpr UINT kLanguageChanged = hostmsg::kMsgLanguageChanged;

// The icon and the tool-window style the update windows share.
HICON ApplyWindowLook(CDialog& dialog) {
  // Stays null when no icon file is set or the file does not load, which is why the code that
  // frees an icon tests the handle first.
  HICON icon = nullptr;
  const CString file = GetIniString(u"UPDATER_SECTION", u"CM_UPDATER_DIALOGICON", u"");
  if (!file.IsEmpty() && (icon = LoadIconFromFile(velmar::Utf16ToUtf8(toolkit::JoinProgramFolder(file).str())))) {
    // One handle serves as both the large and the small icon. A window does not own an icon set
    // this way, so the caller keeps the returned handle and has to destroy it.
    dialog.SetIcon(icon, TRUE);
    dialog.SetIcon(icon, FALSE);
  }
  // A tool window gets no taskbar button, so this setting decides whether the update windows
  // appear there.
  if (GetIniInt(u"FEATURE_SWITCH", u"TASKBAR_HAVE_LOG0_TITLEBAR_NONE", 0) != 0)
    dialog.ModifyStyleEx(0, WS_EX_TOOLWINDOW);
  return icon;
}

// The end of an offer's window destroyed while the updater goes on: its
// icon goes with it, and the main window makes it again.
void LetGoOfWindow(HICON& icon, const UpdaterContext& context) {
  if (icon) DestroyIcon(icon);
  // The reference is the dialog's own m_hIcon. Clearing it keeps the destructor from destroying
  // the same icon twice.
  icon = nullptr;
  // Posted rather than sent, because this runs inside the dialog's WM_DESTROY handler: the main
  // window acts on it from its message queue, not in the middle of the destruction.
  if (context.mainWindow) ::PostMessageW(context.mainWindow, WM_UPDATER_WINDOW_GONE, 0, 0);
}

}  // namespace

void updater::BringUp(CWnd& window) {
  // Topmost while it comes up, then a normal window in front. The window is
  // shown when ShowWindow returns (its WM_SHOWWINDOW has run on this
  // thread): there is nothing to poll for.
  window.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  window.ShowWindow(SW_SHOW);
  window.SetForegroundWindow();
  // Clears the topmost state set above. Without this call the window would stay over the windows
  // of every other program.
  window.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void updater::BringUpOver(CWnd& window, CWnd* over) {
  // Centred while it may still be hidden, so the user does not see it jump into place.
  window.CenterWindow(over);
  BringUp(window);
}

// ---------------------------------------------------------------------------
// The confirmation

BEGIN_MESSAGE_MAP(CUpdateConfirmDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_NCHITTEST()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_CONFIRM_NEXT, &CUpdateConfirmDlg::OnNext)
ON_MESSAGE(kLanguageChanged, &CUpdateConfirmDlg::OnLanguageChanged)
END_MESSAGE_MAP()

CUpdateConfirmDlg::CUpdateConfirmDlg(UpdaterContext& context) : CDialog(IDD, nullptr), m_context(context) {
  SetIniFileName(u"\\App.Config.ini");
}

CUpdateConfirmDlg::~CUpdateConfirmDlg() {
  // OnDestroy nulls the handle after freeing it, so this frees only an icon that OnDestroy never
  // got to.
  if (m_hIcon) DestroyIcon(m_hIcon);
}

void CUpdateConfirmDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CONFIRM_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_CONFIRM_LOGO, m_stLogo);
  DDX_Control(pDX, IDC_CONFIRM_WORD, m_stWord);
  DDX_Control(pDX, IDC_CONFIRM_DESCRIPTION, m_edDescription);
  DDX_Control(pDX, IDC_CONFIRM_NEXT, m_btNext);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
}

BOOL CUpdateConfirmDlg::OnInitDialog() {
  // The base call has to come first: it runs DoDataExchange, which attaches the members to their
  // controls, and the property loading below works on those members.
  CDialog::OnInitDialog();
  m_hIcon = ApplyWindowLook(*this);
  SetPropertyFileName(u"\\App.Config.ini");
  LoadDialogImage(this, kSection, u"UI_UPDATE_CONFIRM_DLG");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_UPDATE_CONFIRM_DLGTITLE");
  LoadCtrlProperty(&m_stLogo, u"CTransparentImage", kSection, u"UI_UPDATE_CONFIRM_LOGO");
  LoadCtrlProperty(&m_stWord, u"CColorStatic", kSection, u"UI_UPDATE_CONFIRM_WORD");
  LoadCtrlProperty(&m_edDescription, u"CEdit", kSection, u"UI_UPDATE_CONFIRM_DESCRIPTION_EDT");
  LoadCtrlProperty(&m_btNext, u"CButtonST", kSection, u"UI_UPDATE_CONFIRM_NEXT_BTN");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_UPDATE_CONFIRM_CANCEL_BTN");
  ApplyTexts();
  return TRUE;
}

// Kept apart from OnInitDialog so that a language change can run it again on the living window.
void CUpdateConfirmDlg::ApplyTexts() {
  SetWindowText(GetString(u"UPDATER_CAPTION_STR"));
  m_stTitle.SetText(GetString(u"UPDATER_CAPTION_STR"));
  m_stWord.SetText(GetString(u"UPDATER_CONFIRM_UPDATE_STR"));
  m_btNext.SetWindowText(GetString(u"UPDATER_STR_OK"));
  m_btCancel.SetWindowText(GetString(u"UPDATER_STR_CANCEL"));
}

LRESULT CUpdateConfirmDlg::OnLanguageChanged(WPARAM, LPARAM) {
  ApplyTexts();
  // The description mixes translated labels with the answer's data, so it is built again from the
  // answer. Before a first offer has been shown there is nothing to translate.
  if (m_offerShown) ShowPackageDescription();
  Invalidate();
  return 0;
}

// Puts the agent's offer into the window and copies its versions and device into the shared
// context, where the later update steps find them. The offer is read into a local first, so a
// missing or unreadable answer returns false and leaves both the context and the text shown as
// they were.
bool CUpdateConfirmDlg::ShowPackageDescription() {
  UpdaterContext& context = m_context;
  if (!context.answer) return false;
  OfferDescription offer;
  if (!ReadOfferDescription(*context.answer, &offer)) return false;
  context.packageVersion = offer.version;
  context.packageDevice = offer.device;
  context.newFirmware = offer.newFirmware;
  context.newSoftware = offer.newSoftware;
  // The lambda lends OfferText this dialog's language lookup, so the composing of the text needs
  // no window.
  const std::u16string text = OfferText(offer, context.appConfig.firmwareOnly,
                                        [this](const char16_t* key) { return GetString(key).str(); });
  m_edDescription.SetWindowText(CString(text));
  m_offerShown = true;
  return true;
}

CString CUpdateConfirmDlg::DescriptionText() const {
  CString text;
  m_edDescription.GetWindowText(text);
  return text;
}

void CUpdateConfirmDlg::OnNext() {
  if (!m_pChoice) return;
  // With the choice hidden by configuration, its OnUpdate is called as if its button had been
  // clicked. It then takes the rows ticked in the unseen list, and FillPackageList ticks each row
  // it adds.
  if (m_context.appConfig.itemChoiceHide != 0) {
    ShowWindow(SW_HIDE);
    m_pChoice->OnUpdate();
    return;
  }
  ShowWindow(SW_HIDE);
  BringUpOver(*m_pChoice, this);
}

// The base handler is not called, so the dialog is only hidden and can be brought up again. The
// agent hears of the refusal first; the main window is then told by a sent message, which returns
// once it has been handled.
void CUpdateConfirmDlg::OnCancel() {
  ShowWindow(SW_HIDE);
  UpdaterContext& context = m_context;
  UpdateAgent(context).DeclineUpdate();
  if (context.mainWindow) ::SendMessageW(context.mainWindow, WM_UPDATER_RESULT, 4, 0);
}

void CUpdateConfirmDlg::OnDestroy() {
  // A hidden window must not decline here: Next hides it while the update goes on, and Cancel
  // hides it having declined already.
  if (IsWindowVisible()) OnCancel();
  // A window created again starts without an offer, so a language change does not fill in a
  // description before ShowPackageDescription has run.
  m_offerShown = false;
  CDialog::OnDestroy();
  LetGoOfWindow(m_hIcon, m_context);
}

BOOL CUpdateConfirmDlg::PreTranslateMessage(MSG* pMsg) {
  // Alt+F4 arrives as this key message. Returning TRUE marks it as handled, so it never turns into
  // a close command.
  if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F4) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

BOOL CUpdateConfirmDlg::OnEraseBkgnd(CDC* dc) {
  // A nonzero result means the background has been painted; otherwise the default erasing fills
  // it.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

HBRUSH CUpdateConfirmDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  HBRUSH brush = CDialog::OnCtlColor(dc, control, kind);
  // The handler receives the control kind as an offset from WM_CTLCOLORMSGBOX, so edits come as 1
  // and statics as 6; hence the subtractions. Transparent text lets the background show behind the
  // letters.
  if (kind == WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX || kind == WM_CTLCOLOREDIT - WM_CTLCOLORMSGBOX)
    dc->SetBkMode(TRANSPARENT);
  return brush;
}

LRESULT CUpdateConfirmDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

// ---------------------------------------------------------------------------
// The choice

BEGIN_MESSAGE_MAP(CChoiceDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_CHOICE_UPDATE, &CChoiceDlg::OnUpdate)
ON_BN_CLICKED(IDC_CHOICE_BACK, &CChoiceDlg::OnBack)
ON_NOTIFY(NM_CLICK, IDC_CHOICE_LIST, &CChoiceDlg::OnListClick)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_CHOICE_LIST, &CChoiceDlg::OnListChanged)
ON_MESSAGE(kLanguageChanged, &CChoiceDlg::OnLanguageChanged)
END_MESSAGE_MAP()

CChoiceDlg::CChoiceDlg(UpdaterContext& context, LocalizedBox box)
    : CDialog(IDD, nullptr), m_context(context), m_box(std::move(box)) {
  SetIniFileName(u"\\App.Config.ini");
}

CChoiceDlg::~CChoiceDlg() {
  if (m_hIcon) DestroyIcon(m_hIcon);
}

void CChoiceDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CHOICE_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_CHOICE_LIST, m_lstPackages);
  DDX_Control(pDX, IDC_CHOICE_DESCRIPTION, m_edDescription);
  DDX_Control(pDX, IDC_CHOICE_BACK, m_btBack);
  DDX_Control(pDX, IDC_CHOICE_UPDATE, m_btUpdate);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
}

BOOL CChoiceDlg::OnInitDialog() {
  // As in the confirmation, this attaches the control members, so it precedes everything that
  // touches them.
  CDialog::OnInitDialog();
  m_hIcon = ApplyWindowLook(*this);
  SetPropertyFileName(u"\\App.Config.ini");
  LoadDialogImage(this, kSection, u"UI_UPDATE_CHOICE_DLG");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_UPDATE_CHOICE_DLGTITLE");
  LoadCtrlProperty(&m_lstPackages, u"CListCtrl", kSection, u"UI_UPDATE_CHOICE_PACKAGE_LIST");
  LoadCtrlProperty(&m_edDescription, u"CEdit", kSection, u"UI_UPDATE_CHOICE_DESCRIPTION_EDT");
  LoadCtrlProperty(&m_btBack, u"CButtonST", kSection, u"UI_UPDATE_CHOICE_BACK_BTN");
  LoadCtrlProperty(&m_btUpdate, u"CButtonST", kSection, u"UI_UPDATE_CHOICE_UPDATE_BTN");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_UPDATE_CHOICE_CANCEL_BTN");
  ApplyTexts();
  // The check boxes are what BuildSelection and OnListChanged read, so this style is part of how
  // the choice works and not just its look.
  DWORD style = LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES;
  // The setting is a negative: 0, also the value that keeps the usual look, turns the grid lines
  // on.
  if (m_context.appConfig.listNoGridlines == 0) style |= LVS_EX_GRIDLINES;
  m_lstPackages.SetExtendedStyle(style);
  SetupColumns();
  return TRUE;
}

void CChoiceDlg::ApplyTexts() {
  SetWindowText(GetString(u"UPDATER_CAPTION_STR"));
  m_stTitle.SetText(GetString(u"UPDATER_CAPTION_STR"));
  m_btBack.SetWindowText(GetString(u"UPDATER_STR_BACK"));
  m_btUpdate.SetWindowText(GetString(u"UPDATER_STR_UPDATE"));
  m_btCancel.SetWindowText(GetString(u"UPDATER_STR_CANCEL"));
}

void CChoiceDlg::SetupColumns() {
  // Titles and alignments come from the text lookup and widths from the skin section. The three
  // lists are matched by position, so they have to be kept in step.
  SetupColumns(GetString(u"UI_UPDATE_CHOICE_PACKAGE_LIST_STR"),
               GetSkinString(kSection, u"UI_UPDATE_CHOICE_PACKAGE_LIST_COL_WIDTH", u""),
               GetString(u"UI_UPDATE_CHOICE_PACKAGE_LIST_ALIGN_STR"));
}

// Fills the cells of an item that already exists in the list. Item i and m_rows[i] must describe
// the same package; the callers keep i within both.
void CChoiceDlg::ShowRow(int i) {
  // A kind or priority without a key gives a null pointer here and so an empty cell, not the raw
  // word from the answer.
  auto textOf = [this](const char16_t* key) { return key ? GetString(key) : CString(); };
  const updater::PackageRow& row = m_rows[static_cast<size_t>(i)];
  m_lstPackages.SetItemText(i, 0, textOf(KindKey(row.kind)));
  m_lstPackages.SetItemText(i, 1, row.version.c_str());
  m_lstPackages.SetItemText(i, 2, row.size.c_str());
  m_lstPackages.SetItemText(i, 3, textOf(PriorityKey(row.priority)));
}

LRESULT CChoiceDlg::OnLanguageChanged(WPARAM, LPARAM) {
  ApplyTexts();
  // Columns made anew hold nothing of the rows: each row is shown again.
  while (m_lstPackages.DeleteColumn(0)) {
  }
  // Only the columns are remade. The items stay in the list, so the user's ticks survive a change
  // of language.
  SetupColumns();
  for (int i = 0; i < m_lstPackages.GetItemCount() && static_cast<size_t>(i) < m_rows.size(); ++i) ShowRow(i);
  Invalidate();
  return 0;
}

bool CChoiceDlg::SetupColumns(const CString& titles, const CString& widths, const CString& alignments) {
  int i = 0;
  for (const ListColumn& column : SplitColumns(titles.str(), widths.str(), alignments.str()))
    if (m_lstPackages.InsertColumn(i++, column.title.c_str(), column.format, column.width) < 0) return false;
  return true;
}

// Lists the answer's packages, each ticked at first. If an entry cannot be read, the rows before
// it are still listed and the result is false.
bool CChoiceDlg::FillPackageList() {
  CXmlWorker* answer = m_context.answer;
  if (!answer) return false;
  std::vector<PackageRow> rows;
  const bool read = ReadPackageRows(*answer, &rows);
  m_edDescription.SetWindowText(u"");
  m_lstPackages.DeleteAllItems();
  // Has to be set before the loop, because ShowRow takes its data from m_rows and not from the
  // local rows.
  m_rows = rows;
  for (const PackageRow& row : rows) {
    // Appending to the emptied list gives the indexes 0, 1, 2 and so on, which keeps list items
    // and m_rows aligned.
    const int i = m_lstPackages.InsertItem(m_lstPackages.GetItemCount(), u"");
    ShowRow(i);
    m_lstPackages.SetCheck(i, TRUE);
  }
  // Set outright, since an answer without packages adds no item whose change would lead
  // OnListChanged to disable the button.
  m_btUpdate.EnableWindow(!rows.empty());
  return read;
}

// Turns ticks into positions in the answer. The list has the order of the UpdateFile entries, so
// with three rows and the middle one unticked, rows becomes {0, 2} and the first and third entries
// are copied.
bool CChoiceDlg::BuildSelection() {
  UpdaterContext& context = m_context;
  if (!context.answer || !context.selection) return false;
  std::vector<int> rows;
  for (int i = 0; i < m_lstPackages.GetItemCount(); ++i)
    if (m_lstPackages.GetCheck(i)) rows.push_back(i);
  return CopyChosenPackages(*context.answer, rows, *context.selection);
}

bool CChoiceDlg::UpdateEnabled() const { return m_btUpdate.IsWindowEnabled(); }

void CChoiceDlg::OnUpdate() {
  velmar::PumpMessagesFor(500);
  const CString caption(u"   ");
  // The selection has to be written before the process window reads it below. A failure at either
  // step tells the user, hides this window and starts no work.
  if (!BuildSelection()) {
    m_box(this, GetString(u"UPDATER_SAVE_XML_FAILED_STR"), caption, MB_OK | MB_TOPMOST);
    ShowWindow(SW_HIDE);
    return;
  }
  if (!m_pProcess || !m_pProcess->ReadChosenPackages()) {
    m_box(this, GetString(u"UPDATER_LOAD_XML_FAILED_STR"), caption, MB_OK | MB_TOPMOST);
    ShowWindow(SW_HIDE);
    return;
  }
  m_pProcess->ShowDeviceAndVersions();
  // In UpdateProcess, kind 1 opens a new run and downloads the packages; the other kinds belong to
  // its later steps.
  m_pProcess->StartWorkerThread(1);
  m_pProcess->SetCurrentStep(GetString(u"UPDATER_STEP_DOWNLOAD_PACKAGE"));
  ShowWindow(SW_HIDE);
  BringUpOver(*m_pProcess, this);
}

void CChoiceDlg::OnBack() {
  if (!m_pConfirm) return;
  // Only hidden, so the rows and ticks are still there when the user comes forward again.
  ShowWindow(SW_HIDE);
  BringUpOver(*m_pConfirm, this);
}

void CChoiceDlg::OnCancel() {
  UpdaterContext& context = m_context;
  UpdateAgent(context).DeclineUpdate();
  ShowWindow(SW_HIDE);
  // The main window tells the update was turned down, as after the
  // confirmation's Cancel, so its hint shows no earlier text.
  if (context.mainWindow) ::SendMessageW(context.mainWindow, WM_UPDATER_RESULT, 4, 0);
}

void CChoiceDlg::OnDestroy() {
  // OnUpdate, OnBack and OnCancel each hide the window, so a refusal is not reported again for a
  // choice already made.
  if (IsWindowVisible()) OnCancel();
  CDialog::OnDestroy();
  LetGoOfWindow(m_hIcon, m_context);
}

void CChoiceDlg::OnListClick(NMHDR*, LRESULT* result) {
  // Gives -1 when no row is selected, for instance after a click on the empty part of the list;
  // the description then stays as it is.
  const int row = m_lstPackages.GetNextItem(-1, LVNI_SELECTED);
  if (row >= 0 && static_cast<size_t>(row) < m_rows.size())
    m_edDescription.SetWindowText(m_rows[static_cast<size_t>(row)].description.c_str());
  *result = 0;
}

void CChoiceDlg::OnListChanged(NMHDR*, LRESULT* result) {
  bool any = false;
  // This notification also comes for changes of selection and focus, so the ticks are counted
  // afresh instead of being worked out from the change. One ticked row is enough and ends the
  // loop.
  for (int i = 0; i < m_lstPackages.GetItemCount() && !any; ++i) any = m_lstPackages.GetCheck(i);
  m_btUpdate.EnableWindow(any);
  *result = 0;
}

BOOL CChoiceDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CChoiceDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}
