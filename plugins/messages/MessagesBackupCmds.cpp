// The window's backup and restore commands: the PC store or the phone memory
// into an SMS XML backup file, and such a file back into the store it came
// from. A restore reads and checks the whole file before it asks, and
// deletes the store's messages only then; when the store then does not take
// every message of the file, what was there is put back.
#include "platform/controls/commdlg.h"
#include "platform/core/utf.h"
#include "plugins/messages/MessagesBackup.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/OffThread.h"

using messages::MessageRef;
using messages::StoredMessage;

namespace {

std::string Narrow(const CString& path) { return velmar::Utf16ToUtf8(path.GetString()); }

const char16_t* FaultKey(messages::BackupFault fault) {
  using messages::BackupFault;
  switch (fault) {
    case BackupFault::NoNumber: return u"SMS_FILE_NO_NUMBER";
    case BackupFault::OutOfRange: return u"SMS_FILE_OUT_OF_RANGE";
    case BackupFault::NoDate: return u"SMS_FILE_NO_DATE";
    case BackupFault::OtherStore: return u"SMS_FILE_OTHER_STORE";
    case BackupFault::MmsOutside: return u"SMS_FILE_MMS_OUTSIDE";
    case BackupFault::MmsUnreadable: return u"SMS_FILE_MMS_UNREADABLE";
    default: return u"SMS_FILE_MISSING";
  }
}

bool SameMessage(const StoredMessage& a, const StoredMessage& b) {
  return a.fields.uIndex == b.fields.uIndex && a.fields.eType == b.fields.eType;
}

// After a restore that failed: the messages it stored (`saved`) go again and
// what the store held before (`old`) comes back; the number that could not.
int PutStoreBack(int target, const std::vector<StoredMessage>& old, const std::vector<StoredMessage>& saved) {
  for (StoredMessage m : saved) {
    m.fields.eLocation = target;
    messages::MessagesModel::DeleteStored(m);
  }
  const std::vector<StoredMessage> now = messages::MessagesModel::ReadMessages(target);
  int missing = 0;
  for (StoredMessage m : old) {
    bool there = false;
    for (const StoredMessage& n : now) there = there || SameMessage(n, m);
    if (there) continue;
    m.fields.eLocation = target;
    if (messages::MessagesModel::Save(m) != MEC_ERROR_SUCCESS) ++missing;
  }
  return missing;
}

// Reads the whole store, the phone's MMS contents too, so that a restore
// that fails half-way can put it back; false when an MMS could not be read.
bool ReadWhole(int target, std::vector<StoredMessage>& old) {
  old = messages::MessagesModel::ReadMessages(target);
  if (target == MEC_LOCATION_PC) return true;
  for (StoredMessage& m : old) {
    if (m.Type() != MEC_MSG_MMS || !m.data.empty()) continue;
    if (!messages::MessagesModel::FetchMms(m) || m.data.empty()) return false;
    m.fields.uMmsOffset = 0;
  }
  return true;
}

}  // namespace

// What is wrong with a refused file, in the user's words: the message of
// the file and its element, with what it holds.
CString CMessagesPaneDlg::BackupFaultText(const messages::BackupContents& contents) {
  using messages::BackupFault;
  CString element(velmar::Utf8ToUtf16(contents.element).c_str());
  const CString value(contents.value.c_str());
  if (contents.fault == BackupFault::NoDate || contents.fault == BackupFault::MmsOutside ||
      contents.fault == BackupFault::MmsUnreadable) {
    element = u"\"" + value + u"\"";
  } else if (contents.fault != BackupFault::Missing) {
    element += u" \"" + value + u"\"";
  }
  CString where, what;
  where.Format(GetString(u"SMS_FILE_ITEM"), contents.item);
  what.Format(GetString(FaultKey(contents.fault)), element.GetString());
  return where + u" " + what;
}

int CMessagesPaneDlg::BackupNotice(const char16_t* key, int style) {
  return Notices().Notice(GetString(key), GetString(u"MAIN_LAB_TITLE_STR"), style);
}

CString CMessagesPaneDlg::AskBackupPath(bool save, bool phone) {
  // No file-must-exist on the save dialog: a new backup must be nameable.
  const DWORD flags = save ? (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR)
                           : (OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST);
  (void)phone;
  CFileDialog dialog(save ? FALSE : TRUE, u"xml", u"*.xml", flags,
                     save ? u"XML File(*.xml)||" : u"XML File(*.xml)|*.xml||", nullptr);
  if (dialog.DoModal() != IDOK) return CString();
  return dialog.GetPathName();
}

bool CMessagesPaneDlg::RunStoreJob(toolkit::Job::Work work, std::function<void(const toolkit::JobProgress&)> progress) {
  m_storeJob.OnProgress(std::move(progress));
  m_storeJob.OnEnd(nullptr);
  if (toolkit::RunJobToEnd(m_storeJob, std::move(work)) == MEC_ERROR_BUSY) return false;
  return m_storeJob.Ended();
}

