// The bookmark object's phone side: the phone's bookmarks (records over the
// record commands) mirrored into the PC store as location 1. A load reads
// them whole before the mirror changes; a change goes to the phone first,
// and the mirror row follows only when the phone took it.
#include <algorithm>

#include "device/services/bookmarks/CBI_BookMark.h"
#include "device/services/phonerecords/PhoneRecords.h"

using namespace phonerecords;

namespace {

// Keeps the phone's bookmarks and their mirror rows in step. Loads, saves and overwrites all build
// the row from the record's wire form through one helper, which also stamps it with the phone's
// location and id. Reads and counts are answered from the mirror alone, so they show the phone as
// of the last load plus the changes made here since.
bool MirrorRow(std::string_view record, uint32_t id, _MEC_BOOKMARK_RECORD& row) {
  row = _MEC_BOOKMARK_RECORD{};
  row.uSize = sizeof row;
  if (!BookmarkFromRecord(record, row)) return false;
  // Set after the parse, so location and index hold these values whatever the parse wrote to the
  // row.
  row.eLocation = MEC_LOCATION_PHONE;
  row.bmIndex = id;
  return true;
}

}  // namespace

_MEC_ERROR CBI_BookMark_Base::LoadBookMarkFromMe() {
  return LoadMirror(
      recwire::kBookmarks, MEC_LOCATION_PHONE, 0,
      [this](int index, int total, bool& cancel) {
        if (m_pfnBookMarkDownLoading)
          m_pfnBookMarkDownLoading(MEC_LOCATION_PHONE, index, static_cast<unsigned short>(std::min(total, 0xFFFF)),
                                   cancel);
      },
      [this](const std::vector<Entry>& entries) {
        return m_store.RunWrites([&](CBI_DBOP& db) {
          // Old rows go first, so bookmarks no longer on the phone do not linger and the rest are
          // not stored twice.
          if (db.DeleteAllBookMark(MEC_LOCATION_PHONE) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
          _MEC_BOOKMARK_RECORD row;
          for (const Entry& e : entries) {
            // One unreadable record ends the load with an error; the row can be reused because the
            // helper clears it each time.
            if (!MirrorRow(e.record, e.id, row)) return MEC_ERROR_COMM_FAILURE;
            if (db.SaveBookMark(&row) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
          }
          return MEC_ERROR_SUCCESS;
        });
      });
}

int CBI_BookMark_Base::GetMeBookMarkCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetBookMarkCount(MEC_LOCATION_PHONE); }, -1);
}

_MEC_ERROR CBI_BookMark_Base::GetMeFirstBookMark(_MEC_BOOKMARK_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstBookMark(record); });
}

_MEC_ERROR CBI_BookMark_Base::GetMeNextBookMark(_MEC_BOOKMARK_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextBookMark(record); });
}

_MEC_ERROR CBI_BookMark_Base::DeleteMeBookMark(UINT index) {
  // The index is the phone's own id, since mirror rows carry that id as bmIndex. If the phone
  // refuses, the mirror keeps its row.
  _MEC_ERROR rc = DeleteEntry(recwire::kBookmarks, MEC_LOCATION_PHONE, index);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteBookMark(index, MEC_LOCATION_PHONE); });
}

_MEC_ERROR CBI_BookMark_Base::DeleteAllMeBookMark() {
  // A single command with kEveryEntry in place of an id clears the phone's list.
  _MEC_ERROR rc = DeleteEntry(recwire::kBookmarks, MEC_LOCATION_PHONE, recwire::kEveryEntry);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return m_store.Run([](CBI_DBOP& db) { return db.DeleteAllBookMark(MEC_LOCATION_PHONE); });
}

_MEC_ERROR CBI_BookMark_Base::SaveBookMarkToMe(_MEC_BOOKMARK_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  std::string wire = BookmarkRecord(*record);
  uint32_t id = 0;
  // The id goes in as 0 for a new entry, and its value after the call is taken as the bookmark's
  // index.
  _MEC_ERROR rc = WriteEntry(recwire::kBookmarks, MEC_LOCATION_PHONE, id, wire);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // Written back before the mirror step, so the caller has the index even if storing the row
  // fails.
  record->bmIndex = id;
  _MEC_BOOKMARK_RECORD row;
  // The phone already holds the bookmark here, so a row that cannot be built still counts as
  // success and the mirror goes without it.
  if (!MirrorRow(wire, id, row)) return MEC_ERROR_SUCCESS;
  return m_store.Run([&](CBI_DBOP& db) { return db.SaveBookMark(&row); });
}

_MEC_ERROR CBI_BookMark_Base::SetBookMarkToMe(_MEC_BOOKMARK_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  // Index 0 is what a save sends for a new entry, so it cannot name one to overwrite.
  if (record->bmIndex == 0) return MEC_ERROR_NOT_SUPPORTED;
  std::string wire = BookmarkRecord(*record);
  uint32_t id = record->bmIndex;
  _MEC_ERROR rc = WriteEntry(recwire::kBookmarks, MEC_LOCATION_PHONE, id, wire);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  _MEC_BOOKMARK_RECORD row;
  // As in a save, the phone's answer decides: without a row the call succeeds and the mirror keeps
  // its earlier one.
  if (!MirrorRow(wire, id, row)) return MEC_ERROR_SUCCESS;
  return m_store.Run([&](CBI_DBOP& db) { return db.SetBookMark(&row); });
}
