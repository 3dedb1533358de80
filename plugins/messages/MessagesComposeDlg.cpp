/*
 * Lets the user write a text message, then saves it as a draft or sends it. Changes in the two
 * fields refresh the counters and the buttons. Saving builds a StoredMessage, stores it in a
 * background job through SaveByJob, and hands the result to the opener through Report before the
 * dialog closes. Sending checks the numbers, locks the controls and starts a thread, while a timer
 * waits for m_bSending to clear and then closes the dialog. The message, mode and connection state
 * must be set before DoModal, because OnInitDialog reads them. Without an opener, new drafts go to
 * the PC's store.
 */
#include "plugins/messages/MessagesComposeDlg.h"

#include <algorithm>
#include <mutex>

#include "platform/window/dialog_template.h"
#include "plugins/messages/MessagesContactPicker.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesDialogs.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "plugins/messages/MessagesSend.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/OffThread.h"

using namespace messages;
using namespace sms;

namespace {

constexpr int kIdReceivers = 9043;
constexpr int kIdContent = 9045;
constexpr int kIdSave = 9046;
constexpr int kIdSendButton = 9047;
// This is the value of IDCANCEL, so the button and the Escape key take the dialog's standard
// cancel route and need no entry in the message map.
constexpr int kIdCancel = 2;
constexpr int kIdPick = 9013;
constexpr int kIdCloseButton = 9066;
constexpr int kIdReceiverLabel = 9048;
constexpr int kIdContentLabel = 9053;
constexpr int kIdCounter = 9068;
constexpr int kIdReceiversCount = 9100;
constexpr int kIdTitle = 9101;

constexpr UINT_PTR kCloseTimer = 1;
// Limits the content field both while typing and in the data exchange. OnContentChange uses the
// same figure, written out as 1000, to turn the counter red.
constexpr int kMaxContent = 1000;
// The receivers rules read the whole field: it holds no more than this.
constexpr int kMaxReceiversText = 4095;
// The PC draft box of a dialog without an opener.
constexpr uint32_t kPcDraftBox = 57283;
// The phone refused the message: its store is full.
constexpr int kStoreFullResult = 4108;

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    velmar::DialogTemplate t;
    t.id = kTemplateCompose;
    t.title = u"New message";
    // The rectangles here give left, top, right and bottom, not width and height: the close button
    // at {332, 4, 352, 24} is 20 by 20.
    t.rect = {0, 0, 360, 280};
    t.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
    auto label = [&](int id, RECT r) { t.items.push_back({u"Static", u"", id, r, child}); };
    label(kIdTitle, {12, 5, 312, 23});
    t.items.push_back({u"Button", u"", kIdCloseButton, {332, 4, 352, 24}, button});
    label(kIdReceiverLabel, {12, 42, 82, 58});
    t.items.push_back({u"Edit", u"", kIdReceivers, {84, 38, 288, 60}, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL});
    t.items.push_back({u"Button", u"", kIdPick, {292, 37, 316, 61}, button});
    label(kIdReceiversCount, {318, 42, 354, 58});
    label(kIdContentLabel, {12, 68, 160, 84});
    label(kIdCounter, {200, 68, 348, 84});
    // ES_WANTRETURN makes Enter start a new line in the message instead of pressing the default
    // button.
    t.items.push_back({u"Edit", u"", kIdContent, {12, 88, 348, 232},
                       child | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL});
    t.items.push_back({u"Button", u"", kIdSave, {12, 244, 92, 268}, button});
    t.items.push_back({u"Button", u"", kIdSendButton, {100, 244, 180, 268}, button});
    t.items.push_back({u"Button", u"", kIdCancel, {268, 244, 348, 268}, button});
    velmar::RegisterDialogTemplate(t);
  });
}

std::u16string Text(const CString& s) { return std::u16string(s.GetString()); }

}  // namespace

