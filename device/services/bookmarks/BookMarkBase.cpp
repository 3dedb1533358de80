// The bookmark object's routing and its PC-store side.
#include "device/services/bookmarks/CBI_BookMark.h"
#include "device/services/domain/Route.h"

// Routes each bookmark call by location to a Pc or Me method, then answers the Pc half from the PC
// store. Calls without a record are routed by their location argument, and the others by the
// record, which is then handed on as the argument. The Pc methods keep no bookmarks of their own:
// each one that needs data runs a small lambda on the database that m_store hands it.
CBI_BookMark_Base::CBI_BookMark_Base() = default;
CBI_BookMark_Base::~CBI_BookMark_Base() = default;

// ---- routing: the PC store and the phone (domain::Route)

using C = CBI_BookMark_Base;
using domain::Route;
using domain::RouteRecord;
using domain::Slots;

// The slots are pointers to virtual methods, so the call lands on the override of the object's
// real class: for a CBI_BookMark_Diag_Base the second slot runs its own LoadBookMarkFromMe.
_MEC_ERROR CBI_BookMark_Base::LoadBookMark(_MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::LoadBookMarkFromPc, &C::LoadBookMarkFromMe});
}
int CBI_BookMark_Base::GetBookMarkCount(_MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::GetPcBookMarkCount, &C::GetMeBookMarkCount});
}
_MEC_ERROR CBI_BookMark_Base::GetFirstBookMark(_MEC_BOOKMARK_RECORD* record) {
  // The record appears twice: first to choose the slot, last as the argument that slot receives.
  return RouteRecord(*this, record, Slots{&C::GetPcFirstBookMark, &C::GetMeFirstBookMark}, record);
}
_MEC_ERROR CBI_BookMark_Base::GetNextBookMark(_MEC_BOOKMARK_RECORD* record) {
  return RouteRecord(*this, record, Slots{&C::GetPcNextBookMark, &C::GetMeNextBookMark}, record);
}
_MEC_ERROR CBI_BookMark_Base::DeleteBookMark(UINT index, _MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::DeletePcBookMark, &C::DeleteMeBookMark}, index);
}
_MEC_ERROR CBI_BookMark_Base::DeleteAllBookMark(_MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::DeleteAllPcBookMark, &C::DeleteAllMeBookMark});
}
_MEC_ERROR CBI_BookMark_Base::SaveBookMark(_MEC_BOOKMARK_RECORD* record) {
  return RouteRecord(*this, record, Slots{&C::SaveBookMarkToPc, &C::SaveBookMarkToMe}, record);
}
_MEC_ERROR CBI_BookMark_Base::SetBookMark(_MEC_BOOKMARK_RECORD* record) {
  return RouteRecord(*this, record, Slots{&C::SetBookMarkToPc, &C::SetBookMarkToMe}, record);
}

// ---- the PC store

void CBI_BookMark_Base::GetCurTime(_MEC_DATE_TIME* time) {
  // A null time is ignored.
  if (time) domain::CurrentTime(*time);
}

// There is nothing to fetch ahead, as the other Pc methods query the store on each call.
_MEC_ERROR CBI_BookMark_Base::LoadBookMarkFromPc() { return MEC_ERROR_SUCCESS; }

int CBI_BookMark_Base::GetPcBookMarkCount() {
  // This lambda yields a count, not an error code, so Run is given an explicit -1 here, unlike the
  // calls that return _MEC_ERROR.
  return m_store.Run([](CBI_DBOP& db) { return db.GetBookMarkCount(MEC_LOCATION_PC); }, -1);
}

_MEC_ERROR CBI_BookMark_Base::GetPcFirstBookMark(_MEC_BOOKMARK_RECORD* record) {
  // No location is passed beside the record, unlike in the count and delete calls.
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstBookMark(record); });
}

_MEC_ERROR CBI_BookMark_Base::GetPcNextBookMark(_MEC_BOOKMARK_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextBookMark(record); });
}

_MEC_ERROR CBI_BookMark_Base::DeletePcBookMark(UINT index) {
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteBookMark(index, MEC_LOCATION_PC); });
}

_MEC_ERROR CBI_BookMark_Base::DeleteAllPcBookMark() {
  return m_store.Run([](CBI_DBOP& db) { return db.DeleteAllBookMark(MEC_LOCATION_PC); });
}

_MEC_ERROR CBI_BookMark_Base::SaveBookMarkToPc(_MEC_BOOKMARK_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.SaveBookMark(record); });
}

_MEC_ERROR CBI_BookMark_Base::SetBookMarkToPc(_MEC_BOOKMARK_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.SetBookMark(record); });
}
