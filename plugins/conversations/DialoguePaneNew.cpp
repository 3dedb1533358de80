/*
 * Drives a modal dialog that sends one text to several receivers. Typed or picked numbers pass
 * through OnReceiversChange, where m_box turns them into a corrected text and a row of receiver
 * buttons; the compose box feeds the part count, and UpdateSendButtons weighs both boxes with the
 * link and SIM states. A contact picker shares the same window and takes the receivers' place
 * while it is open. StartSend copies the input into a job, locks the controls and returns; the
 * job's steps then mark receivers that were not reached, and its end unlocks the dialog and has
 * the owner rebuild its list.
 */
#include "plugins/conversations/DialoguePaneNew.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/conversations/ComposeWindow.h"
#include "plugins/conversations/ConversationsIds.h"
#include "plugins/conversations/ConversationsModel.h"
#include "plugins/conversations/ConversationsSend.h"
#include "plugins/conversations/DialoguePaneDlg.h"
#include "plugins/conversations/DialoguePaneSingle.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace conversations;

namespace {

constexpr const char16_t* kSection = u"UI_SMS_CHAT_SECTION";
constexpr const char16_t* kReceiverButtonKey = u"UI_SMS_CHAT_NEW_BT_CONTACT_SEL";
// A receiver button's size when the skin gives it none.
// The notice boxes' operation of the send's progress box.
constexpr int kSendProgress = 10;
constexpr int kReceiverButtonWidth = 85;
constexpr int kReceiverButtonHeight = 24;

// The send buttons are skinned apart: their keys depend on the SIM cards.
// The list and the frame take place and font only: the skin loader would
// take them for objects of the classes the other names stand for.
constexpr SkinEntry kSkinEntries[] = {
    {kIdNewTitle, u"CColorStatic", u"UI_SMS_CHAT_NEW_TITLE"},
    {kIdNewClose, u"CButtonST", u"UI_SMS_CHAT_NEW_BT_CLOSE"},
    {kIdNewMinimise, u"CButtonST", u"UI_SMS_CHAT_NEW_BT_MIN"},
    {kIdNewContacts, u"CButtonST", u"UI_SMS_CHAT_NEW_BT_CONTACT"},
    {kIdNewReceivers, u"CEdit", u"UI_SMS_CHAT_NEW_CONTACT"},
    {kIdNewCompose, u"CEdit", u"UI_SMS_CHAT_NEW_EDIT"},
    {kIdNewFrame, u"CtrlFont", u"UI_SMS_CHAT_NEW_GROUPBOX"},
    {kIdNewCount, u"CColorStatic", u"UI_SMS_SINGLE_CHAR_CONTENT_NUM"},
    {kIdNewLocation, u"CComboBox", u"UI_SMS_CHAT_NEW_COMBO_LOC"},
    {kIdNewGroup, u"CComboBox", u"UI_SMS_CHAT_NEW_COMBO_GROUP"},
    {kIdNewContactList, u"CtrlFont", u"UI_SMS_CHAT_SEARCH_PB_LIST"},
    {kIdNewSearch, u"CEdit", u"UI_SMS_CHAT_SEARCH_PB_EDIT"},
    {kIdNewPickerOk, u"CButtonST", u"UI_SMS_CHAT_NEW_BT_OK"},
    {kIdNewPickerCancel, u"CButtonST", u"UI_SMS_CHAT_NEW_BT_CANCLE"},
    {kIdNewReceiverCount, u"CColorStatic", u"UI_SMS_CHAT_NEW_PB_NUM"},
    {kIdNewSearchPicture, u"CButtonST", u"UI_SMS_CHAT_NEW_BT_SEARCH_PIC"},
    {kIdNewSentLabel, u"CColorStatic", u"UI_SMS_CHAT_NEW_SEND_SUCCESS"},
    {kIdNewFailedLabel, u"CColorStatic", u"UI_SMS_CHAT_NEW_SEND_FAIL"},
};

// The controls that HidePicker hides together. kIdNewGroup is among them although ShowPicker
// leaves it out, so a control added to the picker belongs here to appear and vanish with the rest.
constexpr int kPickerControls[] = {kIdNewGroup,    kIdNewLocation,     kIdNewContactList, kIdNewSearch,
                                   kIdNewPickerOk, kIdNewPickerCancel, kIdNewSearchPicture};

// Template 22002: a pop-up without caption; the skin places every control
// again, these places only serve a skin that leaves one out.
void RegisterNewTemplate() {
  // The constructor comes here for each dialog that is opened; the flag keeps the registration to
  // one per process.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    velmar::DialogTemplate t;
    t.id = kTemplateNew;
    t.rect = {0, 0, 480, 600};
    t.style = WS_POPUP | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
    auto bt = [&](int id, int x, int y, int w, int h, DWORD style) {
      t.items.push_back({u"Button", u"", id, {x, y, x + w, y + h}, style});
    };
    t.items.push_back({u"Static", u"", kIdNewTitle, {12, 6, 412, 24}, child});
    bt(kIdNewClose, 452, 8, 20, 20, button);
    bt(kIdNewMinimise, 428, 8, 20, 20, button & ~WS_VISIBLE);
    t.items.push_back({u"Edit", u"", kIdNewReceivers, {15, 40, 420, 62}, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL});
    bt(kIdNewContacts, 428, 38, 32, 26, button);
    t.items.push_back({WC_COMBOBOXW, u"", kIdNewLocation, {15, 40, 215, 62}, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST});
    // Shares its rectangle with the location box above and is created without WS_VISIBLE, so the
    // two do not cover each other.
    t.items.push_back({WC_COMBOBOXW, u"", kIdNewGroup, {15, 40, 215, 62}, WS_CHILD | CBS_DROPDOWNLIST});
    bt(kIdNewSearchPicture, 248, 40, 20, 20, button);
    t.items.push_back({u"Edit", u"", kIdNewSearch, {272, 40, 422, 62}, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL});
    t.items.push_back({WC_LISTVIEWW, u"", kIdNewContactList, {15, 70, 465, 370},
                       child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS});
    bt(kIdNewPickerOk, 290, 378, 80, 24, button);
    bt(kIdNewPickerCancel, 380, 378, 80, 24, button);
    t.items.push_back({u"Static", u"", kIdNewReceiverCount, {15, 352, 215, 368}, child});
    t.items.push_back({u"Static", u"", kIdNewSentLabel, {225, 352, 345, 368}, child});
    t.items.push_back({u"Static", u"", kIdNewFailedLabel, {345, 352, 465, 368}, child});
    t.items.push_back({u"Edit", u"", kIdNewCompose, {20, 434, 460, 540},
                       child | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN});
    t.items.push_back({u"Static", u"", kIdNewCount, {20, 546, 290, 562}, child});
    bt(kIdNewSend, 300, 556, 80, 24, button);
    bt(kIdNewSendSim2, 388, 556, 80, 24, button);
    // Last, so the controls it frames lie above it.
    bt(kIdNewFrame, 10, 420, 460, 170, child | BS_GROUPBOX);
    velmar::RegisterDialogTemplate(t);
  });
}