BEGIN_MESSAGE_MAP(CMessagesPaneNewDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_TIMER()
ON_BN_CLICKED(kIdSave, &CMessagesPaneNewDlg::OnSave)
ON_BN_CLICKED(kIdSendButton, &CMessagesPaneNewDlg::OnSend)
ON_BN_CLICKED(kIdPick, &CMessagesPaneNewDlg::OpenContactPicker)
ON_BN_CLICKED(kIdCloseButton, &CMessagesPaneNewDlg::OnCloseButton)
ON_EN_CHANGE(kIdReceivers, &CMessagesPaneNewDlg::OnReceiversChange)
ON_EN_CHANGE(kIdContent, &CMessagesPaneNewDlg::OnContentChange)
ON_MESSAGE(kMsgApplyTexts, &CMessagesPaneNewDlg::OnApplyTextsMessage)
ON_MESSAGE(kMsgDeviceState, &CMessagesPaneNewDlg::OnDeviceState)
ON_MESSAGE(kMsgContactsChosen, &CMessagesPaneNewDlg::OnContactsChosen)
END_MESSAGE_MAP()

CMessagesPaneNewDlg::CMessagesPaneNewDlg(CMessagesPaneDlg* opener) : CDialog(kTemplateCompose, opener), m_pOpener(opener) {
  // The base class has only been given the template's id so far; the template itself must be
  // registered before DoModal looks it up.
  RegisterTemplate();
}

CMessagesPaneNewDlg::~CMessagesPaneNewDlg() = default;

// A value outside kNew to kForward is ignored and the earlier mode stays. The check relies on
// those two being the lowest and highest modes.
void CMessagesPaneNewDlg::SetMode(int mode) {
  if (mode >= kNew && mode <= kForward) m_nMode = mode;
}

void CMessagesPaneNewDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdReceivers, m_edReceivers);
  DDX_Control(pDX, kIdContent, m_edContent);
  DDX_Control(pDX, kIdSave, m_btSave);
  DDX_Control(pDX, kIdSendButton, m_btSend);
  DDX_Control(pDX, kIdCancel, m_btCancel);
  DDX_Control(pDX, kIdPick, m_btSearch);
  DDX_Control(pDX, kIdCloseButton, m_btClose);
  DDX_Control(pDX, kIdReceiverLabel, m_lbReceiver);
  DDX_Control(pDX, kIdContentLabel, m_lbContent);
  DDX_Control(pDX, kIdCounter, m_lbCounter);
  DDX_Control(pDX, kIdReceiversCount, m_lbReceiversCount);
  DDX_Control(pDX, kIdTitle, m_lbTitle);
  // Only the content passes through a member variable; the receivers are read straight from their
  // field. The length check must directly follow this line, as it applies to the control exchanged
  // last.
  DDX_Text(pDX, kIdContent, m_strContent);
  DDV_MaxChars(pDX, m_strContent, kMaxContent);
}

