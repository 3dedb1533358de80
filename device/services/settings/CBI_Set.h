#pragma once
// PreferenceService: the device object's phone-settings object: the field
// capacities of every store (_MEC_FIELD_SIZES) and the phone's language.
//
//   CBI_Set_Base       the capacities of the phone's device type from fixed
//                      tables
//   CBI_Set_Diag_Base  the capacities the phone reports for each store,
//                      the fixed tables where it reports none
//
// InitFields reads the capacities once per link; GetFieldSizes fills a
// caller's record from them. The PC store (location 2) holds every encoding
// and has no limits but the message capacity, 0x7FFFFFFF.
#include <array>
#include <mutex>

#include "device/types/FieldSizes.h"
#include "device/types/MecTypes.h"

class CBI_Set_Base {
 public:
  // `deviceType`: the device record's type (1 to 5), which picks the tables.
  explicit CBI_Set_Base(int deviceType);
  CBI_Set_Base(const CBI_Set_Base&) = delete;
  CBI_Set_Base& operator=(const CBI_Set_Base&) = delete;

  // ---- public operations the device object calls

  // Fills the record (its uSize and eLocation are the caller's and kept)
  // with the capacities of the store eLocation names. MEC_ERROR_SUCCESS;
  // MEC_ERROR_MISSING_ARGUMENT: null record; MEC_ERROR_RECORD_TOO_SMALL:
  // uSize below 5268; MEC_ERROR_NOT_SUPPORTED: another location.
  _MEC_ERROR GetFieldSizes(_MEC_FIELD_SIZES* sizes);
  // Reads the capacities and the language (slots 3 to 8).
  void InitFields();
  // The phone's language number; -1 when it is not known.
  int GetMeCurrentLan();

  // ---- virtual operations, in slot order

  virtual _MEC_ERROR GetPcFieldSizes(_MEC_FIELD_SIZES* sizes);
  // Location 0 or 4, as the record names.
  virtual _MEC_ERROR GetSimFieldSizes(_MEC_FIELD_SIZES* sizes);
  virtual _MEC_ERROR GetMeFieldSizes(_MEC_FIELD_SIZES* sizes);
  virtual _MEC_ERROR InitGetMeSmsMaxMount();
  virtual _MEC_ERROR InitGetSimSmsMaxMount(_MEC_LOCATION location);
  // Both SIM cards.
  virtual _MEC_ERROR InitGetSimPbMaxMount();
  virtual _MEC_ERROR InitGetMePbMaxMount();
  virtual _MEC_ERROR InitGetMeBMMaxMount();
  virtual _MEC_ERROR InitGetMeCurrentLan();

  // The device object deletes its settings object through this class.
  virtual ~CBI_Set_Base();

 protected:
  // The capacities of one store, index by StoreIndex.
  enum Store { kSim = 0, kPhone = 1, kPc = 2, kSim2 = 3, kStoreCount = 4 };
  static int StoreIndex(int32_t location);
  // Copies a store's capacities into the caller's record, keeping its size
  // and location.
  _MEC_ERROR Fill(Store store, _MEC_FIELD_SIZES* sizes);
  // The fixed table of a store for a device type.
  static void FixedTable(int deviceType, Store store, _MEC_FIELD_SIZES& out);

  int m_nDeviceType;
  std::mutex m_lock;  // the tables are read on the transport's threads too
  std::array<_MEC_FIELD_SIZES, kStoreCount> m_tables{};
  int m_nLanguage = -1;
};

// The phone's own capacities (SetDiag.cpp): every slot; what the phone does
// not tell keeps the fixed table's value.
class CBI_Set_Diag_Base : public CBI_Set_Base {
 public:
  explicit CBI_Set_Diag_Base(int deviceType);
  ~CBI_Set_Diag_Base() override;

  _MEC_ERROR GetPcFieldSizes(_MEC_FIELD_SIZES* sizes) override;
  _MEC_ERROR GetSimFieldSizes(_MEC_FIELD_SIZES* sizes) override;
  _MEC_ERROR GetMeFieldSizes(_MEC_FIELD_SIZES* sizes) override;
  _MEC_ERROR InitGetMeSmsMaxMount() override;
  _MEC_ERROR InitGetSimSmsMaxMount(_MEC_LOCATION location) override;
  _MEC_ERROR InitGetSimPbMaxMount() override;
  _MEC_ERROR InitGetMePbMaxMount() override;
  _MEC_ERROR InitGetMeBMMaxMount() override;
  _MEC_ERROR InitGetMeCurrentLan() override;

 private:
  // The phone's report for one store as a capacity record (0x2A06); the
  // transport's or the phone's error when it gives none,
  // MEC_ERROR_NOTHING_OBTAINED for a report of nothing (every figure zero).
  static _MEC_ERROR ReadFromPhone(_MEC_LOCATION location, _MEC_FIELD_SIZES& out);
};
