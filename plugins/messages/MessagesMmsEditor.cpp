// The MMS composer's side of the messages window: starting the composer
// with an argument vector, the hidden window that takes its notices, and
// saving or sending what it composed. A composed file is copied into
// "MMSData" of the user's private data folder with a time-stamped name; a
// copy no store keeps is removed.
#include "plugins/messages/MessagesMmsEditor.h"

#include "platform/core/launch.h"
#include "platform/core/utf.h"
#include "platform/window/window.h"
#include "plugins/messages/ComposedMms.h"
#include "plugins/messages/MessagesContactPicker.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesDialogs.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "plugins/messages/MessagesSend.h"
#include "plugins/messages/MmsEditorLink.h"

using namespace messages;

namespace {

// wParam of the messages the hidden window posts: what the owner does.
constexpr WPARAM kDoSend = 1132, kDoSave = 1131, kDoPick = 1135, kDoClosed = 1138;
constexpr UINT kPickerClose = 1139;
// The phone refused the message: its store is full.
constexpr int kStoreFullResult = 4108;

std::string Narrow(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

}  // namespace

BEGIN_MESSAGE_MAP(CUIMsgDlg, CDialog)
ON_WM_COPYDATA()
END_MESSAGE_MAP()

BOOL CUIMsgDlg::OnCopyData(CWnd* from, COPYDATASTRUCT* data) {
  const BOOL result = CDialog::OnCopyData(from, data);
  if (!m_pOwner || !data) return result;
  const DWORD sender = velmar::CurrentMessageSenderProcessId();
  const std::optional<EditorTexts> notice = ReadEditorNotice(data->lpData, data->cbData);
  if (!notice) return result;
  const bool handsOver = notice->operation == kEditorSend || notice->operation == kEditorSave;
  // Only the composer this window's owner started may hand it anything.
  // Any other composer's Send or Save is answered all the same: it waits
  // for the answer with Save and Send off.
  if (!m_pOwner->Composed().FromComposer(sender)) {
    if (handsOver) CMessagesPaneDlg::AnswerComposerProcess(sender, mmslink::kDraftNotStored);
    return result;
  }
  HWND owner = m_pOwner->GetSafeHwnd();
  switch (notice->operation) {
    case kEditorSend:
    case kEditorSave: {
      const std::string work = Narrow(m_pOwner->ProgramFolder()) + "/" + kComposerWorkFolder;
      if (!FileInsideFolder(velmar::Utf16ToUtf8(notice->path), work)) {
        // Our composer, whose Send or Save waits for an answer: nothing
        // was taken.
        CMessagesPaneDlg::AnswerComposerProcess(sender, mmslink::kDraftNotStored);
        return result;
      }
      m_pOwner->Composed().TakeTexts(*notice, sender);
      if (notice->operation == kEditorSend) {
        ::PostMessageW(owner, kMsgEditorSend, kDoSend, 0);
      } else {
        ::PostMessageW(owner, kMsgEditorSave, kDoSave, 0);
      }
      break;
    }
    case kEditorPick: ::PostMessageW(owner, kMsgEditorPick, kDoPick, 0); break;
    case kEditorClosing: ::PostMessageW(owner, kMsgEditorClosed, kDoClosed, 0); break;
    default: break;
  }
  return result;
}

// ------------------------------------------------------------ starting

void CMessagesPaneDlg::OnNewMms() {
  m_composed.SetEditMode(false);
  StartMmsEditor();
}

void CMessagesPaneDlg::StartMmsEditor() {
  const std::string program = Narrow(m_strProgramFolder) + "/" + kComposerProgram;
  const pid_t pid = velmar::launch::Start(NewMmsArguments(program, m_nConnectionState == kLinkUp));
  m_composed.ComposerStarted(pid);
}

void CMessagesPaneDlg::OpenMmsEditor(const CString& subject, const CString& path, const CString& receivers) {
  const std::string program = Narrow(m_strProgramFolder) + "/" + kComposerProgram;
  const pid_t pid = velmar::launch::Start(OpenMmsArguments(program, path.GetString(), subject.GetString(),
                                                           receivers.GetString(), m_nConnectionState == kLinkUp));
  m_composed.ComposerStarted(pid);
}

LRESULT CMessagesPaneDlg::OnEditorNotice(WPARAM wParam, LPARAM) {
  switch (wParam) {
    case kDoSend: SendComposedMms(); break;
    case kDoSave: SaveComposedMms(); break;
    case kDoClosed:
      if (HWND picker = FindOwnWindowOfRole(kPickerRole)) ::SendMessageW(picker, kPickerClose, 0, 0);
      break;
    case kDoPick: {
      // The composer's Receivers: the picker the compose dialog's Search
      // opens; its OK hands the numbers to the composer on the clipboard.
      CMessagesPaneSearchPBDlg picker(nullptr, m_nConnectionState);
      picker.DoModal();
      break;
    }
    default: break;
  }
  return 1;
}

// ------------------------------------------------------ the composed file

// The composer is answered as soon as the outcome is known, before any box
// that says it here: a box left open must not hold the composer's answer.
void CMessagesPaneDlg::SaveComposedMms() {
  m_model.SetPending(1);
  const int store = m_model.CurrentStore();
  const ComposedMms::DraftPlan plan = m_composed.PlanDraft(store);
  if (plan.roomStore >= 0 && IsStoreFull(plan.roomStore)) {
    AnswerComposer(mmslink::kDraftRefused);
    SendNotice(plan.fullKey);
    return;
  }
  const std::string copy = m_composed.CopyComposedFile();
  if (copy.empty()) return AnswerComposer(mmslink::kDraftNotStored);
  auto record = std::make_unique<StoredMessage>();
  const ComposedMms::DraftStore how = m_composed.DraftRecord(plan, store, m_model.BoxIds(), copy, *record);
  _MEC_ERROR result = MEC_ERROR_FAILURE;
  if (how != ComposedMms::DraftStore::None) result = SaveByJob(*record, how == ComposedMms::DraftStore::Replace);
  if (!plan.edit && static_cast<int>(result) == kStoreFullResult) {
    ComposedMms::RemoveCopy(copy);
    AnswerComposer(mmslink::kDraftRefused);
    CMessagesPaneCapacityFullDlg full(this);
    full.DoModal();
    return;
  }
  // The edit stays for a save that failed: the composer keeps the message
  // and its Save comes again for the same message.
  if (result != MEC_ERROR_SUCCESS) {
    ComposedMms::RemoveCopy(copy);
    AnswerComposer(mmslink::kDraftNotStored);
    ::SendMessageW(GetSafeHwnd(), kMsgComposeSaved, 0, 0);
    return;
  }
  AnswerComposer(mmslink::kDraftStored);
  const bool inPlace = how == ComposedMms::DraftStore::Replace;
  m_composed.DraftHandled(plan, inPlace);
  const StoredMessage synced = *record;
  ::SendMessageW(GetSafeHwnd(), kMsgComposeSaved, reinterpret_cast<WPARAM>(record.release()), 1);
  if (inPlace) SyncMessageData(synced);
}

void CMessagesPaneDlg::AnswerComposer(mmslink::DraftFiled filed) {
  // The composer whose notice this was, and no other window of its class.
  if (m_composed.FromComposer(m_composed.NoticeFrom())) AnswerComposerProcess(m_composed.NoticeFrom(), filed);
}

void CMessagesPaneDlg::AnswerComposerProcess(DWORD pid, mmslink::DraftFiled filed) {
  for (HWND composer = ::FindWindowExW(nullptr, nullptr, mmslink::kComposerWindowClass, nullptr); composer;
       composer = ::FindWindowExW(nullptr, composer, mmslink::kComposerWindowClass, nullptr)) {
    DWORD owner = 0;
    if (pid && ::GetWindowThreadProcessId(composer, &owner) && owner == pid) {
      ::PostMessageW(composer, mmslink::kMsgDraftFiled, filed, 0);
      return;
    }
  }
}

void CMessagesPaneDlg::SendComposedMms() {
  if (const char16_t* refusal = ComposedMms::SendRefusal(m_composed.Receivers())) {
    AnswerComposer(mmslink::kDraftRefused);
    SendNotice(refusal);
    return;
  }
  int sim = 0;
  // The user declined the SIM choice here: the composer keeps the message.
  if (!ChooseSendSim(sim)) return AnswerComposer(mmslink::kDraftRefused);
  Notices().OpenProgress(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 11, 1);
  const std::string copy = m_composed.CopyComposedFile();
  if (copy.empty()) {
    Notices().CloseProgress();
    return AnswerComposer(mmslink::kDraftNotStored);
  }
  const int store = m_model.CurrentStore();
  const SendBoxes boxes = BoxesOfStore(m_model.BoxIds(), ComposedMms::TargetStore(store));
  auto record = std::make_unique<StoredMessage>(m_composed.SendRecord(store, m_model.BoxIds(), sim, copy));
  Notices().StepProgress(0);
  // The draft that was edited goes once the message that replaces it is
  // filed.
  const std::optional<StoredMessage> edited = m_composed.ReplacedDraft();
  _MEC_ERROR result = MEC_ERROR_FAILURE;
  bool filed = false, draftDeleted = false;
  RunStoreJob([&](toolkit::JobContext&) {
    result = MessagesModel::Send(*record);
    filed = FileSendOutcome(*record, result, boxes);
    if (filed && edited) draftDeleted = MessagesModel::DeleteStored(*edited) == MEC_ERROR_SUCCESS;
    return MEC_ERROR_SUCCESS;
  });
  m_strSendProgress.Empty();
  if (draftDeleted) m_model.RemoveFromStore(edited->Location(), edited->fields.uIndex, edited->fields.eType);
  m_composed.SendHandled();
  if (!filed) {
    ComposedMms::RemoveCopy(copy);
    record.reset();
  }
  // Sent, or filed where it can be sent again: the composer may end.
  AnswerComposer(filed ? mmslink::kDraftStored : mmslink::kDraftNotStored);
  Notices().StepProgress(1);
  const std::u16string text = SendReportText(1, 1, result == MEC_ERROR_SUCCESS ? kSendDone : kSendFailed);
  ::SendMessageW(GetSafeHwnd(), kMsgSendProgress, reinterpret_cast<WPARAM>(record.release()),
                 reinterpret_cast<LPARAM>(text.c_str()));
}
