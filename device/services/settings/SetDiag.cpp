// The phone's own capacities. Until the phone is asked for them every slot
// answers from the fixed tables, as the base class does.
#include "device/services/settings/CBI_Set.h"

CBI_Set_Diag_Base::CBI_Set_Diag_Base(int deviceType) : CBI_Set_Base(deviceType) {}
CBI_Set_Diag_Base::~CBI_Set_Diag_Base() = default;

_MEC_ERROR CBI_Set_Diag_Base::GetPcFieldSizes(_MEC_FIELD_SIZES* sizes) { return CBI_Set_Base::GetPcFieldSizes(sizes); }
_MEC_ERROR CBI_Set_Diag_Base::GetSimFieldSizes(_MEC_FIELD_SIZES* sizes) { return CBI_Set_Base::GetSimFieldSizes(sizes); }
_MEC_ERROR CBI_Set_Diag_Base::GetMeFieldSizes(_MEC_FIELD_SIZES* sizes) { return CBI_Set_Base::GetMeFieldSizes(sizes); }
_MEC_ERROR CBI_Set_Diag_Base::InitGetMeSmsMaxMount() { return CBI_Set_Base::InitGetMeSmsMaxMount(); }
_MEC_ERROR CBI_Set_Diag_Base::InitGetSimSmsMaxMount(_MEC_LOCATION location) {
  return CBI_Set_Base::InitGetSimSmsMaxMount(location);
}
_MEC_ERROR CBI_Set_Diag_Base::InitGetSimPbMaxMount() { return CBI_Set_Base::InitGetSimPbMaxMount(); }
_MEC_ERROR CBI_Set_Diag_Base::InitGetMePbMaxMount() { return CBI_Set_Base::InitGetMePbMaxMount(); }
_MEC_ERROR CBI_Set_Diag_Base::InitGetMeBMMaxMount() { return CBI_Set_Base::InitGetMeBMMaxMount(); }
_MEC_ERROR CBI_Set_Diag_Base::InitGetMeCurrentLan() { return CBI_Set_Base::InitGetMeCurrentLan(); }
