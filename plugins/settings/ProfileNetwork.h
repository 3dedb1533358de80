#pragma once
// The dial-up service's network object as the profile window uses it, in
// value types: the APN of the profile in use and the SIM's operator code.
// The suite's object (ProfileNetwork.cpp) is DialService's, bound by name
// and ordinal (device/types/DialServiceOrdinals.h): in the dial-up program
// the library the program runs, in the main program the one beside it.
#include <atomic>
#include <memory>
#include <string>

#include "device/types/MecTypes.h"

namespace profile {

class NetworkObject {
 public:
  virtual ~NetworkObject() = default;
  // Reads the profile in use ([STR_NETWORK_CFG_DEFAULT]) and answers its APN;
  // empty when the service is missing.
  virtual std::u16string ProfileApn() = 0;
  // The SIM's operator code from the phone's modem (the first five
  // characters of the IMSI), which may take seconds: once `stop` is set
  // (any thread) nothing more is sent, and StopWaiting ends the wait for
  // the answer. MEC_ERROR_SUCCESS, the service's failure, or
  // MEC_ERROR_NOT_STARTED when the service is missing; `linkEnded` tells
  // whether the phone's link ended under it.
  virtual _MEC_ERROR OperatorCode(std::u16string& code, const std::atomic<bool>& stop, bool& linkEnded) = 0;
  // Ends the wait of a question whose stop flag is set (any thread).
  virtual void StopWaiting() = 0;
};

// A new object of the dial-up service; one without the service when the
// library or its object cannot be had (it answers as above).
std::unique_ptr<NetworkObject> MakeNetworkObject();

}  // namespace profile
