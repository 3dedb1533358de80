// The MMS composer's side of the messages window: starting the composer
// with an argument vector, the hidden window that takes its notices, and
// saving or sending what it composed. A composed file is copied into
// "MMSData" of the user's private data folder with a time-stamped name; a
// copy no store keeps stays, named, as the composer has ended.
#include "plugins/messages/MessagesMmsEditor.h"

#include <set>

#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/window.h"
#include "plugins/messages/ComposedMms.h"
#include "plugins/messages/KeptHandOvers.h"
#include "plugins/messages/MessagesBackup.h"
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
// The refusal of every hand-over while "MMSHandOver" is no private folder.
constexpr const char16_t* kFolderNotPrivate = u"SMS_MMS_HANDOVER_FOLDER_NOT_PRIVATE";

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
    if (handsOver) CMessagesPaneDlg::AnswerComposerProcess(sender, mmslink::kDraftNotStored, notice->handOver);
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
        CMessagesPaneDlg::AnswerComposerProcess(sender, mmslink::kDraftNotStored, notice->handOver);
        return result;
      }
      m_pOwner->TakeHandOver(*notice, sender);
      break;
    }
    case kEditorPick: ::PostMessageW(owner, kMsgEditorPick, kDoPick, 0); break;
    case kEditorClosing: ::PostMessageW(owner, kMsgEditorClosed, kDoClosed, static_cast<LPARAM>(sender)); break;
    default: break;
  }
  return result;
}

// ------------------------------------------------------------ starting

void CMessagesPaneDlg::OnNewMms() {
  if (RaiseOpenComposer()) return;
  m_composed.SetEditMode(false);
  StartMmsEditor();
}

HWND CMessagesPaneDlg::ComposerWindowOf(const std::function<bool(DWORD)>& ofProcess) {
  for (HWND composer = ::FindWindowExW(nullptr, nullptr, mmslink::kComposerWindowClass, nullptr); composer;
       composer = ::FindWindowExW(nullptr, composer, mmslink::kComposerWindowClass, nullptr)) {
    DWORD owner = 0;
    if (::GetWindowThreadProcessId(composer, &owner) && ofProcess(owner)) return composer;
  }
  return nullptr;
}

bool CMessagesPaneDlg::RaiseOpenComposer() {
  // The composer started now ends at once and brings the open one to the
  // front. The edit stays the open one's: its Save must not become a new
  // draft beside the one it edits, nor go over another message.
  if (!ComposerWindowOf([this](DWORD owner) { return m_composed.FromComposer(owner); })) return false;
  StartMmsEditor();
  return true;
}

void CMessagesPaneDlg::StartMmsEditor() {
  const std::string program = Narrow(m_strProgramFolder) + "/" + kComposerProgram;
  const pid_t pid = velmar::launch::Start(NewMmsArguments(program, m_nConnectionState == kLinkUp));
  m_composed.ComposerStarted(pid);
  // A new message: nothing an ended run of this process id edited.
  if (pid <= 0) return;
  m_composed.DropEdit(static_cast<uint32_t>(pid));
  ForgetEditBinding(static_cast<uint32_t>(pid));
}

void CMessagesPaneDlg::OpenMmsEditor(const CString& subject, const CString& path, const CString& receivers,
                                     const StoredMessage* edit) {
  const std::string program = Narrow(m_strProgramFolder) + "/" + kComposerProgram;
  const pid_t pid = velmar::launch::Start(OpenMmsArguments(program, path.GetString(), subject.GetString(),
                                                           receivers.GetString(), m_nConnectionState == kLinkUp));
  m_composed.ComposerStarted(pid);
  // The edit is this run's, and only its hand-over works on it.
  // Kept beside the records too: a main program that ends while the
  // composer stays open leaves the next one the message it replaces.
  if (pid <= 0) return;
  if (edit) {
    m_composed.Edit(static_cast<uint32_t>(pid), *edit);
    KeepEditBinding(static_cast<uint32_t>(pid), *edit);
  } else {
    m_composed.DropEdit(static_cast<uint32_t>(pid));
    ForgetEditBinding(static_cast<uint32_t>(pid));
  }
}

