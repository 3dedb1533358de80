// The phone side of an Android phone's e-mail: the phone's accounts and the
// e-mails of one mailbox (records over the record commands) mirrored into
// the PC store as location 1. Each e-mail's vEmail text is kept in a file of
// the per-user data folder ("PhoneMail/<account>_<id>.vmg"), which the
// mirror row names; a load replaces the rows and files of the mailbox it
// loads only.
#include <cstdio>
#include <cstring>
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

std::string MailFolder() { return velmar::UserDataFolder() + "/PhoneMail"; }

// The text file of a phone e-mail: named by its account and its id, which
// the phone gives per account; a second mail of the same name (a phone that
// repeats an id) gets a number after it, so no text is written over another.
std::string MailTextName(int32_t account, uint32_t id, int repeat) {
  std::string name = std::to_string(static_cast<uint32_t>(account)) + "_" + std::to_string(id);
  if (repeat > 0) name += "_" + std::to_string(repeat);
  return name + ".vmg";
}

// Whether a mirror row's path names a text file of this kind in the folder:
// only such a file is ever removed on a row's word.
bool IsMailTextPath(const std::string& path) {
  const std::string folder = MailFolder() + "/";
  if (path.compare(0, folder.size(), folder) != 0) return false;
  std::string name = path.substr(folder.size());
  if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".vmg") != 0) return false;
  name.resize(name.size() - 4);
  int parts = 1;
  for (char c : name) {
    if (c == '_') {
      ++parts;
      continue;
    }
    if (c < '0' || c > '9') return false;
  }
  return (parts == 2 || parts == 3) && name.front() != '_' && name.back() != '_' && name.find("__") == std::string::npos;
}

std::string RowPath(const _MEC_EMAIL_RECORD& row) {
  size_t n = 0;
  while (n < std::size(row.vMailPath) && row.vMailPath[n]) ++n;
  return velmar::Utf16ToUtf8(std::u16string_view(row.vMailPath, n));
}

}  // namespace

CBI_EMail_Droid_Diag::CBI_EMail_Droid_Diag() = default;
CBI_EMail_Droid_Diag::~CBI_EMail_Droid_Diag() = default;

_MEC_ERROR CBI_EMail_Droid_Diag::LoadAccountsFromMe() {
  return LoadMirror(recwire::kAccounts, MEC_LOCATION_PHONE, 0, {}, [this](const std::vector<Entry>& entries) {
    return m_store.RunWrites([&](CBI_DBOP& db) {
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
        if (!AccountFromRecord(e.record, row)) return MEC_ERROR_COMM_FAILURE;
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
  const int mailbox = static_cast<int>(mailboxId);
  return LoadMirror(recwire::kEMails, MEC_LOCATION_PHONE, mailboxId, {}, [&](const std::vector<Entry>& entries) {
    // The text files the mirror names now: those of the other mailboxes
    // stay, those of the loaded one are replaced.
    std::set<std::string> kept, replaced;
    _MEC_ERROR rc = m_store.Run([&](CBI_DBOP& db) {
      _MEC_EMAIL_RECORD old{};
      old.eLocation = MEC_LOCATION_PHONE;
      for (_MEC_ERROR r = db.GetFirstEMail(&old); r == MEC_ERROR_SUCCESS; r = db.GetNextEMail(&old)) {
        (mailbox == 0 || old.mailboxKey == mailbox ? replaced : kept).insert(RowPath(old));
        old.eLocation = MEC_LOCATION_PHONE;
      }
      return MEC_ERROR_SUCCESS;
    });
    if (rc != MEC_ERROR_SUCCESS) return rc;

    // Every record is read before a text file is written: one the phone
    // garbled ends the load with the mirror and its files as they were.
    std::vector<std::pair<_MEC_EMAIL_RECORD, std::string>> read;
    for (const Entry& e : entries) {
      _MEC_EMAIL_RECORD row{};
      row.uSize = sizeof row;
      std::string vmail;
      if (!EMailFromRecord(e.record, row, vmail)) return MEC_ERROR_COMM_FAILURE;
      read.emplace_back(row, std::move(vmail));
    }

    // The texts go to their files before the mirror changes, outside the
    // store's lock; a file another mailbox's row names is never written.
    if (!velmar::MakeDirs(MailFolder(), 0700)) return MEC_ERROR_FAILURE;
    std::set<std::string> written;
    std::vector<_MEC_EMAIL_RECORD> rows;
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      _MEC_EMAIL_RECORD row = read[i].first;
      const std::string& vmail = read[i].second;
      row.eLocation = MEC_LOCATION_PHONE;
      row._id = static_cast<int32_t>(e.id);
      std::string path;
      for (int repeat = 0;; ++repeat) {
        path = MailFolder() + "/" + MailTextName(row.accountKey, e.id, repeat);
        if (!kept.count(path) && !written.count(path)) break;
      }
      // A mail whose text could not be kept is not listed half, nor with a
      // path its row cannot hold whole.
      if (velmar::Utf8ToUtf16(path).size() >= std::size(row.vMailPath) || !velmar::ReplaceFileContents(path, vmail))
        return MEC_ERROR_FAILURE;
      written.insert(path);
      velmar::Utf8ToUtf16Bounded(path, row.vMailPath, std::size(row.vMailPath));
      rows.push_back(row);
    }
    rc = m_store.RunWrites([&](CBI_DBOP& db) {
      if (db.DeleteAllEMails(MEC_LOCATION_PHONE, mailbox) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
      for (auto& row : rows)
        if (db.SaveEMailInfo(MEC_LOCATION_PHONE, &row) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
      return MEC_ERROR_SUCCESS;
    });
    if (rc != MEC_ERROR_SUCCESS) return rc;
    // The texts of the loaded mailbox's mails the phone no longer lists go
    // with them; a row's path is followed only when it names such a file.
    for (const std::string& path : replaced)
      if (!written.count(path) && !kept.count(path) && IsMailTextPath(path)) std::remove(path.c_str());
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
