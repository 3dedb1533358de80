// The phone side of an Android phone's e-mail: the phone's accounts and the
// e-mails of one mailbox (records over the record commands) mirrored into
// the PC store as location 1. Each e-mail's vEmail text is kept in a file of
// the per-user data folder ("PhoneMail/<id>.vmg"), which the mirror row
// names.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "device/services/email/CBI_EMail.h"
#include "device/services/phonerecords/PhoneRecords.h"
#include "device/services/transport/PhoneTransport.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"

using namespace phonerecords;

namespace {

std::string MailTextPath(uint32_t id) {
  return velmar::UserDataFolder() + "/PhoneMail/" + std::to_string(id) + ".vmg";
}

// The file that keeps the phone's e-mail `id`; "" when it cannot be written.
std::string KeepMailText(uint32_t id, const std::string& vmail) {
  if (!velmar::MakeDirs(velmar::UserDataFolder() + "/PhoneMail", 0700)) return {};
  std::string path = MailTextPath(id);
  return velmar::ReplaceFileContents(path, vmail) ? path : std::string();
}

}  // namespace

CBI_EMail_Droid_Diag::CBI_EMail_Droid_Diag() = default;
CBI_EMail_Droid_Diag::~CBI_EMail_Droid_Diag() = default;

_MEC_ERROR CBI_EMail_Droid_Diag::LoadAccountsFromMe() {
  return LoadMirror(recwire::kAccounts, MEC_LOCATION_PHONE, 0, {}, [this](const std::vector<Entry>& entries) {
    return m_store.Run([&](CBI_DBOP& db) {
      // The mailboxes of the accounts the mirror held go with them.
      std::vector<int32_t> old;
      _MEC_EMAIL_ACCOUNT a{};
      a.eLocation = MEC_LOCATION_PHONE;
      for (_MEC_ERROR rc = db.GetFirstAccount(&a); rc == MEC_ERROR_SUCCESS; rc = db.GetNextAccount(&a)) {
        old.push_back(a._id);
        a.eLocation = MEC_LOCATION_PHONE;
      }
      for (int32_t id : old) db.DeleteAllMailBox(MEC_LOCATION_PHONE, id);
      if (db.DeleteAllAccounts(MEC_LOCATION_PHONE) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
      for (const Entry& e : entries) {
        _MEC_EMAIL_ACCOUNT row{};
        row.uSize = sizeof row;
        if (!AccountFromRecord(e.record, row)) continue;
        row.eLocation = MEC_LOCATION_PHONE;
        row._id = static_cast<int32_t>(e.id);
        db.DeleteAllMailBox(MEC_LOCATION_PHONE, row._id);
        if (db.SaveAccountInfo(MEC_LOCATION_PHONE, &row) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
      }
      return MEC_ERROR_SUCCESS;
    });
  });
}

_MEC_ERROR CBI_EMail_Droid_Diag::LoadEMailsFromMe(UINT mailboxId) {
  return LoadMirror(recwire::kEMails, MEC_LOCATION_PHONE, mailboxId, {}, [this](const std::vector<Entry>& entries) {
    // The texts go to their files before the mirror changes, outside the
    // store's lock.
    std::vector<std::pair<_MEC_EMAIL_RECORD, bool>> rows;
    for (const Entry& e : entries) {
      _MEC_EMAIL_RECORD row{};
      row.uSize = sizeof row;
      std::string vmail;
      if (!EMailFromRecord(e.record, row, vmail)) continue;
      row.eLocation = MEC_LOCATION_PHONE;
      row._id = static_cast<int32_t>(e.id);
      std::string path = KeepMailText(e.id, vmail);
      velmar::Utf8ToUtf16Bounded(path, row.vMailPath, std::size(row.vMailPath));
      rows.emplace_back(row, !path.empty());
    }
    for (const auto& r : rows)
      if (!r.second) return MEC_ERROR_FAILURE;  // a mail whose text could not be kept is not listed half
    std::set<uint32_t> gone;
    _MEC_ERROR rc = m_store.Run([&](CBI_DBOP& db) {
      _MEC_EMAIL_RECORD old{};
      old.eLocation = MEC_LOCATION_PHONE;
      for (_MEC_ERROR r = db.GetFirstEMail(&old); r == MEC_ERROR_SUCCESS; r = db.GetNextEMail(&old)) {
        gone.insert(static_cast<uint32_t>(old._id));
        old.eLocation = MEC_LOCATION_PHONE;
      }
      if (db.DeleteAllEMails(MEC_LOCATION_PHONE) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
      for (auto& r : rows)
        if (db.SaveEMailInfo(MEC_LOCATION_PHONE, &r.first) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
      return MEC_ERROR_SUCCESS;
    });
    if (rc != MEC_ERROR_SUCCESS) return rc;
    // The texts of mails the mirror no longer lists go with them (the path
    // is made from the id, never taken from a row).
    for (const Entry& e : entries) gone.erase(e.id);
    for (uint32_t id : gone) std::remove(MailTextPath(id).c_str());
    return MEC_ERROR_SUCCESS;
  });
}

int CBI_EMail_Droid_Diag::GetMeAccountCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetAccountCount(MEC_LOCATION_PHONE); }, -1);
}

_MEC_ERROR CBI_EMail_Droid_Diag::GetMeFirstAccount(_MEC_EMAIL_ACCOUNT* account) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstAccount(account); });
}

_MEC_ERROR CBI_EMail_Droid_Diag::GetMeNextAccount(_MEC_EMAIL_ACCOUNT* account) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextAccount(account); });
}

int CBI_EMail_Droid_Diag::GetMeEMailCount(UINT mailboxId) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetEMailCount(MEC_LOCATION_PHONE, static_cast<int>(mailboxId)); },
                     -1);
}

_MEC_ERROR CBI_EMail_Droid_Diag::GetMeFirstEMail(_MEC_EMAIL_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstEMail(record); });
}

_MEC_ERROR CBI_EMail_Droid_Diag::GetMeNextEMail(_MEC_EMAIL_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextEMail(record); });
}

_MEC_ERROR CBI_EMail_Droid_Diag::SendEMailCmdToBack(_BK_CMD_T* cmd, _BK_RES_T* reply, int timeoutMs) {
  if (!cmd) return MEC_ERROR_MISSING_ARGUMENT;
  return SendCmdToBack(cmd, reply, timeoutMs, true);
}

// The accounts carry their mailboxes, so reading one account's mailboxes
// reads the accounts again.
_MEC_ERROR CBI_EMail_Droid_Diag::ReadAccountInfoFromMe() { return LoadAccountsFromMe(); }
_MEC_ERROR CBI_EMail_Droid_Diag::ReadMailBoxInfoFromMe(UINT) { return LoadAccountsFromMe(); }
_MEC_ERROR CBI_EMail_Droid_Diag::ReadMailInfoFromMe(UINT mailboxId) { return LoadEMailsFromMe(mailboxId); }
