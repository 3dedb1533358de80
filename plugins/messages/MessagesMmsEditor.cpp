// The MMS composer's side of the messages window: starting the composer
// with an argument vector, the hidden window that takes its notices, and
// saving or sending what it composed. A composed file is copied into
// "MMSData" of the user's private data folder with a time-stamped name; a
// copy no store keeps stays, named, as the composer has ended.
#include "plugins/messages/MessagesMmsEditor.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/window.h"
#include "plugins/messages/ComposedMms.h"
#include "plugins/messages/KeptFiling.h"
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
  ComposedMms::HandOver handOver;
  handOver.texts = notice;
  handOver.composer = sender;
  handOver.store = m_model.CurrentStore();
  handOver.sim = ReadSimChoice();
  // The message this composer was opened for, and no other composer's:
  // for one left open across a restart, as the run before kept it, found
  // in its store once that store is read (CarryOutHandOver).
  if (const StoredMessage* edit = m_composed.EditOf(sender)) {
    handOver.edit = *edit;
  } else if (KeptHandOver bound; ReadEditBinding(sender, bound)) {
    handOver.editBinding = bound;
  }
  const bool edit = handOver.edit || handOver.editBinding;
  if (!RefusedHandOverFolder().empty()) {
    // Nothing can be kept where the program keeps what it takes: the
    // composer keeps the message, and the user is told why and what to do.
    handOver.refusal = kFolderNotPrivate;
  } else if (send) {
    handOver.refusal = ComposedMms::SendRefusal(notice.receivers);
  } else {
    m_model.SetPending(1);
    const ComposedMms::DraftPlan plan = ComposedMms::PlanDraft(handOver.store, edit);
    if (plan.roomStore >= 0 && IsStoreFull(plan.roomStore)) handOver.refusal = plan.fullKey;
  }
  if (!handOver.refusal) {
    // The message is held once its copy and its record are written: from
    // then on no end of this program loses it.
    handOver.copy = ComposedMms::CopyComposedFile(notice);
    if (!handOver.copy.empty()) {
      KeptHandOver kept{handOver.copy, send, handOver.sim.ask ? 0 : handOver.sim.sim,
                        ComposedMms::TargetStore(handOver.store)};
      if (handOver.edit) KeepEditTarget(*handOver.edit, kept);
      else if (handOver.editBinding) KeepEditTarget(*handOver.editBinding, kept);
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

void CMessagesPaneDlg::CarryOutHandOver() {
  // One unit at a time, from its start to its end: its SIM choice, its job
  // and its notices let the window take other messages, and a hand-over
  // taken meanwhile waits in the queue until this one has ended
  // (HandOverEnded), which carries on with the next.
  if (m_bHandOverBusy) return;
  // The records a run before left go first, once no load is under way.
  if (m_bKeptDue && !m_load.Running()) {
    m_bKeptDue = false;
    m_bHandOverBusy = true;
    return FileKeptHandOversNow();
  }
  std::optional<ComposedMms::HandOver> next = m_composed.NextHandOver();
  if (!next) return;
  m_bHandOverBusy = true;
  if (next->refusal) {
    // Told, and never stored or sent.
    if (next->refusal == kFolderNotPrivate) Notices().Notice(FolderNotice(), GetString(u"MAIN_LAB_TITLE_STR"), 1);
    else SendNotice(next->refusal);
    return HandOverEnded();
  }
  if (!next->edit && next->editBinding) return FindEditThenCarryOut(std::move(*next));
  CarryOut(*next);
}

void CMessagesPaneDlg::CarryOut(const ComposedMms::HandOver& handOver) {
  if (handOver.texts.operation == kEditorSend) SendComposedMms(handOver);
  else SaveComposedMms(handOver);
}

void CMessagesPaneDlg::HandOverEnded() {
  m_bHandOverBusy = false;
  ShowBusySign(nullptr);
  // Whatever was taken meanwhile goes on now, from the queue.
  if (m_composed.HandOverWaits() || m_bKeptDue) ::PostMessageW(GetSafeHwnd(), kMsgEditorSave, kDoSave, 0);
}

bool CMessagesPaneDlg::PhoneListKnown() const {
  return m_bPhoneLoaded && !m_model.StoreNotRead(MEC_LOCATION_PHONE) && m_model.BoxIds()[5] != 0;
}

void CMessagesPaneDlg::FindEditThenCarryOut(ComposedMms::HandOver handOver) {
  const KeptHandOver bound = *handOver.editBinding;
  const int location = bound.editLocation;
  auto carryOut = [this, bound](ComposedMms::HandOver& h) {
    // Gone from its store, or its store not to be read (the phone not
    // linked): a new message, over nothing.
    for (const MessageRef& m : m_model.StoreCopy(bound.editLocation))
      if (IsEditTarget(bound, *m)) h.edit = *m;
    CarryOut(h);
  };
  auto waiting = std::make_shared<ComposedMms::HandOver>(std::move(handOver));
  // The store the edit names is looked in as it is now: the phone's as the
  // window's load reads it, waited for (never a second load beside it).
  if (location != MEC_LOCATION_PC)
    return AfterPhoneLoad(SavingKey(location), [waiting, carryOut] { carryOut(*waiting); });
  // The PC's read again when it changed since (or was never read: the
  // window not shown yet).
  if (m_model.StoreCurrent(MEC_LOCATION_PC)) return carryOut(*waiting);
  auto read = std::make_shared<MessagesModel::ReadList>();
  read->notRead = true;
  RunHandOverJob(
      [read, location](toolkit::JobContext&) {
        *read = ReadStoreForHandOver(location);
        return MEC_ERROR_SUCCESS;
      },
      SavingKey(location),
      [this, read, waiting, carryOut] {
        TakeStoreRead(*read);
        carryOut(*waiting);
      },
      false);
}

void CMessagesPaneDlg::TakeStoreRead(MessagesModel::ReadList& read) {
  // A store that could not be read leaves the window's list as it was.
  if (read.notRead) return;
  m_model.TakeStore(std::move(read));
}

void CMessagesPaneDlg::AfterPhoneLoad(const char16_t* busyKey, std::function<void()> then) {
  if (m_nConnectionState != kLinkUp || PhoneListKnown()) return then();
  m_afterPhoneLoad = std::move(then);
  ShowBusySign(busyKey);
  // The load that runs is the window's: its end answers. Else one is
  // started, of the same stores, that no window waits for.
  if (!m_load.Running()) StartQuietLoad();
}

void CMessagesPaneDlg::PhoneLoadAnswered() {
  if (!m_afterPhoneLoad) return;
  // An Escape in the load's progress window ends the user's wait, not the
  // unit's: its load goes on, quietly (a load that failed is its answer).
  if (m_load.WasCancelled() && m_nConnectionState == kLinkUp && !PhoneListKnown()) return StartQuietLoad();
  std::function<void()> then = std::exchange(m_afterPhoneLoad, nullptr);
  ShowBusySign(nullptr);
  then();
}

CString CMessagesPaneDlg::FolderNotice() {
  CString text = GetString(kFolderNotPrivate);
  text.Replace(u"%s", CString(velmar::Utf8ToUtf16(RefusedHandOverFolder()).c_str()));
  return text;
}

void CMessagesPaneDlg::RunHandOverJob(toolkit::Job::Work work, const char16_t* busyKey, std::function<void()> ended,
                                      bool endsUnit) {
  // The phone may keep its answer until the device layer's bound: the
  // window goes on taking input meanwhile and shows that it is busy; what
  // the outcome changes is done when the job's end comes. The end is held
  // where both of its roads reach it: the job's end, or a start refused.
  auto end = std::make_shared<std::function<void()>>(std::move(ended));
  if (m_handOverJob.Running()) {
    // Another unit's job, which units taken one at a time never meet: its
    // end stays its own, and this one is told as not carried out.
    (*end)();
    return;
  }
  ShowBusySign(busyKey);
  auto finish = [this, end, endsUnit] {
    // The wait is over; the outcome's notices belong to the unit still.
    ShowBusySign(nullptr);
    (*end)();
    if (endsUnit) HandOverEnded();
  };
  m_handOverJob.OnEnd([finish](const toolkit::JobResult&) { finish(); });
  if (!m_handOverJob.Start(std::move(work))) finish();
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

void CMessagesPaneDlg::SaveComposedMms(const ComposedMms::HandOver& handOver) {
  const std::string& copy = handOver.copy;
  const std::string& kept = handOver.record;
  const std::optional<StoredMessage>& edited = handOver.edit;
  const ComposedMms::DraftPlan plan = ComposedMms::PlanDraft(handOver.store, edited.has_value());
  // The message the composer was opened for, whatever the list shows now,
  // is the one a draft stored over itself replaces in the list.
  struct Save {
    StoredMessage record;
    _MEC_ERROR result = MEC_ERROR_FAILURE;
  };
  auto save = std::make_shared<Save>();
  const ComposedMms::DraftStore how = ComposedMms::DraftRecord(edited ? &*edited : nullptr, handOver.store,
                                                               m_model.BoxIds(), copy, handOver.texts, save->record);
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
  if (how == ComposedMms::DraftStore::None) {
    ended();
    return HandOverEnded();
  }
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

void CMessagesPaneDlg::SendComposedMms(const ComposedMms::HandOver& handOver) {
  const std::string& copy = handOver.copy;
  const std::string& kept = handOver.record;
  // The SIM the settings chose when it was taken, else the user's.
  int sim = 0;
  const bool chosen = ChooseSendSim(handOver.sim, sim);
  const int target = ComposedMms::TargetStore(handOver.store);
  const SendBoxes boxes = BoxesOfStore(m_model.BoxIds(), target);
  struct Send {
    StoredMessage record;
    // The draft that was edited goes once the message that replaces it is
    // filed.
    std::optional<StoredMessage> edited;
    _MEC_ERROR result = MEC_ERROR_FAILURE;
    bool filed = false, draftDeleted = false, full = false;
  };
  auto send = std::make_shared<Send>();
  // Its own receivers and subject, whatever was taken while the SIM choice
  // was open.
  send->record = ComposedMms::SendRecord(handOver.store, m_model.BoxIds(), sim, copy, handOver.texts);
  send->edited = ComposedMms::ReplacedDraft(handOver.edit ? &*handOver.edit : nullptr);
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
    const std::u16string text = SendReportText(1, 1, SendOutcome(chosen, send->result));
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

LRESULT CMessagesPaneDlg::OnFileKeptHandOvers(WPARAM, LPARAM) {
  FileKeptHandOvers();
  return 1;
}

void CMessagesPaneDlg::FileKeptHandOvers() {
  // Once a run, as a unit of the hand-over queue: once the phone's folders
  // are known (a load that runs posts this again at its end) and no
  // hand-over is carried out.
  if (m_bKeptFiled) return;
  m_bKeptDue = true;
  CarryOutHandOver();
}

void CMessagesPaneDlg::FileKeptHandOversNow() {
  m_bKeptFiled = true;
  ForgetEndedEditBindings();
  std::vector<std::string> refused;
  std::vector<KeptHandOver> kept = ReadKeptHandOvers(refused);
  // This run's own are carried out from its queue.
  std::erase_if(kept, [this](const KeptHandOver& k) { return m_composed.OwnRecord(k.file); });
  // A folder that cannot be used: said with its name and what to do, and
  // the records in it named, none read.
  CString told;
  if (const std::string folder = RefusedHandOverFolder(); !folder.empty()) {
    told = FolderNotice();
    CString names;
    for (const std::string& file : RecordsIn(folder)) names += u"\r\n" + CString(velmar::Utf8ToUtf16(file).c_str());
    if (!names.IsEmpty()) {
      CString line = GetString(u"SMS_MMS_HANDOVER_FOLDER_RECORDS");
      line.Replace(u"%s", names);
      told += u"\r\n\r\n" + line;
    }
  }
  if (kept.empty()) {
    TellKeptFiled(told, Filing(), std::move(refused));
    return HandOverEnded();
  }
  // Judged against the phone's messages as the window's load read them:
  // a load runs first when the window has not loaded them (phone lists not
  // loaded at activation), and the filing waits for the one that runs.
  if (m_nConnectionState == kLinkUp && NeedsPhone(kept)) {
    auto waiting = std::make_shared<std::vector<KeptHandOver>>(std::move(kept));
    auto refusedNow = std::make_shared<std::vector<std::string>>(std::move(refused));
    return AfterPhoneLoad(SavingKey(MEC_LOCATION_PHONE), [this, waiting, told, refusedNow] {
      FileKeptWithStores(std::move(*waiting), told, std::move(*refusedNow));
    });
  }
  FileKeptWithStores(std::move(kept), told, std::move(refused));
}

void CMessagesPaneDlg::FileKeptWithStores(std::vector<KeptHandOver> kept, CString told,
                                          std::vector<std::string> refused) {
  // Judged and filed on the hand-over job, the window taking input while
  // the phone answers: the stores as the window holds them now.
  const bool linked = m_nConnectionState == kLinkUp;
  FilingStores stores;
  stores.pc = m_model.StoreCopy(MEC_LOCATION_PC);
  stores.phone = m_model.StoreCopy(MEC_LOCATION_PHONE);
  std::copy(std::begin(m_model.BoxIds()), std::end(m_model.BoxIds()), stores.boxIds);
  stores.phoneKnown = linked && PhoneListKnown();
  const bool phone = linked && NeedsPhone(kept);
  auto filing = std::make_shared<Filing>();
  RunHandOverJob(
      [filing, kept = std::move(kept), stores](toolkit::JobContext& job) {
        *filing = FileKept(kept, stores, [&job] { return job.StopAsked(); });
        return MEC_ERROR_SUCCESS;
      },
      SavingKey(phone ? MEC_LOCATION_PHONE : MEC_LOCATION_PC),
      [this, filing, told, refused = std::move(refused)]() mutable {
        TellKeptFiled(told, std::move(*filing), std::move(refused));
      });
}

void CMessagesPaneDlg::TellKeptFiled(CString told, Filing filing, std::vector<std::string> refused) {
  auto tell = [&told](const CString& line) {
    if (!told.IsEmpty()) told += u"\r\n\r\n";
    told += line;
  };
  bool filed = false;
  for (FiledHandOver& r : filing.records) {
    CString line;
    switch (r.outcome) {
      case FiledHandOver::Outcome::Unreadable: refused.push_back(r.file); continue;
      case FiledHandOver::Outcome::Held:
        line.Format(GetString(u"SMS_MMS_HANDOVER_HELD"), r.texts.subject.c_str(), r.texts.receivers.c_str());
        break;
      case FiledHandOver::Outcome::Filed: {
        const int location = r.stored->Location();
        if (r.replaced) m_model.RemoveFromStore(location, r.replaced->fields.uIndex, r.replaced->fields.eType);
        m_model.AddToStore(location, std::move(*r.stored));
        filed = true;
        // Said as not held only where that is known.
        const bool me = location == MEC_LOCATION_PHONE;
        const char16_t* key = r.held == Held::No ? (me ? u"SMS_MMS_HANDOVER_FILED_ME" : u"SMS_MMS_HANDOVER_FILED_PC")
                                                 : (me ? u"SMS_MMS_HANDOVER_MAYBE_ME" : u"SMS_MMS_HANDOVER_MAYBE_PC");
        line.Format(GetString(key), r.texts.subject.c_str(), r.texts.receivers.c_str());
        break;
      }
      case FiledHandOver::Outcome::Kept:
        line = GetString(u"SMS_MMS_KEPT_AS_FILE");
        line.Replace(u"%s", CString(velmar::Utf8ToUtf16(r.copy).c_str()));
        break;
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