void CMessagesPaneDlg::ReadStoreByJob(int location) {
  messages::MessagesModel::ReadList read;
  if (RunStoreJob([&read, location](toolkit::JobContext&) {
        read = messages::MessagesModel::Read(location);
        return MEC_ERROR_SUCCESS;
      }))
    m_model.TakeStore(std::move(read));
}

bool CMessagesPaneDlg::FetchMmsByJob(StoredMessage& message) {
  bool fetched = false;
  RunStoreJob([&fetched, &message](toolkit::JobContext&) {
    fetched = messages::MessagesModel::FetchMms(message);
    return MEC_ERROR_SUCCESS;
  });
  return fetched;
}

_MEC_ERROR CMessagesPaneDlg::SaveByJob(StoredMessage& message, bool replace) {
  _MEC_ERROR result = MEC_ERROR_FAILURE;
  RunStoreJob([&result, &message, replace](toolkit::JobContext&) {
    result = replace ? messages::MessagesModel::Replace(message) : messages::MessagesModel::Save(message);
    return MEC_ERROR_SUCCESS;
  });
  return result;
}

void CMessagesPaneDlg::WriteBackupFile(const CString& path, const std::vector<MessageRef>& list) {
  int count = 0;
  for (const MessageRef& m : list) count += m && (m->Type() == MEC_MSG_SMS || m->Type() == MEC_MSG_MMS);
  if (count == 0) {
    BackupNotice(u"CAL_VCS_BACKUP_MESSAGE", 1);
    return;
  }
  Notices().OpenProgress(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 14, count);
  // The file is made and written by the job; the box follows its progress.
  bool written = false;
  RunStoreJob(
      [&written, file = Narrow(path), list, count](toolkit::JobContext& job) {
        written = messages::WriteBackupXml(file, list, [&job, count](int done) { job.Step(done - 1, count); }) ==
                  messages::BackupWrite::Written;
        return written ? MEC_ERROR_SUCCESS : MEC_ERROR_FAILURE;
      },
      [this](const toolkit::JobProgress& p) { Notices().StepProgress(p.index + 1); });
  Notices().CloseProgress();
  BackupNotice(written ? u"SMS_BACKUP_SMS_STR" : u"SMS_BACKUP_FAIL_STR", 1);
}

bool CMessagesPaneDlg::RestoreBackupFile(std::vector<StoredMessage> records, int target, CString& failure,
                                         std::vector<StoredMessage>& saved) {
  const int total = static_cast<int>(records.size());
  // The records are saved on the batch's thread while this window goes on
  // painting; the box is asked before each record, so a Cancel holds before
  // the next one.
  toolkit::NoticesBatchBox box(Notices(), CString(), GetString(u"MAIN_LAB_TITLE_STR"),
                               target == MEC_LOCATION_PC ? 12 : 15);
  int done = 0;
  bool refused = false;
  const toolkit::BatchCounts counts = m_batches.Run(total >= 2 ? &box : nullptr, total, [&](int i) {
    StoredMessage& m = records[static_cast<size_t>(i)];
    // Every record goes to the store the user restores into.
    m.fields.eLocation = target;
    // The phone gets an MMS back as it handed it over, byte for byte.
    if (target != MEC_LOCATION_PC && m.Type() == MEC_MSG_MMS) m.fields.uMmsOffset = 0;
    if (messages::MessagesModel::Save(m) != MEC_ERROR_SUCCESS) {
      refused = true;
      return toolkit::BatchStep::Abort;
    }
    saved.push_back(m);
    ++done;
    return toolkit::BatchStep::Done;
  });
  if (counts.cancelled) failure = GetString(u"SMS_RESTORE_CANCELLED");
  if (refused) failure.Format(GetString(u"SMS_RESTORE_NOT_STORED"), done + 1);
  return done == total;
}