// The name order is a setting in the language texts. Letter case is ignored, and any value other
// than this one means the given name comes first.
bool FamilyFirst(const CResManager& texts) { return texts.GetString(u"UI_NAME_STYLE").CompareNoCase(u"Family+Given") == 0; }

// Maps a store to its place in m_contacts. Locations not named here share slot 3, so two of them
// could not be kept there side by side; LoadContacts holds one store at a time, which makes that
// enough.
int SlotOf(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return 0;
    case MEC_LOCATION_PHONE: return 1;
    case MEC_LOCATION_SIM: return 2;
    default: return 3;
  }
}

std::u16string TextOf(const CWnd& control) {
  CString text;
  control.GetWindowText(text);
  return text.str();
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialoguePaneNewDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_CTLCOLOR()
ON_EN_CHANGE(kIdNewReceivers, &CDialoguePaneNewDlg::OnReceiversChange)
ON_EN_CHANGE(kIdNewCompose, &CDialoguePaneNewDlg::OnComposeChange)
ON_BN_CLICKED(kIdNewSend, &CDialoguePaneNewDlg::OnSend)
ON_BN_CLICKED(kIdNewSendSim2, &CDialoguePaneNewDlg::OnSendSim2)
ON_BN_CLICKED(kIdNewClose, &CDialoguePaneNewDlg::OnCloseButton)
ON_BN_CLICKED(kIdNewMinimise, &CDialoguePaneNewDlg::OnMinimise)
ON_BN_CLICKED(kIdNewContacts, &CDialoguePaneNewDlg::OnContacts)
ON_BN_CLICKED(kIdNewPickerOk, &CDialoguePaneNewDlg::OnPickerOk)
ON_BN_CLICKED(kIdNewPickerCancel, &CDialoguePaneNewDlg::OnPickerCancel)
ON_CBN_SELCHANGE(kIdNewLocation, &CDialoguePaneNewDlg::OnLocationChange)
ON_EN_CHANGE(kIdNewSearch, &CDialoguePaneNewDlg::OnPickerSearchChange)
ON_EN_SETFOCUS(kIdNewSearch, &CDialoguePaneNewDlg::OnPickerSearchSetFocus)
ON_EN_KILLFOCUS(kIdNewSearch, &CDialoguePaneNewDlg::OnPickerSearchKillFocus)
ON_MESSAGE(kMsgDeviceState, &CDialoguePaneNewDlg::OnDeviceState)
END_MESSAGE_MAP()

// --------------------------------------------------------------- lifetime

CDialoguePaneNewDlg::CDialoguePaneNewDlg(CDialoguePaneDlg* owner)
    : CDialog(kTemplateNew, owner), m_pOwner(owner), m_box(nullptr, false, 8) {
  // Runs after the base class has been given the template's id but before DoModal can look the
  // template up, which is early enough. The m_box built above is a placeholder without a contact
  // lookup; OnInitDialog puts the working one in its place.
  RegisterNewTemplate();
}

CDialoguePaneNewDlg::~CDialoguePaneNewDlg() = default;

void CDialoguePaneNewDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdNewCompose, m_edCompose);
  DDX_Control(pDX, kIdNewReceivers, m_edReceivers);
  DDX_Control(pDX, kIdNewContacts, m_btContacts);
  DDX_Control(pDX, kIdNewMinimise, m_btMinimise);
  DDX_Control(pDX, kIdNewClose, m_btClose);
  DDX_Control(pDX, kIdNewSend, m_btSend);
  DDX_Control(pDX, kIdNewSearchPicture, m_btSearchPicture);
  DDX_Control(pDX, kIdNewCount, m_stCount);
  DDX_Control(pDX, kIdNewLocation, m_cbLocation);
  DDX_Control(pDX, kIdNewGroup, m_cbGroup);
  DDX_Control(pDX, kIdNewContactList, m_lstContacts);
  DDX_Control(pDX, kIdNewSearch, m_edSearch);
  DDX_Control(pDX, kIdNewPickerOk, m_btPickerOk);
  DDX_Control(pDX, kIdNewPickerCancel, m_btPickerCancel);
  DDX_Control(pDX, kIdNewReceiverCount, m_stReceiverCount);
  DDX_Control(pDX, kIdNewTitle, m_stTitle);
  DDX_Control(pDX, kIdNewSentLabel, m_stSent);
  DDX_Control(pDX, kIdNewFailedLabel, m_stFailed);
  DDX_Control(pDX, kIdNewSendSim2, m_btSendSim2);
}

