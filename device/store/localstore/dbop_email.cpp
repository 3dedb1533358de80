// E-mail accounts, their mailboxes and the list of e-mails ("EMail.db"). An
// e-mail's content is a file on the PC; its row keeps the path. The store
// writes these rows without a user, so every local user sees them.
#include <algorithm>
#include <string>

#include "device/store/localstore/LocalStoreInternal.h"

using localstore::PcUserClause;
using localstore::Row;
using localstore::SqlStatement;
using localstore::WideFieldText;

namespace {

// The three field sizes count wide characters, not bytes: they are passed as the capacity of the
// record arrays in both directions, so they have to change together with those arrays.
constexpr size_t kDisplayNameField = 240;
constexpr size_t kAddressField = 520;
constexpr size_t kPathField = 260;
// Bounds both the ids GetMailBoxId stores and the scan of nMailBoxIds in SaveAccountInfo.
constexpr int kMailBoxSlots = 10;

// Column positions of "select * from Account".
enum AccountColumn {
  // The positions hold only while the table keeps its column order; a column added anywhere but at
  // the end shifts them for every reader.
  kColAccountId = 0,
  kColDisplayName = 1,
  kColEmailAddress = 2,
  kColIsDefault = 3,
  kColAccountLocation = 4,
};

// Column positions of "select * from Message".
enum MessageColumn {
  kColMessageId = 0,
  kColFlagRead = 3,
  kColMailboxKey = 5,
  kColMessageAccountKey = 6,
  kColMailSize = 11,
  kColPriority = 12,
  kColBoxType = 13,
  kColMessageLocation = 14,
  kColMailPath = 15,
};

// Fields the row does not hold keep what the caller put there.
void _get_emailaccount_from_db_recordset(_MEC_EMAIL_ACCOUNT* account) {
  // A Row built without arguments reads the current row of the walk, so this may run only after
  // QueryFirst or QueryNext returned MEC_ERROR_SUCCESS.
  Row row;
  account->_id = row.Int(kColAccountId);
  account->isDefault = row.Int(kColIsDefault);
  account->eLocation = row.Int(kColAccountLocation);
  localstore::Utf8ToWide(row.Text(kColDisplayName), account->displayName, kDisplayNameField);
  localstore::Utf8ToWide(row.Text(kColEmailAddress), account->emailAddress, kAddressField);
}

// Like the account reader, this does not clear the record first, so members without a column here
// keep their earlier values from one step of a walk to the next.
void _get_emailinfo_from_db_recordset(_MEC_EMAIL_RECORD* record) {
  Row row;
  record->_id = row.Int(kColMessageId);
  record->flagRead = row.Int(kColFlagRead);
  record->mailboxKey = row.Int(kColMailboxKey);
  record->accountKey = row.Int(kColMessageAccountKey);
  record->vMailsize = row.Int(kColMailSize);
  record->priority = row.Int(kColPriority);
  record->boxType = row.Int(kColBoxType);
  record->eLocation = row.Int(kColMessageLocation);
  localstore::Utf8ToWide(row.Text(kColMailPath), record->vMailPath, kPathField);
}

// "... where eLocation = ? ", a clause, the current-user filter and ";".
SqlStatement AtLocation(const char* head, _MEC_LOCATION location, const SqlStatement& clause = {}) {
  // The values are bound in the order the pieces are added, which must match the order of the
  // question marks. With mailboxKey 7, GetEMailCount gets "... where eLocation = ? and mailboxKey
  // = ? " with the values location and 7, then the user filter. The heads and clauses end in a
  // space so that the next piece can follow.
  return SqlStatement(head, {static_cast<int>(location)}).Add(clause).Add(PcUserClause(location)).Add(";");
}

// Key 0 stands for every mailbox: the empty statement adds neither text nor a value.
SqlStatement MailboxClause(int mailboxKey) {
  return mailboxKey != 0 ? SqlStatement("and mailboxKey = ? ", {mailboxKey}) : SqlStatement();
}

}  // namespace