void CMessagesPaneDlg::RestoreInto(int target) {
  const CString path = AskBackupPath(false, target != MEC_LOCATION_PC);
  if (path.IsEmpty()) return;
  if (!messages::HasXmlExtension(path.GetString())) {
    BackupNotice(u"SMS_RESTORE_FILE_FORMAT_STR", 1);
    return;
  }
  // The file is read and checked whole by the job, and the store's room read.
  messages::BackupContents contents;
  int from = 3;
  uint32_t room = 0;
  const bool read = RunStoreJob([&, file = Narrow(path)](toolkit::JobContext&) {
    contents = messages::ReadBackupXml(file, messages::MmsDataFolder());
    from = messages::GetBackupLocation(file);
    room = messages::MessagesModel::Capacity(target);
    return MEC_ERROR_SUCCESS;
  });
  if (!read) return;
  if (contents.fault == messages::BackupFault::NotBackup) {
    BackupNotice(u"SMS_RESTORE_FILE_FORMAT_STR", 1);
    return;
  }
  if (target == MEC_LOCATION_PC ? from != MEC_LOCATION_PC : (from == MEC_LOCATION_PC || from == 3)) {
    BackupNotice(u"SMS_RESTORE_STR", 1);
    return;
  }
  CString refusal;
  if (!contents.ok) refusal = BackupFaultText(contents);
  if (contents.ok && room > 0 && contents.records.size() > room) refusal = GetString(u"SMS_FILE_TOO_MANY");
  // What the store holds now is read whole, so that a restore that fails
  // half-way can put it back.
  std::vector<StoredMessage> old;
  if (refusal.IsEmpty()) {
    bool whole = false;
    RunStoreJob([&](toolkit::JobContext&) {
      whole = ReadWhole(target, old);
      return MEC_ERROR_SUCCESS;
    });
    if (!whole) refusal = GetString(u"SMS_RESTORE_PHONE_UNREAD");
  }
  if (!refusal.IsEmpty()) {
    CString text;
    text.Format(GetString(u"SMS_RESTORE_REFUSED"), refusal.GetString());
    Notices().Notice(text, GetString(u"MAIN_LAB_TITLE_STR"), 1);
    return;
  }
  if (BackupNotice(target == MEC_LOCATION_PC ? u"SMS_RESTORE_LOCAL_STR" : u"SMS_RESTORE_PHONE_STR", 2) == 2) return;

  CString failure;
  std::vector<StoredMessage> saved;
  bool restored = false;
  _MEC_ERROR deleted = MEC_ERROR_FAILURE;
  RunStoreJob([&](toolkit::JobContext&) {
    deleted = messages::MessagesModel::DeleteAll(target);
    return deleted;
  });
  if (deleted != MEC_ERROR_SUCCESS) {
    failure = GetString(u"SMS_LAB_DELETE_FAIL_STR");
  } else {
    if (target == MEC_LOCATION_PC) ShowPcRoot();
    restored = RestoreBackupFile(std::move(contents.records), target, failure, saved);
  }
  if (!restored) {
    int missing = static_cast<int>(old.size());
    RunStoreJob([&](toolkit::JobContext&) {
      missing = PutStoreBack(target, old, saved);
      return MEC_ERROR_SUCCESS;
    });
    CString text;
    if (missing == 0) {
      text.Format(GetString(u"SMS_RESTORE_UNDONE"), failure.GetString());
    } else {
      text.Format(GetString(u"SMS_RESTORE_NOT_UNDONE"), failure.GetString(), static_cast<int>(old.size()), missing);
    }
    Notices().Notice(text, GetString(u"MAIN_LAB_TITLE_STR"), 1);
  }
  ReadStoreByJob(target);
  // The tree shows what the list shows: the node of the store restored into.
  if (ShowFolderAgain(target, messages::kWholeStore)) m_btNew.EnableWindow(TRUE);
  else ShowFolder(target, messages::kWholeStore);
  m_edSummary.SetWindowText(u"");
  // A restore that went through says so, with what it brought, over the
  // list that shows it.
  if (restored) {
    Notices().Notice(toolkit::FormatCountText(*this, u"SMS_RESTORE_DONE", static_cast<int>(saved.size())),
                     GetString(u"MAIN_LAB_TITLE_STR"), 1);
  }
}

void CMessagesPaneDlg::OnBackupPc() {
  const CString path = AskBackupPath(true, false);
  if (path.IsEmpty()) return;
  WriteBackupFile(path, m_model.StoreCopy(MEC_LOCATION_PC));
}

void CMessagesPaneDlg::OnBackupPhone() {
  const CString path = AskBackupPath(true, true);
  if (path.IsEmpty()) return;
  m_model.ClearPhoneBackup();
  ReadStoreByJob(MEC_LOCATION_PHONE);
  const std::vector<MessageRef> phone = m_model.StoreCopy(MEC_LOCATION_PHONE);
  int count = 0;
  for (const MessageRef& m : phone) count += m && (m->Type() == MEC_MSG_SMS || m->Type() == MEC_MSG_MMS);
  if (count > 0) Notices().OpenProgress(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 20, count);
  // The phone's MMS contents are fetched by the job; the box follows it.
  std::vector<MessageRef> gathered;
  RunStoreJob(
      [&gathered, phone, count](toolkit::JobContext& job) {
        for (const MessageRef& m : phone) {
          if (!m || (m->Type() != MEC_MSG_SMS && m->Type() != MEC_MSG_MMS)) continue;
          if (m->Type() == MEC_MSG_MMS) {
            auto fetched = std::make_shared<StoredMessage>(*m);
            messages::MessagesModel::FetchMms(*fetched);
            gathered.push_back(std::move(fetched));
          } else {
            gathered.push_back(m);
          }
          job.Step(static_cast<int>(gathered.size()) - 1, count);
        }
        return MEC_ERROR_SUCCESS;
      },
      [this](const toolkit::JobProgress& p) { Notices().StepProgress(p.index + 1); });
  for (MessageRef& m : gathered) m_model.AddToPhoneBackup(std::move(m));
  if (count > 0) Notices().CloseProgress();
  WriteBackupFile(path, m_model.PhoneBackup());
}

void CMessagesPaneDlg::OnRestorePc() { RestoreInto(MEC_LOCATION_PC); }
void CMessagesPaneDlg::OnRestorePhone() { RestoreInto(MEC_LOCATION_PHONE); }