LRESULT CMessagesPaneDlg::OnEditorNotice(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case kDoSend:
    case kDoSave: CarryOutHandOver(); break;
    case kDoClosed:
      // That run's edit ends with it.
      m_composed.DropEdit(static_cast<uint32_t>(lParam));
      ForgetEditBinding(static_cast<uint32_t>(lParam));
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

// A Send or a Save is taken (and the composer answered) as soon as its file
// is copied, inside the composer's notice: a SIM choice, a store or a send
// that takes long never holds the composer, which ends then, and this
// window tells their outcome as it tells its other sends and stores. What
// can be refused without waiting (the receivers, a store full by count) is
// refused here, its notice shown from the queue.
void CMessagesPaneDlg::TakeHandOver(const EditorTexts& notice, DWORD sender) {
  uint32_t taken = 0;
  if (m_composed.TakenFrom(sender, taken)) {
    // This run's message is already here (a hand-over the composer gave up
    // on, taken after all): it goes once.
    AnswerComposerProcess(sender, mmslink::kDraftStored, taken);
    return;
  }
  const bool send = notice.operation == kEditorSend;
  ComposedMms::HandOver handOver{notice, sender, {}, {}, nullptr, std::nullopt};
  // The message this composer was opened for, and no other composer's:
  // for one left open across a restart, as the run before kept it.
  if (const StoredMessage* edit = m_composed.EditOf(sender)) handOver.edit = *edit;
  else handOver.edit = AdoptedEdit(sender);
  if (!RefusedHandOverFolder().empty()) {
    // Nothing can be kept where the program keeps what it takes: the
    // composer keeps the message, and the user is told why and what to do.
    handOver.refusal = kFolderNotPrivate;
  } else if (send) {
    handOver.refusal = ComposedMms::SendRefusal(notice.receivers);
  } else {
    m_model.SetPending(1);
    const ComposedMms::DraftPlan plan =
        ComposedMms::PlanDraft(m_model.CurrentStore(), handOver.edit ? &*handOver.edit : nullptr);
    if (plan.roomStore >= 0 && IsStoreFull(plan.roomStore)) handOver.refusal = plan.fullKey;
  }
  if (!handOver.refusal) {
    // The message is held once its copy and its record are written: from
    // then on no end of this program loses it.
    handOver.copy = ComposedMms::CopyComposedFile(notice);
    const SimChoice sim = ReadSimChoice();
    if (!handOver.copy.empty()) {
      KeptHandOver kept{handOver.copy, send, sim.ask ? 0 : sim.sim, ComposedMms::TargetStore(m_model.CurrentStore())};
      if (handOver.edit) KeepEditTarget(*handOver.edit, kept);
      handOver.record = KeepHandOver(kept);
    }
    if (handOver.record.empty()) {
      ComposedMms::RemoveCopy(handOver.copy);
      AnswerComposerProcess(sender, mmslink::kDraftNotStored, notice.handOver);
      return;
    }
  }
  AnswerComposerProcess(sender, handOver.refusal ? mmslink::kDraftRefused : mmslink::kDraftStored, notice.handOver);
  // The record carries the edit now.
  if (!handOver.copy.empty()) ForgetEditBinding(sender);
  m_composed.Queue(std::move(handOver));
  ::PostMessageW(GetSafeHwnd(), send ? kMsgEditorSend : kMsgEditorSave, send ? kDoSend : kDoSave, 0);
}

std::optional<StoredMessage> CMessagesPaneDlg::AdoptedEdit(DWORD sender) {
  KeptHandOver target;
  if (!ReadEditBinding(sender, target)) return std::nullopt;
  for (const MessageRef& m : m_model.StoreCopy(target.editLocation))
    if (IsEditTarget(target, *m)) return *m;
  // Gone from its store, or not read yet: a new message, over nothing.
  return std::nullopt;
}

void CMessagesPaneDlg::CarryOutHandOver() {
  // One at a time: a hand-over taken while another is carried out waits in
  // the queue, and the running one's end carries it out.
  if (m_bHandOverBusy) return;
  // Refusals are told and the queue goes on; a save or send goes on once
  // its job has ended.
  while (!m_bHandOverBusy) {
    const std::optional<ComposedMms::HandOver> next = m_composed.NextHandOver();
    if (!next) return;
    if (next->refusal == kFolderNotPrivate) Notices().Notice(FolderNotice(), GetString(u"MAIN_LAB_TITLE_STR"), 1);
    else if (next->refusal) SendNotice(next->refusal);
    else if (next->texts.operation == kEditorSend) SendComposedMms(next->copy, next->record, next->edit);
    else SaveComposedMms(next->copy, next->record, next->edit);
  }
}

CString CMessagesPaneDlg::FolderNotice() {
  CString text = GetString(kFolderNotPrivate);
  text.Replace(u"%s", CString(velmar::Utf8ToUtf16(RefusedHandOverFolder()).c_str()));
  return text;
}

void CMessagesPaneDlg::RunHandOverJob(toolkit::Job::Work work, const char16_t* busyKey, std::function<void()> ended) {
  // The phone may keep its answer until the device layer's bound: the
  // window goes on taking input meanwhile and shows that it is busy; what
  // the outcome changes is done when the job's end comes.
  m_bHandOverBusy = true;
  ShowBusySign(busyKey);
  m_handOverJob.OnEnd([this, ended = std::move(ended)](const toolkit::JobResult&) {
    m_bHandOverBusy = false;
    ShowBusySign(nullptr);
    ended();
    // Every hand-over taken meanwhile waits in the queue: the next one goes on.
    if (m_composed.HandOverWaits()) ::PostMessageW(GetSafeHwnd(), kMsgEditorSave, kDoSave, 0);
  });
  if (!m_handOverJob.Start(std::move(work))) {
    // Never while one runs (the flag above keeps the next one waiting).
    m_bHandOverBusy = false;
    ShowBusySign(nullptr);
    ended();
  }
}

const char16_t* CMessagesPaneDlg::SavingKey(int location) {
  return location == MEC_LOCATION_PC ? u"SMS_MMS_SAVING_PC" : u"SMS_MMS_SAVING_ME";
}

void CMessagesPaneDlg::ShowBusySign(const char16_t* key) {
  if (!m_busySign.GetSafeHwnd()) return;
  // The window text too, for what reads the window (assistive readers).
  m_busySign.SetWindowText(key ? GetString(key) : CString());
  if (!key) {
    m_busySign.SetText(CString());
    m_busySign.ShowWindow(SW_HIDE);
    m_busySign.InvalidateParentArea(TRUE);
    return;
  }
  m_busySign.m_nFormat = DT_LEFT;
  m_busySign.SetTextColor(RGB(176, 32, 32));
  m_busySign.SetText(GetString(key));
  m_busySign.ShowWindow(SW_SHOW);
}

void CMessagesPaneDlg::KeptComposedFile(const std::string& copy) {
  CString text = GetString(u"SMS_MMS_KEPT_AS_FILE");
  text.Replace(u"%s", CString(velmar::Utf8ToUtf16(copy).c_str()));
  Notices().Notice(text, GetString(u"MAIN_LAB_TITLE_STR"), 1);
}

void CMessagesPaneDlg::SaveComposedMms(const std::string& copy, const std::string& kept,
                                       const std::optional<StoredMessage>& edited) {
  const int store = m_model.CurrentStore();
  const ComposedMms::DraftPlan plan = ComposedMms::PlanDraft(store, edited ? &*edited : nullptr);
  // The message the composer was opened for, whatever the list shows now,
  // is the one a draft stored over itself replaces in the list.
  struct Save {
    StoredMessage record;
    _MEC_ERROR result = MEC_ERROR_FAILURE;
  };
  auto save = std::make_shared<Save>();
  const ComposedMms::DraftStore how =
      m_composed.DraftRecord(edited ? &*edited : nullptr, store, m_model.BoxIds(), copy, save->record);
  const bool inPlace = how == ComposedMms::DraftStore::Replace;
  auto ended = [this, save, plan, edited, inPlace, copy, kept] {
    // The composer has ended: a draft no store took is in its copy alone,
    // which stays and is named.
    if (save->result != MEC_ERROR_SUCCESS) {
      if (!plan.edit && static_cast<int>(save->result) == kStoreFullResult) {
        CMessagesPaneCapacityFullDlg full(this);
        full.DoModal();
      }
      m_composedSaveEdit = plan.edit;
      ::SendMessageW(GetSafeHwnd(), kMsgComposeSaved, 0, 0);
      m_composedSaveEdit.reset();
      KeptComposedFile(copy);
      return;
    }
    // Held by a store: its record goes before anything is said, so a
    // program that ends meanwhile leaves no second draft of it.
    ForgetHandOver(kept);
    const StoredMessage synced = save->record;
    m_replacedBySave = inPlace ? edited : std::nullopt;
    m_composedSaveEdit = inPlace;
    ::SendMessageW(GetSafeHwnd(), kMsgComposeSaved, reinterpret_cast<WPARAM>(new StoredMessage(save->record)), 1);
    m_composedSaveEdit.reset();
    m_replacedBySave.reset();
    if (inPlace) SyncMessageData(synced);
  };
  if (how == ComposedMms::DraftStore::None) return ended();
  RunHandOverJob(
      [save, inPlace](toolkit::JobContext&) {
        save->result = inPlace ? MessagesModel::Replace(save->record) : MessagesModel::Save(save->record);
        return MEC_ERROR_SUCCESS;
      },
      SavingKey(save->record.Location()), std::move(ended));
}

void CMessagesPaneDlg::AnswerComposerProcess(DWORD pid, mmslink::DraftFiled filed, uint32_t handOver) {
  if (HWND composer = ComposerWindowOf([pid](DWORD owner) { return pid && owner == pid; }))
    ::PostMessageW(composer, mmslink::kMsgDraftFiled, filed, static_cast<LPARAM>(handOver));
}

void CMessagesPaneDlg::SendComposedMms(const std::string& copy, const std::string& kept,
                                       const std::optional<StoredMessage>& edited) {
  const int store = m_model.CurrentStore();
  const int target = ComposedMms::TargetStore(store);
  const SendBoxes boxes = BoxesOfStore(m_model.BoxIds(), target);
  int sim = 0;
  const bool chosen = ChooseSendSim(sim);
  struct Send {
    StoredMessage record;
    // The draft that was edited goes once the message that replaces it is
    // filed.
    std::optional<StoredMessage> edited;
    _MEC_ERROR result = MEC_ERROR_FAILURE;
    bool filed = false, draftDeleted = false, full = false;
  };
  auto send = std::make_shared<Send>();
  send->record = m_composed.SendRecord(store, m_model.BoxIds(), sim, copy);
  send->edited = ComposedMms::ReplacedDraft(edited ? &*edited : nullptr);
  if (chosen) {
    Notices().OpenProgress(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 11, 1);
    Notices().StepProgress(0);
  }
  auto ended = [this, send, chosen, copy, kept] {
    // Sent, or held by a store: its record goes before anything is said.
    if (send->filed) ForgetHandOver(kept);
    m_strSendProgress.Empty();
    if (send->draftDeleted)
      m_model.RemoveFromStore(send->edited->Location(), send->edited->fields.uIndex, send->edited->fields.eType);
    if (chosen) Notices().StepProgress(1);
    const int outcome = !chosen ? kSendNotTried : send->result == MEC_ERROR_SUCCESS ? kSendDone : kSendFailed;
    const std::u16string text = SendReportText(1, 1, outcome);
    ::SendMessageW(GetSafeHwnd(), kMsgSendProgress,
                   reinterpret_cast<WPARAM>(send->filed ? new StoredMessage(send->record) : nullptr),
                   reinterpret_cast<LPARAM>(text.c_str()));
    // No store took the message: its copy is all there is of it.
    if (!send->filed) KeptComposedFile(copy);
  };
  RunHandOverJob(
      [send, boxes, target, chosen](toolkit::JobContext&) {
        if (chosen) {
          send->result = MessagesModel::Send(send->record);
          send->filed = FileSendOutcome(send->record, send->result, boxes, target);
        } else {
          // The SIM choice declined: not sent, kept as a draft of the store
          // it was to go from (the composer has ended). That draft holds the
          // edit, so the draft that was edited goes once it is filed, as
          // after a send: two drafts of one message would be left otherwise.
          send->filed = FileNotTried(send->record, boxes, target, send->full);
        }
        if (send->filed && send->edited)
          send->draftDeleted = MessagesModel::DeleteStored(*send->edited) == MEC_ERROR_SUCCESS;
        return MEC_ERROR_SUCCESS;
      },
      chosen ? u"SMS_MMS_SENDING" : SavingKey(target), std::move(ended));
}

// ------------------------------------- hand-overs a run before left

CMessagesPaneDlg::Held CMessagesPaneDlg::HeldAlready(const KeptHandOver& kept, const KeptTexts& texts, bool linked,
                                                     std::set<uint32_t>& matchedOnPhone) {
  // The PC's store exactly: a message there names the copy (a draft
  // stored, a send filed).
  const std::u16string copy = velmar::Utf8ToUtf16(kept.copy);
  for (const int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE})
    for (const MessageRef& m : m_model.StoreCopy(location))
      if (m->fields.eType == MEC_MSG_MMS && m->data == copy) return Held::Yes;
  if (kept.store != MEC_LOCATION_PHONE) {
    // A send from the PC leaves no copy on the phone: whether it went before
    // the program ended cannot be known.
    return kept.send ? Held::Unknown : Held::No;
  }
  if (!linked || m_model.StoreNotRead(MEC_LOCATION_PHONE)) return Held::Unknown;
  // The phone's drafts and sent messages keep what the PC wrote of the
  // copy: its body, under the subject. Each of them stands for one record.
  std::string bytes;
  {
    const velmar::BoundedRead read = velmar::ReadRegularFile(kept.copy, 16u << 20);
    if (read.status != velmar::BoundedRead::kRead) return Held::Unknown;
    bytes = read.bytes;
  }
  const uint32_t offset = MmsBodyOffset(kept.copy, static_cast<uint32_t>(bytes.size()));
  if (offset == 0 || offset >= bytes.size()) return Held::Unknown;
  const std::string body = bytes.substr(offset);
  const SendBoxes boxes = BoxesOfStore(m_model.BoxIds(), MEC_LOCATION_PHONE);
  bool unread = false;
  for (const MessageRef& m : m_model.StoreCopy(MEC_LOCATION_PHONE)) {
    if (m->fields.eType != MEC_MSG_MMS || m->title != texts.subject || matchedOnPhone.count(m->fields.uIndex)) continue;
    if (m->fields.uBoxID != boxes.draft && m->fields.uBoxID != boxes.sent) continue;
    StoredMessage fetched = *m;
    fetched.data.clear();
    fetched.hasData = false;
    if (!FetchMmsByJob(fetched) || fetched.data.empty()) {
      unread = true;
      continue;
    }
    const std::string path = velmar::Utf16ToUtf8(fetched.data);
    const velmar::BoundedRead read = velmar::ReadRegularFile(path, 16u << 20);
    // Fetched only to be compared.
    ComposedMms::RemoveCopy(path);
    if (read.status == velmar::BoundedRead::kRead && read.bytes == body) {
      matchedOnPhone.insert(m->fields.uIndex);
      return Held::Yes;
    }
  }
  return unread ? Held::Unknown : Held::No;
}

