// Contact groups (table PBGroup). The store writes groups without a user, so
// every user of the PC store sees them.
#include <cstring>

#include "device/store/localstore/contacts_rows.h"

using namespace localstore;

namespace {

// The group reader: GroupID, GroupName and Location of the current row.
void _get_group_from_db_recordset(_MEC_GROUP* group) {
  // The columns are read by position, 0 to 2, and both queries that end here use "select *", so
  // the table's column order must stay GroupID, GroupName, Location.
  Row row;
  group->uGroupId = row.UInt(0);
  CopyText(group->szGroupName, sizeof group->szGroupName, row.Text(1));
  group->eLocation = row.Int(2);
}

// A caller's name field need not be terminated within its 1024 bytes.
std::string GroupName(const _MEC_GROUP& group) {
  return std::string(group.szGroupName, strnlen(group.szGroupName, sizeof group.szGroupName));
}

}  // namespace

int CBI_DBOP::GetGroupCount(_MEC_LOCATION location) {
  // -1 keeps a database that is not open apart from a location with no groups, which counts 0.
  if (!m_hPBDB) return -1;
  return QueryCount(m_hPBDB, {"select count(*) from PBGroup where Location = ?;", {location}});
}

// The contacts window lists the PC groups through this walk, with the
// location set in the record.
_MEC_ERROR CBI_DBOP::GetFirstGroup(_MEC_GROUP* group) {
  if (!m_hPBDB || !group) return MEC_ERROR_MISSING_ARGUMENT;
  // The record is input and output at once: its location has to be taken before the reader
  // overwrites the fields.
  auto location = static_cast<_MEC_LOCATION>(group->eLocation);
  SqlStatement sql("select * from PBGroup where Location = ? ", {location});
  // The query text ends in a space and without a semicolon so that the user clause can follow the
  // placeholder.
  _MEC_ERROR rc = QueryFirst(m_hPBDB, sql.Add(PcUserClause(location)).Add(";"));
  if (rc == MEC_ERROR_SUCCESS) _get_group_from_db_recordset(group);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextGroup(_MEC_GROUP* group) {
  if (!group) return MEC_ERROR_MISSING_ARGUMENT;
  // QueryNext is given no query: it goes on with the one QueryFirst began. GetGroup calls
  // QueryFirst too, so it must not come between two steps of a walk.
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) _get_group_from_db_recordset(group);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetGroup(UINT groupId, _MEC_GROUP* group) {
  if (!m_hPBDB || !group) return MEC_ERROR_MISSING_ARGUMENT;
  auto location = static_cast<_MEC_LOCATION>(group->eLocation);
  // An ID counts only within its location: group 5 of the PC and group 5 of a phone are different
  // rows, so the caller sets eLocation first.
  _MEC_ERROR rc = QueryFirst(m_hPBDB, SqlStatement("select * from PBGroup where GroupID = ? and Location = ? ",
                                                   {groupId, location})
                                          .Add(PcUserClause(location))
                                          .Add(";"));
  if (rc == MEC_ERROR_SUCCESS) _get_group_from_db_recordset(group);
  return rc;
}

_MEC_ERROR CBI_DBOP::SaveGroup(_MEC_GROUP* group) {
  if (!m_hPBDB || !group) return MEC_ERROR_MISSING_ARGUMENT;
  // The ID is stored as the caller set it; no next number is taken here, as SaveMessageBox does
  // for PC folders.
  if (ExecSql(m_hPBDB, {"insert into PBGroup(GroupID, GroupName, Location) values(?, ?, ?);",
                        {group->uGroupId, GroupName(*group), group->eLocation}}) != 0)
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::SetGroup(_MEC_GROUP* group) {
  if (!m_hPBDB || !group) return MEC_ERROR_MISSING_ARGUMENT;
  // ID and location only find the row, and the name alone changes. An update that matches no row
  // is no SQL error, so success does not prove that the group exists.
  if (ExecSql(m_hPBDB, {"update PBGroup set GroupName = ? where GroupID = ? and Location = ?;",
                        {GroupName(*group), group->uGroupId, group->eLocation}}) != 0)
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteGroup(UINT groupId, _MEC_LOCATION location) {
  if (!m_hPBDB) return MEC_ERROR_MISSING_ARGUMENT;
  if (ExecSql(m_hPBDB, {"delete from PBGroup where GroupID = ? and Location = ?;", {groupId, location}}) != 0)
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteAllGroup(_MEC_LOCATION location) {
  if (!m_hPBDB) return MEC_ERROR_MISSING_ARGUMENT;
  // No user clause is added, unlike in DeleteAllMessages: the location's groups go for every user.
  if (ExecSql(m_hPBDB, {"delete from PBGroup where Location = ?;", {location}}) != 0) return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}
