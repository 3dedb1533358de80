#pragma once
// The commands the network objects send: AT commands to the phone's modem
// port (kind 1; the command channel turns id, form and payload into AT text,
// docs/phone-protocol.md) and the diagnostic modem-settings commands, with
// the payloads of the PDP context and the requested quality of service.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "device/types/MecTypes.h"
#include "platform/jobrunner/BkRecords.h"

namespace dialup {

constexpr int kAtTimeoutMs = 10000;
constexpr int kDiagTimeoutMs = 15000;
// A modem answers "AT" at once: one that does not within this is not
// waited for as long as for a command it carries out.
constexpr int kAttentionTimeoutMs = 2000;

// Sends one command through the current command channel and waits for its
// reply, taking the send lock. MEC_ERROR_SUCCESS with the reply in `reply`
// (when given); the transport's MEC_ERROR_BUSY, _COMM_FAILURE or
// _NOT_STARTED; MEC_ERROR_COMM_FAILURE when the phone's reply is not a
// success. With `stop`, nothing is sent once it is set and the wait ends
// with MEC_ERROR_COMM_FAILURE when it is set and the senders are woken
// (WakeSenders of the transport).
_MEC_ERROR SendAtCommand(uint16_t id, uint8_t form, const std::vector<uint8_t>& payload, _BK_RES_T* reply = nullptr,
                         const std::atomic<bool>* stop = nullptr, int timeoutMs = kAtTimeoutMs);
_MEC_ERROR SendDiagCommand(uint16_t id, const std::vector<uint8_t>& payload, _BK_RES_T& reply);

// PDP context payload (354 bytes): i32 context id, PDP type (10 bytes), APN
// (101), PDP address (30), zeros; texts cut at a character boundary,
// terminated.
constexpr size_t kPdpContextPayload = 354;
std::vector<uint8_t> PdpContextPayload(int32_t contextId, const std::string& pdpType, const std::string& apn,
                                       const std::string& address);

// Quality-of-service payload (32 bytes): context id, traffic class 2, the
// maximum bit rates of the rate choice (up, down), guaranteed rates 0,
// delivery order 0, maximum SDU size 0 for context 3 and 1500 otherwise.
constexpr size_t kQosPayload = 32;
struct BitRates {
  int32_t up;
  int32_t down;
};
BitRates RatesOfChoice(int32_t choice);
std::vector<uint8_t> QosPayload(int32_t contextId, int32_t rateChoice);

// The context id a remembered context-id text stands for: its decimal value
// when that lies from 1 to 8, else 1.
int32_t ContextIdOf(const std::string& remembered);
// The remembered context-id text of a dial number: its fifth character when
// the number is exactly six characters long (*99*N#), else empty.
std::string ContextIdTextOf(const std::string& dialNumber);

// False for a text that would end a quoted AT parameter or start a second
// command: a double quote, ';', or a control character (CR, LF ...) or DEL.
bool FitsAtString(const std::string& text);

}  // namespace dialup