BOOL CMessagesPaneNewDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which binds the control members; none of them can be used
  // before it.
  CDialog::OnInitDialog();
  toolkit::MarkOwnWindow(m_hWnd, kComposeRole);
  m_edContent.SetLimitText(kMaxContent);
  m_edReceivers.SetLimitText(kMaxReceiversText);
  LoadDialogImage(this, u"UI_SMS_SECTION", u"UI_NEW_SMS_BG");
  struct {
    CWnd* control;
    const char16_t* className;
    const char16_t* key;
  } skin[] = {
      {&m_edReceivers, u"CEDIT", u"UI_SMS_NEW_EDIT_PB"},
      {&m_edContent, u"CEDIT", u"UI_SMS_NEW_EDIT_CONTENT"},
      {&m_btSave, u"CButtonST", u"UI_SMS_NEW_BT_SAVE"},
      {&m_btSend, u"CButtonST", u"UI_SMS_NEW_BT_SEND"},
      {&m_btCancel, u"CButtonST", u"UI_SMS_NEW_BT_CANCEL"},
      {&m_btSearch, u"CButtonST", u"UI_SMS_NEW_BT_SEARCH"},
      {&m_btClose, u"CButtonST", u"UI_SMS_NEW_BT_CLOSE"},
      {&m_lbReceiver, u"CColorStatic", u"UI_SMS_NEW_STATIC_RECEIVER"},
      {&m_lbContent, u"CColorStatic", u"UI_SMS_NEW_STATIC_CONTENT"},
      {&m_lbCounter, u"CColorStatic", u"UI_SMS_NEW_STATIC_CONTENT_NUM"},
      {&m_lbReceiversCount, u"CColorStatic", u"UI_SMS_NEW_STATIC_PB_NUM"},
      {&m_lbTitle, u"CColorStatic", u"UI_SMS_NEW_TITLE"},
  };
  for (const auto& s : skin) LoadCtrlProperty(s.control, s.className, u"UI_SMS_SECTION", s.key);
  ApplyTexts();
  FillFromMessage();
  // Must follow FillFromMessage, whose OnContentChange enables Send without looking at the
  // receivers.
  UpdateSendButton();
  // Overrides what OnContentChange decided. An edit, reply or forward can be saved at once, even a
  // reply whose content is still empty, while a new message must wait for text.
  m_btSave.EnableWindow(m_nMode != kNew);
  ApplyPresetReceivers();
  return TRUE;
}