BOOL CDialoguePaneNewDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_edCompose.LimitText(kMaxComposeChars);
  SetWindowText(GetString(u"SMS_NEW_CHAT_STR"));
  SetIniFileName(u"\\App.Config.ini");
  // Built here and not in the constructor because the name order and the match length come from
  // texts and settings. It must be in place before the first change of the receivers box, which
  // goes straight to m_box.Change.
  m_box = ReceiversBox(FindContact, FamilyFirst(*this), NumberMatchLength());

  const CString headings = GetString(u"SMS_LAB_SEARCH_LIST_HEADDER_STR");
  const std::u16string h = headings.str();
  // The two column headings come from one comma-separated text. For "Name,Number,X" the comma is
  // at 4 and the next at 11, so the second heading takes 11 - 4 - 1 = 6 characters from position
  // 5, "Number". Without a further comma the length is huge and substr stops at the end of the
  // text; without any comma the whole text heads the first column and the second stays blank.
  const size_t comma = h.find(u',');
  const std::u16string first = h.substr(0, comma);
  const std::u16string second = comma == std::u16string::npos ? std::u16string() : h.substr(comma + 1, h.find(u',', comma + 1) - comma - 1);
  m_lstContacts.InsertColumn(0, first.c_str(), LVCFMT_LEFT, 210);
  m_lstContacts.InsertColumn(1, second.c_str(), LVCFMT_LEFT, 210);
  m_lstContacts.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  ApplySkin();
  ApplyTexts();
  // Picker and receivers occupy the same area of the window, so the dialog has to start with one
  // of them hidden.
  for (int id : kPickerControls) GetDlgItem(id)->ShowWindow(SW_HIDE);
  m_strSkinFolder = toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  SetListPicture(m_lstContacts, m_strSkinFolder);
  ShowReceivers(true);
  EnableSendButtons(false, false);
  m_btContacts.EnableWindow(TRUE);
  CreateReceiverButtons();
  return TRUE;
}

void CDialoguePaneNewDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_SMS_CHAT_NEW_BG");
  for (const SkinEntry& entry : kSkinEntries) LoadCtrlProperty(GetDlgItem(entry.id), entry.className, kSection, entry.key);
  if (CDialoguePaneSingle::TwoSims()) {
    LoadCtrlProperty(&m_btSend, u"CButtonST", kSection, u"UI_SMS_CHAT_NEW_BT_SEND_SIM1");
    LoadCtrlProperty(&m_btSendSim2, u"CButtonST", kSection, u"UI_SMS_CHAT_NEW_BT_SEND_SIM2");
  } else {
    LoadCtrlProperty(&m_btSend, u"CButtonST", kSection, u"UI_SMS_CHAT_NEW_BT_SEND");
    // With one SIM card a single send button remains. Code that enables or disables the second one
    // may still run, since the control exists and is merely hidden.
    m_btSendSim2.ShowWindow(SW_HIDE);
  }
}

void CDialoguePaneNewDlg::ApplyTexts() {
  // The conversation list window finds this dialog by its window text when the link goes down: it
  // posts kMsgDeviceState to windows titled SMS_NEW_CHAT_STR. The text is needed although the
  // dialog has no caption, and both sides must use the same key.
  SetWindowText(GetString(u"SMS_NEW_CHAT_STR"));
  m_stTitle.SetText(GetString(u"SMS_NEW_CHAT_STR"));
  m_countTexts = CountTexts::FromTexts(*this);
  m_stCount.SetText(EmptyCountLine(m_countTexts));
  m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));
  m_btPickerOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btPickerCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  m_stReceiverCount.SetText(CString(
      ReceiverCounterText(GetString(u"SMS_CHAT_PB_RECV_CHAR").str(), 0, GetString(u"SMS_CHAT_PB_NUM_CHAR").str()).c_str()));
  m_stSent.SetText(GetString(u"SMS_LAB_SEND_SUCCESS_STR"));
  m_stFailed.SetText(GetString(u"SMS_LAB_SEND_FAIL_STR"));
  if (CDialoguePaneSingle::TwoSims()) {
    m_btSend.SetWindowText(GetString(u"SMS_MENU_SEND_STR_SIM1"));
    m_btSendSim2.SetWindowText(GetString(u"SMS_MENU_SEND_STR_SIM2"));
  } else {
    m_btSend.SetWindowText(GetString(u"SMS_MENU_SEND_STR"));
  }
}

// Makes the buttons once, hidden and at fixed places; OnReceiversChange later gives them texts and
// shows as many as there are receivers. A button that cannot be created leaves its slot null and
// the rest go on, which is why users of m_receiverButtons test the pointer first.
void CDialoguePaneNewDlg::CreateReceiverButtons() {
  // The places are computed here and given to each button: the skin file is
  // only read (its key gives the picture, font and size).
  for (int i = 0; i < kMaxReceiverEntries; ++i) {
    auto button = std::make_unique<CButtonST>();
    if (!button->Create(u"Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(0, 0, 0, 0), this,
                        kIdNewReceiverButton + i))
      continue;
    LoadCtrlProperty(button.get(), u"CButtonST", kSection, kReceiverButtonKey);
    button->SetSingleLine(TRUE);
    CRect size;
    button->GetWindowRect(&size);
    // Width and height fall back separately: a skin that gives 90 by 0 yields a button of 90 by
    // 24. The rectangle is in screen coordinates, so its size is used and its position is not.
    const int width = size.Width() > 0 ? size.Width() : kReceiverButtonWidth;
    const int height = size.Height() > 0 ? size.Height() : kReceiverButtonHeight;
    const POINT place = ReceiverButtonPlace(i);
    button->MoveWindow(place.x, place.y, width, height);
    button->ShowWindow(SW_HIDE);
    m_receiverButtons[i] = std::move(button);
  }
}

