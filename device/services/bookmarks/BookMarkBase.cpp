// The bookmark object's routing and its PC-store side.
#include "device/services/bookmarks/CBI_BookMark.h"

CBI_BookMark_Base::CBI_BookMark_Base() = default;
CBI_BookMark_Base::~CBI_BookMark_Base() = default;

// ---- routing

_MEC_ERROR CBI_BookMark_Base::LoadBookMark(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return LoadBookMarkFromPc();
    case MEC_LOCATION_PHONE: return LoadBookMarkFromMe();
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

int CBI_BookMark_Base::GetBookMarkCount(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return GetPcBookMarkCount();
    case MEC_LOCATION_PHONE: return GetMeBookMarkCount();
    default: return 0;
  }
}

_MEC_ERROR CBI_BookMark_Base::GetFirstBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  switch (record->eLocation) {
    case MEC_LOCATION_PC: return GetPcFirstBookMark(record);
    case MEC_LOCATION_PHONE: return GetMeFirstBookMark(record);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_BookMark_Base::GetNextBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  switch (record->eLocation) {
    case MEC_LOCATION_PC: return GetPcNextBookMark(record);
    case MEC_LOCATION_PHONE: return GetMeNextBookMark(record);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_BookMark_Base::DeleteBookMark(UINT index, _MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return DeletePcBookMark(index);
    case MEC_LOCATION_PHONE: return DeleteMeBookMark(index);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_BookMark_Base::DeleteAllBookMark(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return DeleteAllPcBookMark();
    case MEC_LOCATION_PHONE: return DeleteAllMeBookMark();
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_BookMark_Base::SaveBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  switch (record->eLocation) {
    case MEC_LOCATION_PC: return SaveBookMarkToPc(record);
    case MEC_LOCATION_PHONE: return SaveBookMarkToMe(record);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_BookMark_Base::SetBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  switch (record->eLocation) {
    case MEC_LOCATION_PC: return SetBookMarkToPc(record);
    case MEC_LOCATION_PHONE: return SetBookMarkToMe(record);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

// ---- the PC store

void CBI_BookMark_Base::GetCurTime(_MEC_DATE_TIME* time) {
  if (time) domain::CurrentTime(*time);
}

_MEC_ERROR CBI_BookMark_Base::LoadBookMarkFromPc() { return MEC_ERROR_SUCCESS; }

int CBI_BookMark_Base::GetPcBookMarkCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetBookMarkCount(MEC_LOCATION_PC); }, -1);
}

_MEC_ERROR CBI_BookMark_Base::GetPcFirstBookMark(_MEC_BOOKMARK_RECORD* record) {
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