void CMessagesPaneNewDlg::ApplyTexts() {
  SetWindowText(GetString(u"SMS_COMPOSE_WIN_TITLE"));
  m_lbReceiver.SetText(GetString(u"SMS_STATIC_NEW_RECEIVER"));
  m_lbContent.SetText(GetString(u"SMS_STATIC_NEW_CONTENT"));
  m_lbTitle.SetText(GetString(u"SMS_TITLE_NEW_SMS"));
  m_btSave.SetWindowText(GetString(u"SMS_BTN_NEW_SAVE"));
  // The caption depends on the sending flag, so a change of language during a send does not bring
  // back the idle text.
  m_btSend.SetWindowText(GetString(m_bSending ? u"SMS_BTN_SENDING" : u"SMS_BTN_NEW_SEND"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
}

// Fills the fields from the message and then blanks what the mode does not want: a reply keeps the
// number, a forward keeps the text, an edit keeps both. Without a message both fields stay empty.
void CMessagesPaneNewDlg::FillFromMessage() {
  m_edReceivers.SetWindowText(u"");
  m_edContent.SetWindowText(u"");
  if (m_pMessage) {
    // For a received message the other party is the sender; for any other status it is the
    // receivers.
    const int status = m_pMessage->Status();
    std::u16string number = status == MEC_MSG_RECEIVED_READ || status == MEC_MSG_RECEIVED_UNREAD ? m_pMessage->from
                                                                                                  : m_pMessage->to;
    // Closes the last entry so that further receivers can follow it: "555" becomes "555;". An
    // empty number gets no separator.
    if (!number.empty() && number.back() != u';') number += u';';
    m_edReceivers.SetWindowText(CString(number.c_str()));
    m_edContent.SetWindowText(CString(m_pMessage->data.c_str()));
    if (m_nMode == kReply) m_edContent.SetWindowText(u"");
    if (m_nMode == kForward) m_edReceivers.SetWindowText(u"");
  }
  // Called by hand because a multi-line edit sends no change notice when its text is set by
  // SetWindowText.
  OnContentChange();
}

// Send needs a phone, someone to send to and something to send.
void CMessagesPaneNewDlg::UpdateSendButton() {
  m_btSend.EnableWindow(m_nConnectState == 1 && !ReceiversText().IsEmpty() && !ContentText().IsEmpty() && !m_bSending);
}

void CMessagesPaneNewDlg::ApplyPresetReceivers() {
  // Preset receivers apply only to a dialog without an opener. Save is then enabled although the
  // content may be empty, since receivers alone make a valid draft.
  if (m_pOpener || m_strPresetReceivers.IsEmpty()) return;
  m_edReceivers.SetWindowText(m_strPresetReceivers);
  m_btSave.EnableWindow(TRUE);
}

CString CMessagesPaneNewDlg::ReceiversText() {
  CString text;
  m_edReceivers.GetWindowText(text);
  return text;
}

CString CMessagesPaneNewDlg::ContentText() {
  CString text;
  m_edContent.GetWindowText(text);
  return text;
}

void CMessagesPaneNewDlg::Notice(const char16_t* key) {
  ShowModalMessageBox(GetString(key), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, nullptr, 1, 0);
}

// ----------------------------------------------------------- the counter

int CMessagesPaneNewDlg::CountSmsSegments(const CString& text, SmsCount& count, std::vector<uint16_t>* units) {
  const int result = sms::CountSmsSegments(Text(text), SmsLimits::Read(), count, units);
  // A failed count leaves the previous number in place, so m_nLatestSegments holds the last
  // successful result. The save methods read it right after counting.
  if (result == 0) m_nLatestSegments = count.parts;
  return result;
}

// Switches both buttons off and enables them again only if there is text and no send is running.
// If counting fails, the counter keeps showing its earlier value.
void CMessagesPaneNewDlg::OnContentChange() {
  const CString text = ContentText();
  m_btSave.EnableWindow(FALSE);
  m_btSend.EnableWindow(FALSE);
  if (!text.IsEmpty() && !m_bSending) {
    m_btSave.EnableWindow(TRUE);
    m_btSend.EnableWindow(m_nConnectState == 1);
  }
  SmsCount count;
  if (CountSmsSegments(text, count) != 0) return;
  // 999 units are still black; 1000 turn the counter red.
  m_lbCounter.SetTextColor(count.units < 1000 ? RGB(0, 0, 0) : RGB(255, 0, 0));
  m_nSegments = m_nLatestSegments;
  m_lbCounter.SetText(CounterText(count));
}

// Each change of the field runs the rules; a rule that rewrites the field
// runs them again on the new text, here in a loop rather than through the
// edit's nested change notices, until the text stays as it is.
void CMessagesPaneNewDlg::OnReceiversChange() {
  // Setting the field's text in ReceiversPass raises this same notice before SetWindowText
  // returns. The flag makes that nested call do nothing, and the loop below runs the next pass
  // instead.
  if (m_bRewritingReceivers) return;
  // Every pass shortens, tidies or settles the text; far fewer passes than
  // this reach the end.
  for (int pass = 0; pass < 4 * kMaxReceiversText && ReceiversPass(); ++pass) {
  }
}

// Runs the rules once over the field and answers whether it was rewritten, which tells the caller
// to go round again. The receivers counter is refreshed on the way.
bool CMessagesPaneNewDlg::ReceiversPass() {
  // Kept as a member because OnContactsChosen counts its entries later. After the last pass it
  // equals the text in the field.
  m_strReceiversSnapshot = ReceiversText();
  const CString content = ContentText();
  m_btSave.EnableWindow(FALSE);
  m_btSend.EnableWindow(FALSE);
  if (!content.IsEmpty() && !m_bSending) {
    m_btSave.EnableWindow(TRUE);
    m_btSend.EnableWindow(m_nConnectState == 1);
  }
  // Moves the caret to the end, where typing goes on.
  m_edReceivers.SetSel(m_strReceiversSnapshot.GetLength(), m_strReceiversSnapshot.GetLength());

  SetIniFileName(u"\\App.Config.ini");
  // Contacts are looked up by the last digits of a number, so prefixes do not matter. With 8,
  // "12345678901" is looked up as "45678901", and a number of 8 digits or fewer is used whole.
  const int matchLength = GetIniInt(u"UI_SMS_SECTION", u"SMS_NUMBER_MATCH_LEN", 8);
  const bool familyFirst = GetString(u"UI_NAME_STYLE").CompareNoCase(u"Family+Given") == 0;
  auto lookup = [matchLength](const std::u16string& number) {
    if (number.empty()) return ContactName{};
    // A negative setting becomes 0 here; cast directly it would turn into a huge length.
    const size_t length = static_cast<size_t>(std::max(matchLength, 0));
    return MessagesModel::FindContact(number.size() > length ? number.substr(number.size() - length) : number);
  };
  const ReceiversRules::Pass pass = m_receivers.Run(Text(m_strReceiversSnapshot), lookup, familyFirst);
  // A negative count means this pass has no number to show, and the counter stays as it was.
  if (pass.counted >= 0 && m_lbReceiversCount.GetSafeHwnd()) {
    CString counter;
    counter.Format(u"(%d/%d)", pass.counted, kMaxReceivers);
    m_lbReceiversCount.SetTextColor(pass.counted >= kMaxReceivers ? RGB(255, 0, 0) : RGB(0, 0, 0));
    m_lbReceiversCount.SetText(counter);
  }
  if (!pass.rewrite) return false;
  m_bRewritingReceivers = true;
  m_edReceivers.SetWindowText(CString(pass.rewrite->c_str()));
  m_bRewritingReceivers = false;
  return true;
}

// Adds the contacts chosen in the picker to the receivers, unless the field already holds the
// maximum. The pointer is used only during this call; the text is copied.
LRESULT CMessagesPaneNewDlg::OnContactsChosen(WPARAM wParam, LPARAM) {
  const std::u16string current = Text(ReceiversText());
  const int n = CountChar(current, u';');
  int entries = 0;
  const std::u16string snapshot = Text(m_strReceiversSnapshot);
  // The loop includes n because n separators divide the text into n + 1 entries. "A;B;" has two
  // separators and three entries, of which the empty last one is not counted.
  for (int i = 0; i <= n; ++i) entries += !EntryAt(snapshot, i).empty();
  if (entries >= kMaxReceivers) {
    Notice(u"SMS_CONTENT_NUM_OUT");
    return 1;
  }
  const auto* chosen = reinterpret_cast<const CString*>(wParam);
  std::u16string text = chosen ? Text(*chosen) : std::u16string();
  // Puts exactly one separator between old and new: "A" or "A;" followed by "B;" both give "A;B;".
  if (!current.empty()) text = current + (current.back() == u';' ? u"" : u";") + text;
  m_edReceivers.SetWindowText(u"");
  if (chosen) m_edReceivers.SetWindowText(CString(text.c_str()));
  return 1;
}

void CMessagesPaneNewDlg::OpenContactPicker() {
  CMessagesPaneSearchPBDlg picker(this, m_nConnectState);
  picker.DoModal();
}

// ------------------------------------------------------------------ save

bool CMessagesPaneNewDlg::IsStoreFull(int location) {
  // Tests against m_nPendingSegments, which SaveNew must set beforehand.
  return MessagesModel::LacksRoom(location, m_nPendingSegments);
}

void CMessagesPaneNewDlg::OnSave() {
  if (m_nMode == kEdit) {
    SaveEdited();
  } else {
    SaveNew();
  }
}

// Answers true only when the receivers can be stored, with the cleaned list in clean. On false the
// user has already been told, so the caller just returns.
bool CMessagesPaneNewDlg::CleanOrRefuse(const CString& receivers, std::u16string& clean) {
  switch (CleanReceivers(Text(receivers), clean)) {
    case ReceiversCheck::InvalidNumber: Notice(u"PB_MSG_INVALID_NUMBER"); return false;
    // Receivers the record cannot hold are refused, not dropped.
    case ReceiversCheck::TooLong: Notice(u"SMS_CONTENT_NUM_OUT"); return false;
    case ReceiversCheck::Ok: break;
  }
  return true;
}

// Stores the fields as a new draft. Each check that fails shows a notice and returns with the
// dialog still open and the text untouched, so the user can correct it and try again.
void CMessagesPaneNewDlg::SaveNew() {
  const CString receivers = ReceiversText();
  const CString content = ContentText();
  SmsCount count;
  // Counted first, because the room test below needs the number of segments.
  CountSmsSegments(content, count);
  int store = MEC_LOCATION_PC;
  if (m_pOpener) {
    store = m_pOpener->Model().CurrentStore();
    m_pOpener->Model().SetPending(m_nLatestSegments);
    // A draft written while a SIM is shown is filed on the phone, as the record's location below
    // also says, so the phone's room is what counts.
    const int tested = store == MEC_LOCATION_SIM || store == MEC_LOCATION_SIM2 ? MEC_LOCATION_PHONE : store;
    if (m_pOpener->IsStoreFull(tested)) {
      Notice(store == MEC_LOCATION_PC ? u"SMS_COUNT_FULL_PC" : u"SMS_COUNT_FULL_ME");
      return;
    }
  } else {
    m_nPendingSegments = m_nLatestSegments;
    if (IsStoreFull(MEC_LOCATION_PC)) {
      Notice(u"SMS_COUNT_FULL_PC");
      return;
    }
  }
  // Only a message with neither text nor receivers is refused; either one alone can be kept as a
  // draft.
  if (content.IsEmpty() && receivers.IsEmpty()) {
    Notice(u"SMS_CONTENT_IS_NULL");
    return;
  }
  std::u16string clean;
  if (!CleanOrRefuse(receivers, clean)) return;

  auto record = std::make_unique<StoredMessage>();
  record->to = clean;
  record->data = Text(content);
  record->hasData = true;
  // Counts UTF-16 units plus one for the terminator: "hello" gives 6.
  record->fields.uSizeofMsgData = static_cast<uint32_t>(record->data.size() + 1);
  if (m_pOpener) {
    const bool pc = store == MEC_LOCATION_PC;
    record->fields.eLocation = pc ? MEC_LOCATION_PC : MEC_LOCATION_PHONE;
    // Index 1 is the PC's draft box and 5 the phone's. The opener's OnComposeSaved uses the same
    // two to show the folder, so they must stay in step.
    record->fields.uBoxID = m_pOpener->Model().BoxIds()[pc ? 1 : 5];
  } else {
    record->fields.eLocation = MEC_LOCATION_PC;
    record->fields.uBoxID = kPcDraftBox;
  }
  record->fields.eType = MEC_MSG_SMS;
  record->fields.eStatus = MEC_MSG_DRAFT;
  CountSmsSegments(content, count);
  record->fields.uConcatSum = static_cast<uint32_t>(m_nLatestSegments);
  // A message of three segments is stored with a sum of 3 and the flag 1; a single segment gives 1
  // and 0.
  record->fields.uIsConcat = m_nLatestSegments > 1 ? 1 : 0;

  SaveByJob(std::move(record), false, [this](std::unique_ptr<StoredMessage> saved, _MEC_ERROR result) {
    // A full phone gets its own dialog instead of the general notice. The record is dropped, but
    // the text is still in the fields.
    if (static_cast<int>(result) == kStoreFullResult) {
      CMessagesPaneCapacityFullDlg full(this);
      full.DoModal();
      return;
    }
    // Reports before closing, while the opener can still be reached from a live dialog. A failure
    // is reported too, without a record.
    Report(std::move(saved), result == MEC_ERROR_SUCCESS);
    // A draft no store took is only in this dialog: it stays, and says so.
    if (result != MEC_ERROR_SUCCESS) {
      Notice(u"SMS_DRAFT_NOT_SAVED");
      return;
    }
    EndDialog(IDCANCEL);
  });
}

void CMessagesPaneNewDlg::SaveEdited() {
  const CString receivers = ReceiversText();
  const CString content = ContentText();
  if (content.IsEmpty() && receivers.IsEmpty()) {
    Notice(u"SMS_CONTENT_IS_NULL");
    return;
  }
  // There is nothing to edit without a message, so the dialog closes without storing.
  if (!m_pMessage) {
    EndDialog(IDCANCEL);
    return;
  }
  std::u16string clean;
  if (!CleanOrRefuse(receivers, clean)) return;
  // The stored message stays as the lists share it; the edit is a record of
  // its own.
  auto record = std::make_unique<StoredMessage>(*m_pMessage);
  record->to = clean;
  record->data = Text(content);
  record->hasData = true;
  record->fields.uSizeofMsgData = static_cast<uint32_t>(record->data.size() + 1);
  record->fields.time = LocalNow();
  if (m_pOpener) {
    // The edit moves to the draft box of the store it lies in. A message in any other store keeps
    // its box.
    if (record->Location() == MEC_LOCATION_PC) record->fields.uBoxID = m_pOpener->Model().BoxIds()[1];
    if (record->Location() == MEC_LOCATION_PHONE) record->fields.uBoxID = m_pOpener->Model().BoxIds()[5];
  }
  record->fields.eType = MEC_MSG_SMS;
  SmsCount count;
  CountSmsSegments(content, count);
  record->fields.uConcatSum = static_cast<uint32_t>(m_nLatestSegments);
  record->fields.uIsConcat = m_nLatestSegments > 1 ? 1 : 0;

  // A sent or unsent message stays and the edit becomes a new draft; a
  // draft is stored over itself; anything else is not stored.
  const int status = record->Status();
  if (status != MEC_MSG_SENT && status != MEC_MSG_UNSENT && status != MEC_MSG_DRAFT) {
    EndDialog(IDCANCEL);
    return;
  }
  // Decided from the old status, which the next line overwrites.
  const bool replace = status == MEC_MSG_DRAFT;
  record->fields.eStatus = MEC_MSG_DRAFT;
  SaveByJob(std::move(record), replace, [this](std::unique_ptr<StoredMessage> saved, _MEC_ERROR result) {
    if (result != MEC_ERROR_SUCCESS) {
      Notice(u"SMS_DRAFT_NOT_SAVED");
      return;
    }
    Report(std::move(saved), true);
    EndDialog(IDCANCEL);
  });
}

// Stores the record on a job so the window keeps responding, then passes the record and the
// store's answer to ended. SetSaving(false) runs before ended on both paths, so a notice or a
// close meets a dialog that is unlocked again.
void CMessagesPaneNewDlg::SaveByJob(std::unique_ptr<StoredMessage> record, bool replace, SaveEnded ended) {
  struct Save {
    std::unique_ptr<StoredMessage> record;
    _MEC_ERROR result = MEC_ERROR_FAILURE;
  };
  // Shared by the job and its end handler, so the record lives as long as either needs it. The
  // result begins as a failure, and stays one if the store was never asked.
  auto save = std::make_shared<Save>();
  save->record = std::move(record);
  SetSaving(true);
  // Registered before Start, so that even a job that ends at once finds its handler.
  m_storeJob.OnEnd([this, save, ended](const toolkit::JobResult&) {
    SetSaving(false);
    ended(std::move(save->record), save->result);
  });
  const bool started = m_storeJob.Start([save, replace](toolkit::JobContext&) {
    // The store's answer travels in save->result. The job's own return value says only that it
    // ran, and the end handler ignores it.
    save->result = replace ? MessagesModel::Replace(*save->record) : MessagesModel::Save(*save->record);
    return MEC_ERROR_SUCCESS;
  });
  // When the job cannot start, the caller still gets its answer, as busy, and is handled like any
  // other failed save.
  if (!started) {
    SetSaving(false);
    ended(std::move(save->record), MEC_ERROR_BUSY);
  }
}

void CMessagesPaneNewDlg::SetSaving(bool saving) {
  m_bSaving = saving;
  // The busy sign: the Save button says the store is answering, and
  // nothing that would change or close the message is offered meanwhile.
  m_btSave.SetWindowText(GetString(saving ? u"SMS_BTN_SAVING" : u"SMS_BTN_NEW_SAVE"));
  for (CWnd* c : std::initializer_list<CWnd*>{&m_btClose, &m_btCancel, &m_btSearch, &m_edReceivers, &m_edContent})
    c->EnableWindow(saving ? FALSE : TRUE);
  if (saving) {
    m_btSave.EnableWindow(FALSE);
    m_btSend.EnableWindow(FALSE);
  } else {
    // The order matters: OnContentChange enables Send from the text and connection alone, and
    // UpdateSendButton then also asks for receivers.
    OnContentChange();
    UpdateSendButton();
  }
}

void CMessagesPaneNewDlg::Report(std::unique_ptr<StoredMessage> record, bool saved) {
  // Without an opener window nobody takes the record, and it is freed on return.
  if (!m_pOpener || !m_pOpener->GetSafeHwnd()) return;
  if (!saved) {
    m_pOpener->SendMessage(kMsgComposeSaved, 0, 0);
    return;
  }
  // The opener answers 1 when it took the record over.
  if (m_pOpener->SendMessage(kMsgComposeSaved, reinterpret_cast<WPARAM>(record.get()), 1) == 1) record.release();
}

// ------------------------------------------------------------------ send

void CMessagesPaneNewDlg::OnSend() {
  // The added separator closes the last entry, so n separators mean n entries to check. "A;B"
  // becomes "A;B;" with two entries; "A;" becomes "A;;", whose empty second entry is skipped.
  const std::u16string receivers = Text(ReceiversText()) + u";";
  const int n = CountChar(receivers, u';');
  for (int i = 0; i < n; ++i) {
    const std::u16string entry = EntryAt(receivers, i);
    // One number that is too long stops the whole send, before any control or flag has changed.
    if (!entry.empty() && NumberOf(entry).size() > kMaxNumberLength) {
      Notice(u"PB_MSG_INVALID_NUMBER");
      return;
    }
  }
  // From here on the flag keeps the change handlers from enabling Send again and keeps OnTimer
  // from closing the dialog.
  m_bSending = 1;
  m_btSend.SetWindowText(GetString(u"SMS_BTN_SENDING"));
  // Looks every 500 milliseconds whether the send is over.
  SetTimer(kCloseTimer, 500);
  for (CWnd* c : std::initializer_list<CWnd*>{&m_btClose, &m_btSave, &m_btSend, &m_btCancel, &m_btSearch,
                                              &m_edReceivers, &m_edContent}) {
    c->EnableWindow(FALSE);
  }
  // Started last, when the fields are already locked and the user can no longer change the text.
  StartSendThread();
}

// Closes the dialog at the first tick after m_bSending has cleared. The timer is stopped first, so
// no further tick follows the close.
void CMessagesPaneNewDlg::OnTimer(UINT_PTR id) {
  if (id != kCloseTimer || m_bSending) return;
  KillTimer(kCloseTimer);
  EndDialog(IDCANCEL);
}

// --------------------------------------------------------------- window

BOOL CMessagesPaneNewDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CMessagesPaneNewDlg::OnNcHitTest(CPoint point) {
  // The template has no WS_CAPTION, so the standard hit test finds no title bar. CaptionHitTest
  // gets that answer and makes the final decision.
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

LRESULT CMessagesPaneNewDlg::OnApplyTextsMessage(WPARAM, LPARAM) {
  ApplyTexts();
  // The contact picker is a window of its own, so the change of texts is passed on to it.
  PostToOwnWindowsOfRole(kPickerRole, kMsgApplyTexts);
  return 1;
}

// The phone went away: nothing can be sent from this dialog any more.
LRESULT CMessagesPaneNewDlg::OnDeviceState(WPARAM, LPARAM) {
  // The button checks ask for exactly 1, so with 2 stored, later typing cannot enable Send again.
  m_nConnectState = 2;
  m_btSend.EnableWindow(FALSE);
  return 1;
}