// Switches the receivers box and the buttons now in use, and lets the text be edited only while
// the receivers are shown. Buttons from m_nShownButtons on stay hidden, so that count must be
// current before this is called.
void CDialoguePaneNewDlg::ShowReceivers(bool show) {
  m_edReceivers.ShowWindow(show ? SW_SHOW : SW_HIDE);
  for (int i = 0; i < m_nShownButtons; ++i) {
    if (m_receiverButtons[i]) m_receiverButtons[i]->ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
  m_edCompose.EnableWindow(show);
}

// ------------------------------------------------------------ the boxes

void CDialoguePaneNewDlg::EnableSendButtons(bool send, bool sim2) {
  m_btSend.EnableWindow(send);
  m_btSendSim2.EnableWindow(sim2);
}

// Sending needs a receiver and a text, and SendButtonsFor weighs that with the link and the two
// SIM states. To be called after a change of either box, or after something else has disabled the
// buttons.
void CDialoguePaneNewDlg::UpdateSendButtons() {
  const bool filled = !TextOf(m_edCompose).empty() && !TextOf(m_edReceivers).empty();
  const SendButtons buttons = SendButtonsFor(filled, m_nConnection, GetIniInt(u"USIM_SECTION", u"USIM1_STATUS", 0),
                                             GetIniInt(u"USIM_SECTION", u"USIM2_STATUS", 0));
  EnableSendButtons(buttons.send, buttons.sim2);
}

// Runs for typing and for text set by OnPickerOk alike. It passes the text through m_box, writes a
// corrected text back, and brings the buttons, the counter and m_strReceivers into line with it.
void CDialoguePaneNewDlg::OnReceiversChange() {
  // The box's own rewrite below: its rules ran already.
  if (m_bSettingReceivers) return;
  const std::u16string typed = TextOf(m_edReceivers);
  // OnSendStep disables the buttons of receivers that were not reached. A changed list starts
  // without those marks.
  for (auto& button : m_receiverButtons) {
    if (button) button->EnableWindow(TRUE);
  }
  const ReceiversView view = m_box.Change(typed);
  if (view.text != typed) {
    // Setting the text makes the edit control send EN_CHANGE before SetWindowText returns. Without
    // the flag this method would enter itself and run the rules on their own result.
    m_bSettingReceivers = true;
    m_edReceivers.SetWindowText(CString(view.text.c_str()));
    m_bSettingReceivers = false;
  }
  m_strReceivers = view.text;
  const int end = static_cast<int>(view.text.size());
  // Setting a text leaves the caret at its start; it is moved to the end so that typing goes on
  // after the last receiver.
  m_edReceivers.SetSel(end, end);
  UpdateSendButtons();

  // OnPickerOk sets the text while the box is still hidden behind the picker. The buttons then get
  // their texts here but are not shown, and ShowReceivers(true) shows them afterwards by way of
  // m_nShownButtons.
  const bool visible = m_edReceivers.IsWindowVisible();
  const int shown = static_cast<int>(view.buttons.size());
  for (int i = 0; i < kMaxReceiverEntries; ++i) {
    CButtonST* button = m_receiverButtons[i].get();
    if (!button) continue;
    // Compares the new count with the old one. Going from five receivers to three, buttons 0 to 2
    // get new texts, 3 and 4 are hidden, and those from 5 on were hidden already. m_nShownButtons
    // must therefore keep the old count until the loop is over.
    if (i < shown) {
      button->SetWindowText(CString(view.buttons[i].c_str()));
      if (visible) button->ShowWindow(SW_SHOW);
    } else if (i < m_nShownButtons) {
      button->ShowWindow(SW_HIDE);
    }
  }
  m_nShownButtons = shown;
  m_stReceiverCount.SetTextColor(view.full() ? RGB(255, 0, 0) : RGB(0, 0, 0));
  m_stReceiverCount.SetText(CString(
      ReceiverCounterText(GetString(u"SMS_CHAT_PB_RECV_CHAR").str(), shown, GetString(u"SMS_CHAT_PB_NUM_CHAR").str()).c_str()));
  Invalidate();
  UpdateWindow();
}

void CDialoguePaneNewDlg::OnComposeChange() {
  UpdateSendButtons();
  // The send thread takes the latest part count.
  if (const int parts = CountComposeText(m_edCompose, m_stCount, m_countTexts); parts >= 0) m_nParts = parts;
}

HBRUSH CDialoguePaneNewDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
  HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
  ColourEditText(dc, window, kind, m_bSearchHint, m_edSearch);
  return brush;
}

// ------------------------------------------------------------ the picker

void CDialoguePaneNewDlg::OnContacts() {
  ShowPicker();
  ShowReceivers(false);
  m_btContacts.EnableWindow(FALSE);
}

