// The phone's own capacities: each slot asks the phone for the field sizes
// of its store (the record command 0x2A06) and takes what it concerns into
// the tables; a phone that cannot tell keeps its type's fixed table.
#include "device/services/phonerecords/PhoneRecords.h"
#include "device/services/settings/CBI_Set.h"

namespace {

// The figure the record gives a store without a message limit (the PC
// store's): the wire's 0 means no limit, which the record would read as
// "full".
constexpr uint32_t kNoMessageLimit = 0x7FFFFFFF;

// A report of nothing at all (no capacity, no encoding for any field) is
// no phone's real answer; the store keeps what it had.
bool SaysNothing(const phonerecords::FieldSizes& z) {
  for (int kind = 0; kind < MEC_FIELD_KIND_COUNT; ++kind)
    if (z.masks[kind] || z.lengths[kind]) return false;
  return !z.contacts && !z.messages && !z.groups && !z.calendar && !z.bookmarks && !z.callLog &&
         !z.numbersPerContact;
}

// The phone's report as the capacity record holds it.
void Apply(const phonerecords::FieldSizes& z, _MEC_FIELD_SIZES& t) {
  for (int kind = 0; kind < MEC_FIELD_KIND_COUNT; ++kind) {
    SetFieldKindMask(t, kind, z.masks[kind]);
    t.uFieldLength[kind] = z.lengths[kind];
  }
  t.uContactCapacity = z.contacts;
  t.uMessageCapacity = z.messages ? z.messages : kNoMessageLimit;
  t.uGroupCapacity = z.groups;
  t.uCalendarCapacity = z.calendar;
  t.uBookmarkCapacity = z.bookmarks;
  t.uCallLogCapacity = z.callLog;
  t.uNumbersPerContact = z.numbersPerContact;
  t.nLanguage = z.language;
}

}  // namespace

CBI_Set_Diag_Base::CBI_Set_Diag_Base(int deviceType) : CBI_Set_Base(deviceType) {}
CBI_Set_Diag_Base::~CBI_Set_Diag_Base() = default;

_MEC_ERROR CBI_Set_Diag_Base::ReadFromPhone(_MEC_LOCATION location, _MEC_FIELD_SIZES& out) {
  phonerecords::FieldSizes z;
  _MEC_ERROR rc = phonerecords::ReadFieldSizes(location, z);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  if (SaysNothing(z)) return MEC_ERROR_NOTHING_OBTAINED;
  out = _MEC_FIELD_SIZES{};
  out.uSize = sizeof out;
  Apply(z, out);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Set_Diag_Base::GetPcFieldSizes(_MEC_FIELD_SIZES* sizes) { return CBI_Set_Base::GetPcFieldSizes(sizes); }
_MEC_ERROR CBI_Set_Diag_Base::GetSimFieldSizes(_MEC_FIELD_SIZES* sizes) {
  return CBI_Set_Base::GetSimFieldSizes(sizes);
}
_MEC_ERROR CBI_Set_Diag_Base::GetMeFieldSizes(_MEC_FIELD_SIZES* sizes) { return CBI_Set_Base::GetMeFieldSizes(sizes); }

// The phone memory's whole table: encodings, lengths and capacities.
_MEC_ERROR CBI_Set_Diag_Base::InitGetMeSmsMaxMount() {
  _MEC_FIELD_SIZES t;
  if (ReadFromPhone(MEC_LOCATION_PHONE, t) != MEC_ERROR_SUCCESS) return CBI_Set_Base::InitGetMeSmsMaxMount();
  std::lock_guard<std::mutex> g(m_lock);
  m_tables[kPhone] = t;
  return MEC_ERROR_SUCCESS;
}

// A SIM card's whole table.
_MEC_ERROR CBI_Set_Diag_Base::InitGetSimSmsMaxMount(_MEC_LOCATION location) {
  int store = StoreIndex(location);
  if (store != kSim && store != kSim2) return MEC_ERROR_NOT_SUPPORTED;
  _MEC_FIELD_SIZES t;
  if (ReadFromPhone(location, t) != MEC_ERROR_SUCCESS) return CBI_Set_Base::InitGetSimSmsMaxMount(location);
  std::lock_guard<std::mutex> g(m_lock);
  m_tables[store] = t;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Set_Diag_Base::InitGetSimPbMaxMount() {
  for (_MEC_LOCATION location : {MEC_LOCATION_SIM, MEC_LOCATION_SIM2}) {
    _MEC_FIELD_SIZES t;
    if (ReadFromPhone(location, t) != MEC_ERROR_SUCCESS) continue;  // the card keeps what it had
    std::lock_guard<std::mutex> g(m_lock);
    m_tables[StoreIndex(location)].uContactCapacity = t.uContactCapacity;
  }
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Set_Diag_Base::InitGetMePbMaxMount() {
  _MEC_FIELD_SIZES t;
  if (ReadFromPhone(MEC_LOCATION_PHONE, t) != MEC_ERROR_SUCCESS) return CBI_Set_Base::InitGetMePbMaxMount();
  std::lock_guard<std::mutex> g(m_lock);
  m_tables[kPhone].uContactCapacity = t.uContactCapacity;
  m_tables[kPhone].uGroupCapacity = t.uGroupCapacity;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Set_Diag_Base::InitGetMeBMMaxMount() {
  _MEC_FIELD_SIZES t;
  if (ReadFromPhone(MEC_LOCATION_PHONE, t) != MEC_ERROR_SUCCESS) return CBI_Set_Base::InitGetMeBMMaxMount();
  std::lock_guard<std::mutex> g(m_lock);
  m_tables[kPhone].uBookmarkCapacity = t.uBookmarkCapacity;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Set_Diag_Base::InitGetMeCurrentLan() {
  _MEC_FIELD_SIZES t;
  if (ReadFromPhone(MEC_LOCATION_PHONE, t) != MEC_ERROR_SUCCESS) return CBI_Set_Base::InitGetMeCurrentLan();
  std::lock_guard<std::mutex> g(m_lock);
  m_nLanguage = t.nLanguage;
  m_tables[kPhone].nLanguage = t.nLanguage;
  return MEC_ERROR_SUCCESS;
}
