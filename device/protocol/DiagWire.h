#pragma once
// The payloads of the small diagnostic commands: the model query 0x4103, the
// phone-side server's device id 0x4101, the phone's clock 0x4102, the
// non-volatile item read 38 and the modem-settings block 0x1369 / 0x136A, as
// the device layer and the simulated phone both write and read them
// (docs/phone-protocol.md).
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "device/protocol/Commands.h"
#include "device/protocol/WireFields.h"

namespace diagwire {

using phonewire::At;
using phonewire::BytesAt;
using phonewire::DecodePayload;
using phonewire::EncodePayload;
using phonewire::TailAt;
using phonewire::Time;
using phonewire::WideTextAt;

// The request of the model query, the device id, the clock and the
// settings read: u32 0.
struct EmptyRequest {
  static constexpr size_t kSize = 4;
  static constexpr auto kFields = std::tuple{};
};

// The model query's and the device id's reply: u32 status (device id: 0
// read, BK_DEVICE_ID_NONE none), then the text, zero-terminated.
struct TextReply {
  uint32_t status = 0;
  std::string text;  // what follows the status, terminator included
  static constexpr size_t kSize = 4;
  static constexpr auto kFields = std::tuple{At(0, &TextReply::status), TailAt(4, &TextReply::text)};
  // The text up to its terminator.
  std::string Line() const { return text.substr(0, text.find('\0')); }
};

// The clock's reply: u32 status (0 read), then the phone's local date and
// time (year, month, day, hour, minute, second).
struct ClockReply {
  uint32_t status = 0;
  Time time;
  static constexpr size_t kSize = 16;
  static constexpr auto kFields = std::tuple{At(0, &ClockReply::status), At(4, &ClockReply::time)};
};

// Item read (class 8): the request and the reply have one layout; the reply
// carries the item's data and status 0 read, 5 no such item.
struct NvItem {
  uint8_t command = static_cast<uint8_t>(BK_CMD_NV_ITEM_READ);
  uint16_t item = 0;
  std::string data;
  uint16_t status = 0;
  static constexpr size_t kDataBytes = 128;
  static constexpr uint16_t kStatusNoItem = 5;
  static constexpr size_t kSize = 133;
  static constexpr auto kFields = std::tuple{At(0, &NvItem::command), At(1, &NvItem::item),
                                             BytesAt(3, kDataBytes, &NvItem::data), At(131, &NvItem::status)};
};

// The modem-settings block: four UTF-16 texts, each zero-terminated in a
// zero-filled field, and a number.
struct ModemSettings {
  std::u16string text1, text2, text3, text4;
  uint32_t number = 0;
  static constexpr size_t kSize = 516;
  static constexpr auto kFields = std::tuple{
      WideTextAt(0, 50, &ModemSettings::text1),   WideTextAt(50, 202, &ModemSettings::text2),
      At(252, &ModemSettings::number),            WideTextAt(256, 130, &ModemSettings::text3),
      WideTextAt(386, 130, &ModemSettings::text4)};
};
// 0x1369 reply: u32 0, u32 status (0 read; n reaches the caller as 12288 + n),
// the block.
struct ModemSettingsReply {
  uint32_t status = 0;
  std::string block;
  static constexpr size_t kSize = 8 + ModemSettings::kSize;
  static constexpr auto kFields =
      std::tuple{At(4, &ModemSettingsReply::status), BytesAt(8, ModemSettings::kSize, &ModemSettingsReply::block)};
};
// 0x136A request: u32 0, the block.
struct ModemSettingsWrite {
  std::string block;
  static constexpr size_t kSize = 4 + ModemSettings::kSize;
  static constexpr auto kFields = std::tuple{BytesAt(4, ModemSettings::kSize, &ModemSettingsWrite::block)};
};
// 0x136A reply: u32 0, u32 status.
struct ModemSettingsWritten {
  uint32_t status = 0;
  static constexpr size_t kSize = 8;
  static constexpr auto kFields = std::tuple{At(4, &ModemSettingsWritten::status)};
};

static_assert(phonewire::WellFormed<EmptyRequest>() && phonewire::WellFormed<TextReply>() &&
              phonewire::WellFormed<ClockReply>() &&
              phonewire::WellFormed<NvItem>() && phonewire::WellFormed<ModemSettings>() &&
              phonewire::WellFormed<ModemSettingsReply>() && phonewire::WellFormed<ModemSettingsWrite>() &&
              phonewire::WellFormed<ModemSettingsWritten>());

}  // namespace diagwire
