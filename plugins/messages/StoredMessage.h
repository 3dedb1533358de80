#pragma once
// A message as the messages window keeps it: the facade's fixed fields by
// value, and its three numbers and two texts as texts of their own length,
// owned by the message. The facade's record holds 2,300 characters of
// numbers whatever they say (4,676 bytes); this holds what they say. The
// window keeps one such copy of each message, shared by the store list, the
// shown list and the list rows (MessageRef), and never changes it. The
// facade's record, with its two text pointers, is made only where a message
// crosses the device layer.
#include <memory>
#include <string>

#include "device/types/MecRecords.h"

namespace messages {

struct StoredMessage {
  // The record's fields but its numbers and its two text pointers.
  struct Fields {
    uint32_t uSize = 0;
    uint32_t uIndex = 0;
    uint32_t uBoxID = 0;
    int32_t eType = 0;
    int32_t eStatus = 0;
    uint32_t uSizeofMsgTitle = 0;
    _MEC_DATE_TIME time{};
    int32_t eLocation = 0;
    uint32_t uIsConcat = 0;
    uint32_t uConcatSum = 0;
    uint32_t uSizeofMsgData = 0;
    uint32_t uMmsOffset = 0;
    int32_t eSendKind = 0;
  } fields;
  // szFromNumber, szToNumber and szScaNumber up to their terminators.
  std::u16string from, to, sca;
  // The MMS subject or push title; `hasTitle` tells an empty title from none.
  std::u16string title;
  bool hasTitle = false;
  // The SMS text, or the path of the local .mms file.
  std::u16string data;
  bool hasData = false;

  // A copy of what the facade handed over; the facade's buffers stay its own.
  // Each text is read up to its terminator, at most as many units as its
  // declared size.
  static StoredMessage FromFacade(const _MEC_MSG_MESSAGE& record);

  // The record to hand to the facade: its pointers point into this object,
  // so it is valid while this object lives unchanged.
  _MEC_MSG_MESSAGE ToFacade();

  uint32_t Type() const { return static_cast<uint32_t>(fields.eType); }
  int32_t Status() const { return fields.eStatus; }
  int32_t Location() const { return fields.eLocation; }
};

// The one copy of a message that lists share.
using MessageRef = std::shared_ptr<const StoredMessage>;

// The text of a fixed-width field up to its terminator or its width.
std::u16string FieldText(const WCHAR* field, size_t width);

}  // namespace messages