int CBI_DBOP::GetAccountCount(_MEC_LOCATION location) {
  // -1 keeps a database that is not open apart from a count of 0.
  if (!m_hEMAILDB) return -1;
  return QueryCount(m_hEMAILDB, AtLocation("select count(*) from Account where eLocation = ? ", location));
}

int CBI_DBOP::GetEMailCount(_MEC_LOCATION location, int mailboxKey) {
  if (!m_hEMAILDB) return -1;
  return QueryCount(m_hEMAILDB,
                    AtLocation("select count(*) from Message where eLocation = ? ", location, MailboxClause(mailboxKey)));
}

_MEC_ERROR CBI_DBOP::GetFirstAccount(_MEC_EMAIL_ACCOUNT* account) {
  if (!m_hEMAILDB || !account) return MEC_ERROR_MISSING_ARGUMENT;
  // The record is input as well as output: the caller sets eLocation to choose the location, and
  // the reader then overwrites it from the row.
  auto location = static_cast<_MEC_LOCATION>(account->eLocation);
  _MEC_ERROR rc = QueryFirst(m_hEMAILDB, AtLocation("select * from Account where eLocation = ? ", location));
  if (rc == MEC_ERROR_SUCCESS) _get_emailaccount_from_db_recordset(account);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextAccount(_MEC_EMAIL_ACCOUNT* account) {
  if (!account) return MEC_ERROR_MISSING_ARGUMENT;
  // QueryNext takes no database or statement: it steps whichever walk was opened last on this
  // object. Starting an e-mail walk or calling GetMailBoxId between two account steps therefore
  // loses the account walk.
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) _get_emailaccount_from_db_recordset(account);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetMailBoxId(int accountKey, int* mailBoxIds, int capacity) {
  if (!m_hEMAILDB || accountKey == 0 || !mailBoxIds || capacity <= 0) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryFirst(m_hEMAILDB, {"select _id from Mailbox where accountKey = ? ", {accountKey}});
  // An account without mailboxes is no error: the loop is skipped and the answer is success with
  // the array untouched. The number of ids is not reported, so a caller has to clear the array
  // beforehand to see where they end.
  if (rc == MEC_ERROR_DATABASE) return rc;
  // The walk runs to its end either way, so a GetNext that follows answers
  // MEC_ERROR_NO_MORE_RECORDS.
  int slots = std::min(capacity, kMailBoxSlots);
  // With capacity 4 and six mailboxes, the first four ids are stored and the last two rows are
  // only stepped over; with capacity 20, at most 10 are stored.
  for (int i = 0; rc == MEC_ERROR_SUCCESS; ++i, rc = QueryNext())
    if (i < slots) mailBoxIds[i] = Row().Int(0);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::GetFirstEMail(_MEC_EMAIL_RECORD* record) {
  if (!m_hEMAILDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  auto location = static_cast<_MEC_LOCATION>(record->eLocation);
  // No mailbox clause here, so the walk selects the same rows that GetEMailCount counts for
  // mailboxKey 0.
  _MEC_ERROR rc = QueryFirst(m_hEMAILDB, AtLocation("select * from Message where eLocation = ? ", location));
  if (rc == MEC_ERROR_SUCCESS) _get_emailinfo_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextEMail(_MEC_EMAIL_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) _get_emailinfo_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::DeleteAllAccounts(_MEC_LOCATION location) {
  if (!m_hEMAILDB) return MEC_ERROR_MISSING_ARGUMENT;
  // Only the Account rows go. Mailboxes are removed by DeleteAllMailBox, which needs each
  // account's key, so collect the keys before this call.
  if (ExecSql(m_hEMAILDB, AtLocation("delete from Account where eLocation = ? ", location)) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteAllEMails(_MEC_LOCATION location, int mailboxKey) {
  if (!m_hEMAILDB) return MEC_ERROR_MISSING_ARGUMENT;
  // With mailboxKey 0 this clears the whole location, not a mailbox numbered 0. The statement
  // removes rows only; the content files named by vMailPath are not touched here.
  if (ExecSql(m_hEMAILDB, AtLocation("delete from Message where eLocation = ? ", location, MailboxClause(mailboxKey))) !=
      0)
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteAllMailBox(_MEC_LOCATION location, int accountKey) {
  if (!m_hEMAILDB) return MEC_ERROR_MISSING_ARGUMENT;
  // Unlike mailboxKey above, accountKey is always compared: 0 matches only rows stored with 0.
  if (ExecSql(m_hEMAILDB, SqlStatement("delete from Mailbox where eLocation = ? and accountKey = ? ",
                                       {static_cast<int>(location), accountKey})
                              .Add(PcUserClause(location))
                              .Add(";")) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::SaveAccountInfo(_MEC_LOCATION location, _MEC_EMAIL_ACCOUNT* account) {
  if (!m_hEMAILDB || !account) return MEC_ERROR_MISSING_ARGUMENT;
  // The number, the account and its mailboxes are taken and written in one
  // write transaction: together or not at all, and no other process can take
  // the same number in between.
  localstore::StoreTransaction transaction(*this, m_hEMAILDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;
  // On the PC the store assigns the number, counted per location; for other locations the caller's
  // _id is written as it stands.
  if (location == MEC_LOCATION_PC) {
    UINT next = 1;
    _MEC_ERROR rc = NextNumber(
        m_hEMAILDB, {"select max(_id) from Account where eLocation = ?;", {static_cast<int>(location)}}, next);
    if (rc != MEC_ERROR_SUCCESS) return rc;
    // Set before the inserts because the mailbox rows below use it as their accountKey. The
    // caller's record keeps the new number even if a later step fails, so it is meaningful only
    // after success.
    account->_id = static_cast<int32_t>(next);
  }
  // The first failure clears ok and stops the mailbox loop. That loop also ends at the first 0 id:
  // 5, 8, 0, 9 saves mailboxes 5 and 8 only.
  bool ok = ExecSql(m_hEMAILDB, {"insert into Account(_id,displayName,emailAddress,isDefault,eLocation) "
                                 "values(?,?,?,?,?);",
                                 {account->_id, WideFieldText(account->displayName, kDisplayNameField),
                                  WideFieldText(account->emailAddress, kAddressField), account->isDefault,
                                  static_cast<int>(location)}}) == 0;
  // Mailboxes carry their account's location, so DeleteAllMailBox finds them.
  for (int i = 0; ok && i < kMailBoxSlots && account->nMailBoxIds[i] != 0; ++i)
    ok = ExecSql(m_hEMAILDB, {"insert into Mailbox(_id, accountKey, eLocation, UserName) values(?, ?, ?, '');",
                              {account->nMailBoxIds[i], account->_id, static_cast<int>(location)}}) == 0;
  if (!ok || !transaction.Commit()) return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::SaveEMailInfo(_MEC_LOCATION location, _MEC_EMAIL_RECORD* record) {
  if (!m_hEMAILDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  // Opened before the maximum is read, so the number and the row that uses it belong to one
  // transaction, as for accounts.
  localstore::StoreTransaction transaction(*this, m_hEMAILDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;
  if (location == MEC_LOCATION_PC) {
    UINT next = 1;
    _MEC_ERROR rc = NextNumber(
        m_hEMAILDB, {"select max(_id) from Message where eLocation = ?;", {static_cast<int>(location)}}, next);
    if (rc != MEC_ERROR_SUCCESS) return rc;
    record->_id = static_cast<int32_t>(next);
  }
  // Commit is reached only when the insert succeeded, because the second operand is skipped after
  // a failure.
  if (ExecSql(m_hEMAILDB, {"insert into Message(_id, flagRead,mailboxKey,accountKey,vMailsize,priority,boxType,"
                           "eLocation,vMailPath) values(?,?,?,?,?,?,?,?,?);",
                           {record->_id, record->flagRead, record->mailboxKey, record->accountKey, record->vMailsize,
                            record->priority, record->boxType, static_cast<int>(location),
                            WideFieldText(record->vMailPath, kPathField)}}) != 0 ||
      !transaction.Commit())
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}
