#pragma once
// Callbacks of the device layer: what the facade's registrations take and
// the domain objects call. Plain functions; every registration takes the
// function and an int unregister flag (non-zero stores none).
#include "device/types/DeviceInfo.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

// Once per device search, with the array of the phones it found.
typedef void (*MEC_DEVICE_FOUND_CALLBACK)(const _MEC_DEVICE_INFO* devices, int count);
// The link state changed; MEC_ME_STATE_DISCONNECTED means the link is gone.
typedef void (*MEC_ME_STATE_CALLBACK)(_MEC_ME_STATE state, _MEC_STATE_REASON reason);
// A new message was read from the phone and stored (the record and its text
// buffers stay the service's: a receiver copies what it keeps). A record whose uBoxID is
// 0xffffffff and whose other fields are zero says the phone's message store
// is full; nothing was stored then. (The file transfers' progress callback
// is in FileRecords.h.)
typedef void (*MEC_SMS_ARRIVE_CALLBACK)(const _MEC_MSG_MESSAGE* message);
// An incoming call was reported.
typedef void (*MEC_PHONE_ARRIVE_CALLBACK)();
// Once per record while a load of messages, contacts or call-log entries
// runs, on the loading thread; `index` counts from 0; setting `cancel` to
// true stops the load.
typedef void (*MEC_DOWNLOADING_CALLBACK)(_MEC_LOCATION location, int index, unsigned short total, bool& cancel);
// Once per bookmark while bookmarks load, and once per calendar entry while
// the calendar loads, as above: setting `cancel` stops the load, which then
// leaves its mirror as it was. (Every load can be cancelled, so a window's
// Cancel ends it at its next record.)
typedef void (*MEC_BOOKMARK_DOWNLOADING_CALLBACK)(_MEC_LOCATION location, int index, unsigned short total,
                                                  bool& cancel);
typedef void (*MEC_CALENDAR_LOADING_CALLBACK)(_MEC_LOCATION location, int index, int total, bool& cancel);
// Begin or end of a load or transfer.
typedef void (*MEC_LOAD_EVENT_CALLBACK)(_MEC_LOCATION location);
// Load begin and loading of the message and contact objects: the location
// and a count.
typedef void (*MEC_LOAD_PROGRESS_CALLBACK)(_MEC_LOCATION location, int count);
