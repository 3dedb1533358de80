/*
 * Holds what the network objects share: the profile, the modem port's name, the look-up that fills
 * it and the "no service" notice. The IMSI, APN and modem-settings operations only answer
 * MEC_ERROR_NOT_SUPPORTED at this level.
 */
#include <cstring>

#include "device/services/dialup/CBI_NetWork.h"
#include "device/services/dialup/DialMessages.h"
#include "device/services/dialup/ModemPort.h"

CBI_NetWork_Base::CBI_NetWork_Base() {
  std::memset(m_szModemPort, 0, sizeof m_szModemPort);
  std::memset(&m_stNetWorkCfg, 0, sizeof m_stNetWorkCfg);
}

CBI_NetWork_Base::~CBI_NetWork_Base() = default;

_MEC_ERROR CBI_NetWork_Base::initNetWork() {
  dialup::ReadNetworkProfile(m_stNetWorkCfg, true);
  return MEC_ERROR_NOT_SUPPORTED;  // callers ignore it
}

_MEC_ERROR CBI_NetWork_Base::NwGetmdmPort(TransferMode mode) {
  // A failed look-up leaves m_szModemPort as it was, possibly with an earlier port, so callers
  // must go by the result.
  return dialup::FindDriverPort(dialup::DriverServiceKey(mode), m_szModemPort, sizeof m_szModemPort);
}

_MEC_ERROR CBI_NetWork_Base::InitAndGetIMSI(WCHAR*, WCHAR*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_NetWork_Base::SetAPNCGEQREQ(_TYPE_CFG_NETWORK) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_NetWork_Base::NwSetMeModemInfMe(_MEC_FILE_SYSTEM_MODEM*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_NetWork_Base::NwGetMeModemInfMe(_MEC_FILE_SYSTEM_MODEM*) { return MEC_ERROR_NOT_SUPPORTED; }

void CBI_NetWork_Base::SendMsgNoService() { dialup::PostNoServiceToDialWindow(); }