LRESULT CMessagesPaneDlg::OnFileKeptHandOvers(WPARAM, LPARAM) {
  FileKeptHandOvers();
  return 1;
}

void CMessagesPaneDlg::FileKeptHandOvers() {
  // Once the phone's folders are known: a load that runs posts this again
  // at its end.
  if (m_bKeptFiled || m_load.Running()) return;
  m_bKeptFiled = true;
  ForgetEndedEditBindings();
  std::vector<std::string> refused;
  std::vector<KeptHandOver> kept = ReadKeptHandOvers(refused);
  // This run's own are carried out from its queue.
  std::erase_if(kept, [this](const KeptHandOver& k) { return m_composed.OwnRecord(k.file); });
  CString told;
  auto tell = [&told](const CString& line) {
    if (!told.IsEmpty()) told += u"\r\n\r\n";
    told += line;
  };
  // A folder that cannot be used: said with its name and what to do, and
  // the records in it named, none read.
  if (const std::string folder = RefusedHandOverFolder(); !folder.empty()) {
    tell(FolderNotice());
    CString names;
    for (const std::string& file : RecordsIn(folder)) names += u"\r\n" + CString(velmar::Utf8ToUtf16(file).c_str());
    if (!names.IsEmpty()) {
      CString line = GetString(u"SMS_MMS_HANDOVER_FOLDER_RECORDS");
      line.Replace(u"%s", names);
      tell(line);
    }
  }
  bool filed = false;
  std::set<uint32_t> matchedOnPhone;
  for (const KeptHandOver& k : kept) {
    KeptTexts texts;
    if (!ReadKeptTexts(k.copy, texts)) {
      refused.push_back(k.file);
      continue;
    }
    const bool linked = m_nConnectionState == kLinkUp && m_model.BoxIds()[5] != 0;
    const bool phone = k.store == MEC_LOCATION_PHONE && linked;
    CString line;
    // The record goes only once a store or the phone holds the message,
    // so a program that ended in between left it with its message held.
    const Held held = HeldAlready(k, texts, linked, matchedOnPhone);
    if (held == Held::Yes) {
      ForgetHandOver(k.file);
      line.Format(GetString(u"SMS_MMS_HANDOVER_HELD"), texts.subject.c_str(), texts.receivers.c_str());
      tell(line);
      continue;
    }
    // An edited draft is replaced by it, wherever the run before edited it
    // (the record says which), never another message.
    std::optional<StoredMessage> target;
    if (k.edited && k.editStatus == MEC_MSG_DRAFT && (k.editLocation == MEC_LOCATION_PC || linked))
      for (const MessageRef& m : m_model.StoreCopy(k.editLocation))
        if (IsEditTarget(k, *m)) target = *m;
    const int location = target ? target->Location() : phone ? MEC_LOCATION_PHONE : MEC_LOCATION_PC;
    StoredMessage record =
        ComposedMms::MessageDraft(k.copy, texts.receivers, texts.subject, k.sim, location, m_model.BoxIds());
    if (target) {
      record = *target;
      ComposedMms::FillMessage(record, k.copy, texts.receivers, texts.subject);
    }
    if (SaveByJob(record, target.has_value()) == MEC_ERROR_SUCCESS) {
      ForgetHandOver(k.file);
      if (target) m_model.RemoveFromStore(location, target->fields.uIndex, target->fields.eType);
      m_model.AddToStore(location, std::move(record));
      filed = true;
      // Said as not held only where that is known.
      const bool me = location == MEC_LOCATION_PHONE;
      const char16_t* key = held == Held::No ? (me ? u"SMS_MMS_HANDOVER_FILED_ME" : u"SMS_MMS_HANDOVER_FILED_PC")
                                             : (me ? u"SMS_MMS_HANDOVER_MAYBE_ME" : u"SMS_MMS_HANDOVER_MAYBE_PC");
      line.Format(GetString(key), texts.subject.c_str(), texts.receivers.c_str());
    } else {
      line = GetString(u"SMS_MMS_KEPT_AS_FILE");
      line.Replace(u"%s", CString(velmar::Utf8ToUtf16(k.copy).c_str()));
    }
    tell(line);
  }
  // Left as they are: what does not read is not deleted.
  for (const std::string& file : refused) {
    CString line = GetString(u"SMS_MMS_HANDOVER_UNREADABLE");
    line.Replace(u"%s", CString(velmar::Utf8ToUtf16(file).c_str()));
    tell(line);
  }
  if (told.IsEmpty()) return;
  if (filed) {
    UpdateAllTreeCounts();
    if (m_pCurrentFolder) ShowFolderAgain(m_pCurrentFolder->eLocation, m_pCurrentFolder->uBoxID);
  }
  Notices().Notice(told, GetString(u"MAIN_LAB_TITLE_STR"), 1);
}