// Opens the picker on the PC's contacts. Send buttons and text are locked meanwhile; OnPickerOk
// and OnPickerCancel lead back.
void CDialoguePaneNewDlg::ShowPicker() {
  m_cbGroup.ShowWindow(SW_HIDE);
  for (int id : kPickerControls) {
    if (id != kIdNewGroup) GetDlgItem(id)->ShowWindow(SW_SHOW);
  }
  EnableSendButtons(false, false);
  m_edCompose.EnableWindow(FALSE);
  FillLocationBox();
  // Selecting an entry from code sends no CBN_SELCHANGE, so OnLocationChange does not run for the
  // first entry and the rows are loaded here.
  LoadContacts(MEC_LOCATION_PC);
  m_rows.clear();
  AddContactRows(m_contacts[SlotOf(MEC_LOCATION_PC)]);
  FillContactList();
}

void CDialoguePaneNewDlg::HidePicker() {
  for (int id : kPickerControls) GetDlgItem(id)->ShowWindow(SW_HIDE);
  // The background where the picker stood is drawn again.
  Invalidate();
}

void CDialoguePaneNewDlg::FillLocationBox() {
  m_cbLocation.ResetContent();
  for (const PickerLocation& location : PickerLocations(CDialoguePaneSingle::TwoSims()))
    m_cbLocation.AddString(GetString(location.key));
  m_cbLocation.SetCurSel(0);
}

// Empties all slots before reading one, so contacts of the store read before are gone after the
// call. A caller that wants several stores has to take the rows after each load, as
// OnLocationChange does.
void CDialoguePaneNewDlg::LoadContacts(_MEC_LOCATION location) {
  for (auto& contacts : m_contacts) contacts.clear();
  m_contacts[SlotOf(location)] = ReadContacts(location);
}

void CDialoguePaneNewDlg::AddContactRows(const std::vector<ContactFields>& contacts) {
  std::vector<PickerRow> rows = PickerRows(contacts, FamilyFirst(*this));
  m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

void CDialoguePaneNewDlg::FillContactList() {
  // Drawing is held back while the rows go in, so a long contact list is painted once and not for
  // each row. It must be turned on again on the way out; a failed insert leaves the loop with
  // break for that reason.
  m_lstContacts.SetRedraw(FALSE);
  if (m_lstContacts.GetItemCount() > 0) m_lstContacts.DeleteAllItems();
  for (size_t a = 0; a < m_rows.size(); ++a) {
    const int item = m_lstContacts.InsertItem(m_lstContacts.GetItemCount(), u"");
    if (item < 0) break;
    m_lstContacts.SetItemData(item, static_cast<DWORD_PTR>(a));
    m_lstContacts.SetItemText(item, 0, CString(velmar::Utf8ToUtf16(m_rows[a].name).c_str()));
    m_lstContacts.SetItemText(item, 1, CString(velmar::Utf8ToUtf16(m_rows[a].number).c_str()));
  }
  m_lstContacts.SetRedraw(TRUE);
  m_lstContacts.Invalidate();
}

void CDialoguePaneNewDlg::OnLocationChange() {
  m_rows.clear();
  const std::vector<PickerLocation> locations = PickerLocations(CDialoguePaneSingle::TwoSims());
  const int chosen = m_cbLocation.GetCurSel();
  if (chosen >= 0 && chosen < static_cast<int>(locations.size())) {
    // One entry of the box can stand for several stores. Their rows gather in m_rows in the order
    // of the stores, each taken before the next load clears the slots.
    for (_MEC_LOCATION store : locations[chosen].stores) {
      LoadContacts(store);
      AddContactRows(m_contacts[SlotOf(store)]);
    }
  }
  FillContactList();
}

void CDialoguePaneNewDlg::OnPickerSearchChange() {
  // The hint is text in the same box and its setting arrives here as a change; it must not be
  // searched for.
  if (m_bSearchHint) return;
  // Each search starts from all rows of m_rows, so shortening the search text brings back rows
  // that a longer one removed.
  FillContactList();
  const std::u16string wanted = TextOf(m_edSearch);
  if (wanted.empty()) return;
  // The search is exact in letter case, as the picker always searched.
  for (int i = m_lstContacts.GetItemCount() - 1; i >= 0; --i) {
    const std::u16string row =
        m_lstContacts.GetItemText(i, 0).str() + u" " + m_lstContacts.GetItemText(i, 1).str() + u" ";
    // Name and number are searched as one string: "Ann" and "555" give "Ann 555 ", in which "n 5"
    // is found as well. The loop runs from the last row up because a deletion shifts the rows
    // below it.
    if (row.find(wanted) == std::u16string::npos) m_lstContacts.DeleteItem(i);
  }
}

void CDialoguePaneNewDlg::OnPickerSearchSetFocus() {
  // Cleared before the text is emptied, so that the change this causes counts as an empty search
  // and brings the full list back.
  m_bSearchHint = 0;
  m_edSearch.SetWindowText(u"");
  m_btSearchPicture.ShowWindow(SW_HIDE);
}

void CDialoguePaneNewDlg::OnPickerSearchKillFocus() {
  // Set before the hint text goes in, so that OnPickerSearchChange ignores it. The rows found stay
  // in the list, and the user can tick them after leaving the box.
  m_bSearchHint = 1;
  m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));
  // The focus can also leave while the picker is being hidden; the picture must not come back
  // then.
  if (m_lstContacts.IsWindowVisible()) m_btSearchPicture.ShowWindow(SW_SHOW);
}

