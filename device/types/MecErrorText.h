#pragma once
// What a device result means to the user: the language key of the reason a
// failed load (or any failed device call) gives, so every window that tells
// a failure names it in the same words.
#include <cstdint>

#include "device/types/MecTypes.h"

inline const char16_t* MecErrorReasonKey(int32_t rc) {
  switch (rc) {
    case MEC_ERROR_NOT_STARTED:
      return u"UI_LOAD_WHY_NOT_CONNECTED";
    case MEC_ERROR_COMM_FAILURE:
      return u"UI_LOAD_WHY_NO_ANSWER";
    case MEC_ERROR_BUSY:
      return u"UI_LOAD_WHY_BUSY";
    case MEC_ERROR_DATABASE:
      return u"UI_LOAD_WHY_STORE";
    case MEC_ERROR_NOTHING_OBTAINED:
      return u"UI_LOAD_WHY_MEMORY";
    case MEC_ERROR_NOT_SUPPORTED:
    case MEC_ERROR_DEVICE_NOT_SUPPORTED:
      return u"UI_LOAD_WHY_NOT_SUPPORTED";
    default:
      if (rc >= MEC_ERROR_PHONE_STATUS_BASE && rc < MEC_ERROR_FS_STATUS_BASE) return u"UI_LOAD_WHY_PHONE";
      return u"UI_LOAD_WHY_FAILED";
  }
}
