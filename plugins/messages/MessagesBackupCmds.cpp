// The window's backup and restore commands: the PC store or the phone memory
// into an SMS XML backup file, and such a file back into the store it came
// from. A restore reads and checks the whole file before it asks, and
// deletes the store's messages only then.
#include "platform/controls/commdlg.h"
#include "platform/core/utf.h"
#include "plugins/messages/MessagesBackup.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesPaneDlg.h"

using messages::MessageRef;
using messages::StoredMessage;

namespace {

std::string Narrow(const CString& path) { return velmar::Utf16ToUtf8(path.GetString()); }

}  // namespace

int CMessagesPaneDlg::BackupNotice(const char16_t* key, int style) {
  return ShowModalMessageBox(GetString(key), GetString(u"MAIN_LAB_TITLE_STR"), style, 0, nullptr, 1, 0);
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

void CMessagesPaneDlg::WriteBackupFile(const CString& path, const std::vector<MessageRef>& list) {
  int count = 0;
  for (const MessageRef& m : list) count += m && (m->Type() == MEC_MSG_SMS || m->Type() == MEC_MSG_MMS);
  if (count == 0) {
    BackupNotice(u"CAL_VCS_BACKUP_MESSAGE", 1);
    return;
  }
  ShowModalMessageBox(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 8, 14, nullptr, count, 0);
  const messages::BackupWrite result =
      messages::WriteBackupXml(Narrow(path), list, [this](int done) { UpdateWindowCaption(done); });
  CloseWindowCaption();
  BackupNotice(result == messages::BackupWrite::Written ? u"SMS_BACKUP_SMS_STR" : u"SMS_BACKUP_FAIL_STR", 1);
}

int CMessagesPaneDlg::GetBackupLocation(const CString& path) { return messages::BackupLocationOf(Narrow(path)); }

int CMessagesPaneDlg::GetMmsBodyOffset(const CString& path, int size) {
  return static_cast<int>(messages::MmsBodyOffset(Narrow(path), static_cast<uint32_t>(size)));
}

void CMessagesPaneDlg::RestoreBackupFile(std::vector<StoredMessage> records, int target) {
  const int total = static_cast<int>(records.size());
  const bool box = total >= 2;
  if (box) ShowModalMessageBox(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 8, target == MEC_LOCATION_PC ? 12 : 15,
                               nullptr, total, 0);
  int done = 0;
  for (StoredMessage& m : records) {
    if (box && GetDialogState() == 1) break;
    // Every record goes to the store the user restores into.
    m.fields.eLocation = target;
    messages::Device().SaveMessage(m);
    ++done;
    if (box) UpdateWindowCaption(done);
  }
  if (box && done < total) CloseWindowCaption();
  ReadStore(target);
  ShowFolder(target, messages::kWholeStore);
  m_edSummary.SetWindowText(u"");
}

void CMessagesPaneDlg::RestoreInto(int target) {
  const CString path = AskBackupPath(false, target != MEC_LOCATION_PC);
  if (path.IsEmpty()) return;
  if (!messages::HasXmlExtension(path.GetString())) {
    BackupNotice(u"SMS_RESTORE_FILE_FORMAT_STR", 1);
    return;
  }
  messages::BackupContents contents = messages::ReadBackupXml(Narrow(path), messages::MmsDataFolder());
  if (!contents.ok) {
    BackupNotice(u"SMS_RESTORE_FILE_FORMAT_STR", 1);
    return;
  }
  // A damaged file is named as such, not as one of another store.
  const int from = GetBackupLocation(path);
  if (target == MEC_LOCATION_PC ? from != MEC_LOCATION_PC : (from == MEC_LOCATION_PC || from == 3)) {
    BackupNotice(u"SMS_RESTORE_STR", 1);
    return;
  }
  if (BackupNotice(target == MEC_LOCATION_PC ? u"SMS_RESTORE_LOCAL_STR" : u"SMS_RESTORE_PHONE_STR", 2) == 2) return;
  if (messages::Device().DeleteAllMessages(static_cast<_MEC_LOCATION>(target)) != MEC_ERROR_SUCCESS) {
    BackupNotice(u"SMS_LAB_DELETE_FAIL_STR", 1);
    return;
  }
  if (target == MEC_LOCATION_PC) ShowPcRoot();
  RestoreBackupFile(std::move(contents.records), target);
}

void CMessagesPaneDlg::OnBackupPc() {
  const CString path = AskBackupPath(true, false);
  if (path.IsEmpty()) return;
  WriteBackupFile(path, StoreCopy(MEC_LOCATION_PC));
}

void CMessagesPaneDlg::OnBackupPhone() {
  const CString path = AskBackupPath(true, true);
  if (path.IsEmpty()) return;
  m_model.m_phoneBackup.clear();
  ReadStore(MEC_LOCATION_PHONE);
  const std::vector<MessageRef> phone = StoreCopy(MEC_LOCATION_PHONE);
  int count = 0;
  for (const MessageRef& m : phone) count += m && (m->Type() == MEC_MSG_SMS || m->Type() == MEC_MSG_MMS);
  if (count > 0) ShowModalMessageBox(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 8, 20, nullptr, count, 0);
  int done = 0;
  for (const MessageRef& m : phone) {
    if (!m || (m->Type() != MEC_MSG_SMS && m->Type() != MEC_MSG_MMS)) continue;
    if (m->Type() == MEC_MSG_MMS) {
      auto fetched = std::make_shared<StoredMessage>(*m);
      messages::Device().FetchMmsContent(*fetched);
      m_model.m_phoneBackup.push_back(std::move(fetched));
    } else {
      m_model.m_phoneBackup.push_back(m);
    }
    UpdateWindowCaption(++done);
  }
  if (count > 0) CloseWindowCaption();
  WriteBackupFile(path, m_model.m_phoneBackup);
}

void CMessagesPaneDlg::OnRestorePc() { RestoreInto(MEC_LOCATION_PC); }
void CMessagesPaneDlg::OnRestorePhone() { RestoreInto(MEC_LOCATION_PHONE); }