// Takes the numbers of the ticked rows, as far as a search has left them in the list, and adds
// them to the receivers. Setting the text runs OnReceiversChange, which applies the receiver rules
// and updates the send buttons.
void CDialoguePaneNewDlg::OnPickerOk() {
  std::vector<std::u16string> numbers;
  for (int i = 0, n = m_lstContacts.GetItemCount(); i < n; ++i) {
    if (m_lstContacts.GetCheck(i)) numbers.push_back(m_lstContacts.GetItemText(i, 1).str());
  }
  m_strReceivers = AddPickedNumbers(m_strReceivers, numbers);
  m_edReceivers.SetWindowText(CString(m_strReceivers.c_str()));
  m_btContacts.EnableWindow(TRUE);
  HidePicker();
  ShowReceivers(true);
}

void CDialoguePaneNewDlg::OnPickerCancel() {
  m_btContacts.EnableWindow(TRUE);
  HidePicker();
  ShowReceivers(true);
  // No text has changed here, so no change message will restore the buttons that ShowPicker
  // disabled.
  UpdateSendButtons();
}

// ------------------------------------------------------------ the send

void CDialoguePaneNewDlg::OnSend() {
  // 0 stands for a phone with one SIM card, 1 and 2 for the card chosen on a phone with two. The
  // value has to stay the same until OnSendFinished, since PressedButton and its text are found
  // from it.
  m_nSimChoice = CDialoguePaneSingle::TwoSims() ? 1 : 0;
  StartSend();
}

void CDialoguePaneNewDlg::OnSendSim2() {
  m_nSimChoice = 2;
  StartSend();
}

CButtonST& CDialoguePaneNewDlg::PressedButton() { return m_nSimChoice == 2 ? m_btSendSim2 : m_btSend; }

CString CDialoguePaneNewDlg::PressedButtonText() const { return SendButtonText(*this, m_nSimChoice); }

// Covers the controls that could change the input or close the dialog during a send. The send
// buttons are not included; callers handle them with EnableSendButtons.
void CDialoguePaneNewDlg::LockForSend(bool locked) {
  m_edReceivers.EnableWindow(!locked);
  m_btContacts.EnableWindow(!locked);
  m_btClose.EnableWindow(!locked);
  m_edCompose.EnableWindow(!locked);
}

void CDialoguePaneNewDlg::StartSend() {
  // Allows one send at a time; m_nSending stays set until OnSendFinished has finished tidying up.
  if (m_nSending || (m_pJob && m_pJob->Running())) return;
  const std::u16string receivers = TextOf(m_edReceivers);
  // Checked before any control is locked, so a refusal leaves the dialog as the user had it.
  if (HasOverlongNumber(receivers)) {
    Notices().Notice(GetString(u"PB_MSG_INVALID_NUMBER"), GetString(u"MAIN_LAB_TITLE_STR"), 1);
    return;
  }
  PressedButton().SetWindowText(GetString(u"SMS_BTN_SENDING"));
  EnableSendButtons(false, false);
  LockForSend(true);

  auto job = std::make_unique<NewConversationSendJob>();
  job->plan = PlanSend(receivers);
  // Too many receivers are refused as a whole before the job starts, so no message has gone to the
  // first ones. The pressed button already says "sending" and gets its own text back.
  if (job->plan.entries > kMaxReceiverEntries) {
    Notices().Notice(GetString(u"SMS_CONTENT_ALL_NUM"), GetString(u"MAIN_LAB_TITLE_STR"), 1);
    PressedButton().SetWindowText(PressedButtonText());
    LockForSend(false);
    return;
  }
  // The job gets copies of all it needs before Start, so its thread does not have to read controls
  // or members of the dialog.
  job->text = TextOf(m_edCompose);
  job->sim = m_nSimChoice;
  job->parts = m_nParts;
  const int total = static_cast<int>(job->plan.targets.size());
  // A single receiver gets no progress box. OnSendStep and OnSendFinished use the same limit of
  // more than one, and the three have to agree.
  if (total > 1) {
    Notices().OpenProgress(u"", GetString(u"MAIN_LAB_TITLE_STR"), kSendProgress, sms::SmsSendJob::kProgressOpenEnded);
    Notices().StepProgress(1);
  }
  // Flag, job and callbacks are in place before Start: the callbacks read m_pJob, and
  // OnSendFinished clears the flag.
  m_nSending = 1;
  m_pJob = std::move(job);
  m_pJob->OnStep([this](const sms::SmsSendJob::Step& step) { OnSendStep(step); });
  m_pJob->OnFinished([this] { OnSendFinished(0, 0); });
  m_pJob->Start(total);
}

