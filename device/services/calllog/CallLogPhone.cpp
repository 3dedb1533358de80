// The call-log object's phone side: the phone's call lists (records over the
// record commands) mirrored into the PC store as location 1. A load reads
// them whole before the mirror changes. The phone keeps its call log
// itself; the PC only reads and deletes it.
#include <algorithm>

#include "device/services/calllog/CBI_CallLog.h"
#include "device/services/phonerecords/PhoneRecords.h"

using namespace phonerecords;

// Rebuilds the mirror from the phone's call list, and answers counts, walks and durations from
// that mirror without asking the phone. They are therefore only as fresh as the last
// LoadCallLogFromMe. Deletes go to the phone first and reach the mirror only on success.
_MEC_ERROR CBI_CallLog_Base::LoadCallLogFromMe() {
  return LoadMirror(
      recwire::kCallLog, MEC_LOCATION_PHONE, 0,
      [this](int index, int total, bool& cancel) {
        // The callback takes the total as an unsigned short: 70000 is reported as 65535, where a
        // bare cast would give 4464.
        if (m_pfnCallLogDownLoading)
          m_pfnCallLogDownLoading(MEC_LOCATION_PHONE, index, static_cast<unsigned short>(std::min(total, 0xFFFF)),
                                  cancel);
      },
      [this](const std::vector<Entry>& entries) {
        return m_store.RunWrites([&](CBI_DBOP& db) {
          // Old rows go first, so calls no longer on the phone disappear and reloaded ones are not
          // added beside their earlier rows.
          if (db.DeleteAllCallLog(MEC_CALLLOG_ALL, MEC_LOCATION_PHONE) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
          for (const Entry& e : entries) {
            // A fresh zeroed row for each entry keeps one call's fields out of the next; uSize
            // must follow the zeroing, which would clear it.
            _MEC_CALLLOG_RECORD row{};
            row.uSize = sizeof row;
            // One unreadable record ends the whole load; none is skipped.
            if (!CallLogFromRecord(e.record, row)) return MEC_ERROR_COMM_FAILURE;
            row.eLocation = MEC_LOCATION_PHONE;
            // Keeping the phone's id lets DeleteMeCallLog use one index for both phone and mirror.
            row.clIndex = e.id;
            if (db.SaveCallLog(&row) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
          }
          return MEC_ERROR_SUCCESS;
        });
      });
}

int CBI_CallLog_Base::GetMeCallLogCount(_MEC_CALLLOG_TYPE type) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetCallLogCount(type, MEC_LOCATION_PHONE); }, -1);
}

_MEC_ERROR CBI_CallLog_Base::GetMeFirstCallLog(_MEC_CALLLOG_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstCallLog(record); });
}

_MEC_ERROR CBI_CallLog_Base::GetMeNextCallLog(_MEC_CALLLOG_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextCallLog(record); });
}

_MEC_ERROR CBI_CallLog_Base::DeleteMeCallLog(UINT index) {
  _MEC_ERROR rc = DeleteEntry(recwire::kCallLog, MEC_LOCATION_PHONE, index);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // An error from this step comes after the phone has already deleted the call.
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteCallLog(index, MEC_LOCATION_PHONE); });
}

_MEC_ERROR CBI_CallLog_Base::DeleteAllMeCallLog(_MEC_CALLLOG_TYPE type) {
  // kEveryEntry stands in for an index, and the same `type` goes to phone and mirror so both drop
  // the same kind.
  _MEC_ERROR rc = DeleteEntry(recwire::kCallLog, MEC_LOCATION_PHONE, recwire::kEveryEntry, static_cast<uint32_t>(type));
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteAllCallLog(type, MEC_LOCATION_PHONE); });
}

int CBI_CallLog_Base::GetMeCallDuration(_MEC_CALLLOG_TYPE type) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetCallDuration(type, MEC_LOCATION_PHONE); }, 0);
}
