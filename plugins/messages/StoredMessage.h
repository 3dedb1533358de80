#pragma once
// A message as the messages window keeps it: the facade's fixed fields by
// value and its two texts owned by the record, so copying a record into
// another list, a list row or a worker copies its texts too and no list
// ever frees what another still shows. The facade's record, with its two
// text pointers, is made only where a record crosses the device layer.
#include <string>

#include "device/types/MecRecords.h"

namespace messages {

struct StoredMessage {
  // Every field but the two text pointers, which stay null here.
  _MEC_MSG_MESSAGE fields{};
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

// The text of a fixed-width field up to its terminator or its width.
std::u16string FieldText(const WCHAR* field, size_t width);

}  // namespace messages
