// Field capacities from fixed tables by device type.
#include <cstring>

#include "device/services/domain/Route.h"
#include "device/services/settings/CBI_Set.h"
#include "device/types/DeviceInfo.h"

namespace {

constexpr uint8_t kAnyText = MEC_TEXT_ONE_BYTE | MEC_TEXT_WIDE | MEC_TEXT_MULTIBYTE;
// The largest value a signed 32-bit integer can hold, so the figure stays positive even when read
// as an int.
constexpr uint32_t kPcMessageCapacity = 0x7FFFFFFF;

// Gives all the kinds one mask, so it has to run before a kind is given a mask of its own.
void SetMasks(_MEC_FIELD_SIZES& t, uint8_t mask) {
  for (int kind = 0; kind < MEC_FIELD_KIND_COUNT; ++kind) SetFieldKindMask(t, kind, mask);
}

}  // namespace

// The tables stand for what phones of each type hold. A SIM keeps names and
// numbers in the GSM alphabet or in UCS-2 and nothing else; the phone
// memory of an Android phone (type 5) takes UTF-8 throughout, the
// diagnostic-port phones (types 1 to 4) Latin-1 or UCS-2 texts, file names
// and folders in UTF-8.
void CBI_Set_Base::FixedTable(int deviceType, Store store, _MEC_FIELD_SIZES& t) {
  // Whatever a case below leaves unset reads as 0: the Android phone table, for example, keeps 0
  // for its field lengths and numbers per contact.
  std::memset(&t, 0, sizeof t);
  t.uSize = sizeof t;
  t.nLanguage = -1;
  bool android = deviceType == MEC_DEVICE_ANDROID;
  switch (store) {
    case kPc:
      SetMasks(t, kAnyText);
      t.uMessageCapacity = kPcMessageCapacity;
      return;
    case kPhone:
      // The | binds tighter than the ?:, so the types other than Android get both the one-byte and
      // the wide bit here. The three lines that follow then overwrite single kinds.
      SetMasks(t, android ? MEC_TEXT_MULTIBYTE : MEC_TEXT_ONE_BYTE | MEC_TEXT_WIDE);
      t.byMaskKind1 = android ? MEC_TEXT_MULTIBYTE : MEC_TEXT_ONE_BYTE;
      t.byMaskKind10 = MEC_TEXT_MULTIBYTE;
      t.byMaskKind12 = MEC_TEXT_MULTIBYTE;
      t.uContactCapacity = android ? 5000 : 1000;
      t.uMessageCapacity = android ? 5000 : 1000;
      t.uGroupCapacity = android ? 100 : 10;
      t.uCalendarCapacity = android ? 2000 : 500;
      t.uBookmarkCapacity = android ? 500 : 100;
      t.uCallLogCapacity = android ? 500 : 60;
      if (!android) {
        t.uFieldLength[MEC_FIELD_KIND_NAME] = 40;
        t.uFieldLength[MEC_FIELD_KIND_NUMBER] = 40;
        t.uFieldLength[MEC_FIELD_KIND_EMAIL] = 60;
        t.uNumbersPerContact = 5;
      }
      return;
    // Both cards share one table. Kinds other than 0 and 1 keep mask 0, and the group, calendar,
    // bookmark and call log capacities stay 0.
    case kSim:
    case kSim2:
      t.byMaskKind0 = MEC_TEXT_ONE_BYTE | MEC_TEXT_WIDE;
      t.byMaskKind1 = MEC_TEXT_ONE_BYTE;
      t.uFieldLength[MEC_FIELD_KIND_NAME] = 14;
      t.uFieldLength[MEC_FIELD_KIND_NUMBER] = 20;
      t.uContactCapacity = 250;
      t.uMessageCapacity = 50;
      t.uNumbersPerContact = 1;
      return;
    case kStoreCount:
      return;
  }
}

CBI_Set_Base::CBI_Set_Base(int deviceType) : m_nDeviceType(deviceType) {
  for (int s = 0; s < kStoreCount; ++s) FixedTable(deviceType, static_cast<Store>(s), m_tables[s]);
}

CBI_Set_Base::~CBI_Set_Base() = default;

// A location is not an index: the SIM locations are 0 and 4, while the tables have only the slots
// 0 to 3. The -1 for an unknown location must be ruled out before it is used as an index.
int CBI_Set_Base::StoreIndex(int32_t location) {
  switch (location) {
    case MEC_LOCATION_SIM: return kSim;
    case MEC_LOCATION_PHONE: return kPhone;
    case MEC_LOCATION_PC: return kPc;
    case MEC_LOCATION_SIM2: return kSim2;
    default: return -1;
  }
}

// The assignment overwrites the whole record, so the caller's size and location are saved first
// and put back after. The pointer must not be null; GetFieldSizes checks that before it routes
// here.
_MEC_ERROR CBI_Set_Base::Fill(Store store, _MEC_FIELD_SIZES* sizes) {
  uint32_t size = sizes->uSize;
  int32_t location = sizes->eLocation;
  {
    std::lock_guard<std::mutex> g(m_lock);
    *sizes = m_tables[store];
  }
  sizes->uSize = size;
  sizes->eLocation = location;
  return MEC_ERROR_SUCCESS;
}

