#pragma once
// The record a finished connection leaves in the PC store's dial-up records,
// filled from the main window's last statistics sample; the service adds
// the start time, the week and the index when it stores it.
#include <string>

#include "device/services/dialup/CBIRas.h"
#include "platform/core/types.h"

namespace dialer {

struct LinkSample;

// End time `now`, the sample's seconds and its kilobytes cut to whole ones
// (never negative), and the user name cut to the field's 33 characters
// without splitting a character.
DataLogRecord MakeConnectionRecord(const LinkSample& sample, const std::u16string& userName, const SYSTEMTIME& now);

}  // namespace dialer
