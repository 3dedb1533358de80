// The MMS composer's side of the messages window: starting the composer
// with an argument vector, the hidden window that takes its notices, and
// saving or sending what it composed. A composed file is copied into
// "MMSData" of the user's private data folder with a time-stamped name; a
// copy no store keeps is removed.
#include "plugins/messages/MessagesMmsEditor.h"

#include <filesystem>
#include <system_error>

#include "platform/core/filewrite.h"
#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/window.h"
#include "plugins/messages/MessagesBackup.h"
#include "plugins/messages/MessagesContactPicker.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesDialogs.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "plugins/messages/MessagesSend.h"
#include "plugins/messages/MmsEditorLink.h"
#include "ui/smsshared/ReceiversRules.h"

using namespace messages;
using namespace sms;
namespace fs = std::filesystem;

namespace {

// wParam of the messages the hidden window posts: what the owner does.
constexpr WPARAM kDoSend = 1132, kDoSave = 1131, kDoPick = 1135, kDoClosed = 1138;
constexpr UINT kPickerClose = 1139;
// The most receivers of a composed MMS.
constexpr int kMaxMmsReceivers = 10;
// The phone refused the message: its store is full.
constexpr int kStoreFullResult = 4108;

std::string Narrow(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

void RemoveFile(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

bool ReadComposedFile(const std::string& path, std::string& bytes) {
  std::FILE* in = velmar::OpenRegularFileForRead(path);
  if (!in) return false;
  char block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0) bytes.append(block, n);
  const bool ok = !std::ferror(in);
  std::fclose(in);
  return ok;
}

}  // namespace

BEGIN_MESSAGE_MAP(CUIMsgDlg, CDialog)
ON_WM_COPYDATA()
END_MESSAGE_MAP()

BOOL CUIMsgDlg::OnCopyData(CWnd* from, COPYDATASTRUCT* data) {
  const BOOL result = CDialog::OnCopyData(from, data);
  // Only the composer this window's owner started may hand it anything.
  const DWORD sender = velmar::CurrentMessageSenderProcessId();
  if (!m_pOwner || !data || m_pOwner->m_nComposerPid <= 0 || sender != static_cast<DWORD>(m_pOwner->m_nComposerPid))
    return result;
  const std::optional<EditorTexts> notice = ReadEditorNotice(data->lpData, data->cbData);
  if (!notice) return result;
  HWND owner = m_pOwner->GetSafeHwnd();
  switch (notice->operation) {
    case kEditorSend:
    case kEditorSave: {
      const std::string work = Narrow(m_pOwner->m_strProgramFolder) + "/" + kComposerWorkFolder;
      if (!FileInsideFolder(velmar::Utf16ToUtf8(notice->path), work)) return result;
      m_pOwner->m_strEditorSubject = CString(notice->subject.c_str());
      m_pOwner->m_strEditorPath = CString(notice->path.c_str());
      m_pOwner->m_strEditorReceivers = CString(notice->receivers.c_str());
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
  m_bEditMode = 0;
  StartMmsEditor();
}

void CMessagesPaneDlg::StartMmsEditor() {
  const std::string program = Narrow(m_strProgramFolder) + "/" + kComposerProgram;
  const pid_t pid = velmar::launch::Start(NewMmsArguments(program, m_nConnectionState == kLinkUp));
  if (pid > 0) m_nComposerPid = pid;
}

void CMessagesPaneDlg::OpenMmsEditor(const CString& subject, const CString& path, const CString& receivers) {
  const std::string program = Narrow(m_strProgramFolder) + "/" + kComposerProgram;
  const pid_t pid = velmar::launch::Start(OpenMmsArguments(program, path.GetString(), subject.GetString(),
                                                           receivers.GetString(), m_nConnectionState == kLinkUp));
  if (pid > 0) m_nComposerPid = pid;
}

LRESULT CMessagesPaneDlg::OnEditorNotice(WPARAM wParam, LPARAM) {
  switch (wParam) {
    case kDoSend: SendComposedMms(); break;
    case kDoSave: SaveComposedMms(); break;
    case kDoClosed:
      if (HWND picker = FindOwnWindow(u"Chosen Contact")) ::SendMessageW(picker, kPickerClose, 0, 0);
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

std::string CMessagesPaneDlg::CopyComposedFile() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // Beside every other MMS of the suite, in the user's private folder, where
  // a backup's restore takes MMS contents from; owner-only, never in place
  // of a file there.
  std::string bytes;
  if (!ReadComposedFile(Narrow(m_strEditorPath), bytes)) return {};
  return velmar::WriteNewFile(MmsDataFolder(), [&local](int n) { return MmsCopyName(local, n); }, bytes.data(),
                              bytes.size());
}

namespace {

// Fills a record with the composed message: its copy, size, subject,
// receivers and body offset.
void FillComposed(StoredMessage& record, const std::string& copy, const CString& subject, const CString& receivers) {
  std::error_code ec;
  const auto size = fs::file_size(copy, ec);
  record.fields.eType = MEC_MSG_MMS;
  record.to = std::u16string(receivers.GetString()).substr(0, 999);
  record.data = velmar::Utf8ToUtf16(copy);
  record.hasData = true;
  record.fields.uSizeofMsgData = ec ? 0 : static_cast<uint32_t>(size);
  record.title = subject.GetString();
  record.hasTitle = true;
  if (record.fields.uSizeofMsgData)
    record.fields.uMmsOffset = static_cast<uint32_t>(
        CMessagesPaneDlg::GetMmsBodyOffset(CString(record.data.c_str()), static_cast<int>(record.fields.uSizeofMsgData)));
}

}  // namespace

void CMessagesPaneDlg::SaveComposedMms() {
  m_nPending = 1;
  const int store = m_nCurrentStore;
  const bool pc = store == MEC_LOCATION_PC;
  const int target = pc ? MEC_LOCATION_PC : MEC_LOCATION_PHONE;
  std::unique_ptr<StoredMessage> record;
  _MEC_ERROR result = MEC_ERROR_FAILURE;
  std::string copy;
  // Only a draft edited in place replaces its list entry; anything else
  // stored here is a new message beside the one it came from.
  bool inPlace = false;
  if (!m_bEditMode || !m_pEditorRecord) {
    // A SIM shown means the phone memory, which is not counted here.
    if ((store == MEC_LOCATION_PC || store == MEC_LOCATION_PHONE) && IsStoreFull(store)) {
      SendNotice(pc ? u"SMS_COUNT_FULL_PC" : u"SMS_COUNT_FULL_ME");
      return;
    }
    copy = CopyComposedFile();
    if (copy.empty()) return;
    record = std::make_unique<StoredMessage>();
    record->fields.eLocation = target;
    record->fields.uBoxID = BoxesOfStore(m_boxIds, target).draft;
    record->fields.eStatus = MEC_MSG_DRAFT;
    record->fields.uConcatSum = 1;
    FillComposed(*record, copy, m_strEditorSubject, m_strEditorReceivers);
    result = SaveByJob(*record, false);
    if (static_cast<int>(result) == kStoreFullResult) {
      RemoveFile(copy);
      CMessagesPaneCapacityFullDlg full(this);
      full.DoModal();
      return;
    }
  } else {
    record = std::make_unique<StoredMessage>(*m_pEditorRecord);
    if (store == MEC_LOCATION_PC || store == MEC_LOCATION_PHONE) {
      record->fields.eLocation = store;
      record->fields.uBoxID = BoxesOfStore(m_boxIds, store).draft;
    }
    if (m_pSelected) record->fields.eStatus = m_pSelected->Status();
    copy = CopyComposedFile();
    if (copy.empty()) return;
    FillComposed(*record, copy, m_strEditorSubject, m_strEditorReceivers);
    const int status = record->Status();
    if (status >= MEC_MSG_RECEIVED_READ && status <= MEC_MSG_UNSENT) {
      record->fields.eStatus = MEC_MSG_DRAFT;
      result = SaveByJob(*record, false);
    } else if (status == MEC_MSG_DRAFT) {
      result = SaveByJob(*record, true);
      inPlace = true;
    }
    // The hand-back is done: a later save starts from a new edit.
    m_pEditorRecord.reset();
  }
  // The hand-back ends the edit.
  m_bEditMode = inPlace ? 1 : 0;
  if (result != MEC_ERROR_SUCCESS) {
    RemoveFile(copy);
    ::SendMessageW(GetSafeHwnd(), kMsgComposeSaved, 0, 0);
    return;
  }
  const StoredMessage synced = *record;
  ::SendMessageW(GetSafeHwnd(), kMsgComposeSaved, reinterpret_cast<WPARAM>(record.release()), 1);
  if (inPlace) SyncMessageData(synced);
}

void CMessagesPaneDlg::SendComposedMms() {
  const std::u16string receivers = m_strEditorReceivers.GetString();
  const int count = CountEntries(receivers);
  if (count > kMaxMmsReceivers) return SendNotice(u"SMS_CONTENT_ALL_NUM");
  if (count == 0) return SendNotice(u"SMS_CONTACT_NULL");
  int sim = 0;
  if (!ChooseSendSim(sim)) return;
  ShowModalMessageBox(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 8, 11, nullptr, 1, 0);
  const std::string copy = CopyComposedFile();
  if (copy.empty()) {
    CloseWindowCaption();
    return;
  }
  const int store = m_nCurrentStore;
  const int location = store == MEC_LOCATION_PC ? MEC_LOCATION_PC : MEC_LOCATION_PHONE;
  const SendBoxes boxes = BoxesOfStore(m_boxIds, location);
  auto record = std::make_unique<StoredMessage>();
  record->fields.eLocation = location;
  record->fields.uBoxID = boxes.draft;
  record->fields.eStatus = MEC_MSG_DRAFT;
  record->fields.uConcatSum = 1;
  record->fields.eSendKind = sim;
  FillComposed(*record, copy, m_strEditorSubject, m_strEditorReceivers);
  UpdateWindowCaption(0);
  // The draft that was edited goes once the message that replaces it is
  // filed; any other editor record is not this send's.
  const bool replaces = m_bEditMode && m_pEditorRecord && m_pEditorRecord->Status() == MEC_MSG_DRAFT;
  const StoredMessage edited = replaces ? *m_pEditorRecord : StoredMessage();
  _MEC_ERROR result = MEC_ERROR_FAILURE;
  bool filed = false, draftDeleted = false;
  RunStoreJob([&](toolkit::JobContext&) {
    result = MessagesModel::Send(*record);
    filed = FileSendOutcome(*record, result, boxes);
    if (filed && replaces) draftDeleted = MessagesModel::DeleteStored(edited) == MEC_ERROR_SUCCESS;
    return MEC_ERROR_SUCCESS;
  });
  m_strSendProgress.Empty();
  if (draftDeleted) m_model.RemoveFromStore(edited.Location(), edited.fields.uIndex, edited.fields.eType);
  m_pEditorRecord.reset();
  if (!filed) {
    RemoveFile(copy);
    record.reset();
  }
  UpdateWindowCaption(1);
  const std::u16string text = SendReportText(1, 1, result == MEC_ERROR_SUCCESS ? kSendDone : kSendFailed);
  ::SendMessageW(GetSafeHwnd(), kMsgSendProgress, reinterpret_cast<WPARAM>(record.release()),
                 reinterpret_cast<LPARAM>(text.c_str()));
}