// A uSize above the record's own is accepted. The slots are pointers to virtual methods, so a
// derived object's overrides are the ones called.
_MEC_ERROR CBI_Set_Base::GetFieldSizes(_MEC_FIELD_SIZES* sizes) {
  if (!sizes) return MEC_ERROR_MISSING_ARGUMENT;
  if (sizes->uSize < sizeof(_MEC_FIELD_SIZES)) return MEC_ERROR_RECORD_TOO_SMALL;
  using C = CBI_Set_Base;
  return domain::Route(*this, sizes->eLocation,
                       domain::Slots{&C::GetPcFieldSizes, &C::GetMeFieldSizes, &C::GetSimFieldSizes}, sizes);
}

// The results are ignored, so a slot that fails does not stop the rest. The message slots come
// first because the derived class replaces a store's whole table in them, and the later slots then
// refresh single figures. It is separate from the constructor, where virtual calls would not reach
// the derived class.
void CBI_Set_Base::InitFields() {
  InitGetMeSmsMaxMount();
  InitGetSimSmsMaxMount(MEC_LOCATION_SIM);
  InitGetSimSmsMaxMount(MEC_LOCATION_SIM2);
  InitGetSimPbMaxMount();
  InitGetMePbMaxMount();
  InitGetMeBMMaxMount();
  InitGetMeCurrentLan();
}

int CBI_Set_Base::GetMeCurrentLan() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_nLanguage;
}

_MEC_ERROR CBI_Set_Base::GetPcFieldSizes(_MEC_FIELD_SIZES* sizes) { return Fill(kPc, sizes); }

// Any location but the second SIM's is answered from the first card's table.
_MEC_ERROR CBI_Set_Base::GetSimFieldSizes(_MEC_FIELD_SIZES* sizes) {
  return Fill(sizes->eLocation == MEC_LOCATION_SIM2 ? kSim2 : kSim, sizes);
}

_MEC_ERROR CBI_Set_Base::GetMeFieldSizes(_MEC_FIELD_SIZES* sizes) { return Fill(kPhone, sizes); }

// The fixed tables hold every capacity from the start; these only take
// them again, so a table the phone replaced goes back to its type's.
_MEC_ERROR CBI_Set_Base::InitGetMeSmsMaxMount() {
  // The table is built in a local before the lock is taken, so readers wait only for the one
  // assignment.
  _MEC_FIELD_SIZES t;
  FixedTable(m_nDeviceType, kPhone, t);
  std::lock_guard<std::mutex> g(m_lock);
  m_tables[kPhone].uMessageCapacity = t.uMessageCapacity;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Set_Base::InitGetSimSmsMaxMount(_MEC_LOCATION location) {
  int store = StoreIndex(location);
  // Turns away the -1 of an unknown location as well as the valid indexes of the phone and the PC.
  if (store != kSim && store != kSim2) return MEC_ERROR_NOT_SUPPORTED;
  _MEC_FIELD_SIZES t;
  FixedTable(m_nDeviceType, static_cast<Store>(store), t);
  std::lock_guard<std::mutex> g(m_lock);
  m_tables[store].uMessageCapacity = t.uMessageCapacity;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Set_Base::InitGetSimPbMaxMount() {
  for (Store store : {kSim, kSim2}) {
    _MEC_FIELD_SIZES t;
    FixedTable(m_nDeviceType, store, t);
    // Locked for each card in turn, so a reader may see the first card updated before the second.
    std::lock_guard<std::mutex> g(m_lock);
    m_tables[store].uContactCapacity = t.uContactCapacity;
  }
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Set_Base::InitGetMePbMaxMount() {
  _MEC_FIELD_SIZES t;
  FixedTable(m_nDeviceType, kPhone, t);
  // Both capacities change under one lock, so a reader never gets a new contact figure with an old
  // group figure.
  std::lock_guard<std::mutex> g(m_lock);
  m_tables[kPhone].uContactCapacity = t.uContactCapacity;
  m_tables[kPhone].uGroupCapacity = t.uGroupCapacity;
  return MEC_ERROR_SUCCESS;
}

// Touches the bookmark figure alone; none of this class's slots resets the calendar or call log
// capacity.
_MEC_ERROR CBI_Set_Base::InitGetMeBMMaxMount() {
  _MEC_FIELD_SIZES t;
  FixedTable(m_nDeviceType, kPhone, t);
  std::lock_guard<std::mutex> g(m_lock);
  m_tables[kPhone].uBookmarkCapacity = t.uBookmarkCapacity;
  return MEC_ERROR_SUCCESS;
}

// The fixed tables know no language, so the number goes back to -1, not known.
_MEC_ERROR CBI_Set_Base::InitGetMeCurrentLan() {
  std::lock_guard<std::mutex> g(m_lock);
  m_nLanguage = -1;
  return MEC_ERROR_SUCCESS;
}