// Handles the end of one receiver's turn: moves the progress on, passes a cancel to the job, and
// disables the buttons of receivers the message did not reach. A disabled button is the mark of a
// failed send and stays until the receivers are edited.
void CDialoguePaneNewDlg::OnSendStep(const sms::SmsSendJob::Step& step) {
  if (step.total > 1) {
    // The receiver that goes next; after the last the box closes.
    if (const int next = sms::SmsSendJob::ProgressAfter(step)) Notices().StepProgress(next);
    else Notices().CloseProgress();
  }
  // Cancel in the progress box holds for the receivers after this one.
  if (m_pJob && step.total > 1 && !step.last && Notices().ProgressCancelled()) m_pJob->Cancel();
  if (step.tried && step.result == MEC_ERROR_SUCCESS) return;
  // step.index counts the plan's targets, while the target's own index is the place of its button;
  // the two must not be mixed. With no job there is no plan to look in, and -1 marks nothing.
  const int index = m_pJob ? m_pJob->plan.targets[static_cast<size_t>(step.index)].index : -1;
  // No answer: this receiver and every later one stay unsent.
  const int last = step.linkLost && m_pJob ? m_pJob->plan.fields - 1 : index;
  // After an ordinary failure the loop covers one button. If the link is lost at index 2 of five
  // fields, last is 4 and buttons 2, 3 and 4 are disabled. The upper limit keeps i within the
  // button array.
  for (int i = index; i <= last && i < kMaxReceiverEntries; ++i) {
    if (i >= 0 && m_receiverButtons[i]) m_receiverButtons[i]->EnableWindow(FALSE);
  }
  return;
}

LRESULT CDialoguePaneNewDlg::OnSendFinished(WPARAM, LPARAM) {
  // The box goes, whatever ended the send.
  if (m_pJob && m_pJob->plan.targets.size() > 1) Notices().CloseProgress();
  // The test above still needs the job's plan, so the job is released after it.
  m_pJob.reset();
  // The owner reads the message cache again, so that its list shows the conversations with the new
  // messages.
  if (m_pOwner) m_pOwner->BuildConversationList();
  m_edCompose.SetWindowText(u"");
  // The count line and the send buttons are reset directly and do not depend on a change message
  // from the emptied box.
  m_stCount.SetText(EmptyCountLine(m_countTexts));
  PressedButton().SetWindowText(PressedButtonText());
  EnableSendButtons(false, false);
  LockForSend(false);
  // Cleared last, so that neither a new send nor OnCancel gets through before the dialog is in
  // order again.
  m_nSending = 0;
  return 0;
}

// ------------------------------------------------------------ the link

LRESULT CDialoguePaneNewDlg::OnDeviceState(WPARAM, LPARAM) {
  // The message's value is not looked at, as the list window posts it when the link goes down.
  // Storing kLinkDown matters as much as disabling the buttons: the next edit calls
  // UpdateSendButtons, which decides by m_nConnection.
  EnableSendButtons(false, false);
  m_nConnection = kLinkDown;
  return 1;
}

// ------------------------------------------------------------ the end

void CDialoguePaneNewDlg::OnCancel() {
  // Escape arrives here even while the close button is disabled. Closing is refused during a send
  // because the job's callbacks still use this dialog and its controls.
  if (m_nSending) return;
  EndDialog(IDCANCEL);
}

void CDialoguePaneNewDlg::OnMinimise() { toolkit::PostMinimise(*this); }

BOOL CDialoguePaneNewDlg::OnEraseBkgnd(CDC* dc) {
  // The skin's picture comes first; the plain dialog background is drawn when there was none to
  // draw.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CDialoguePaneNewDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}
