#include "dialer/DialStates.h"

#include "platform/core/utf.h"

namespace dialer {

namespace {

using enum StatisticsTimer;

// Timer 21 also stops in state 0: its tick does nothing there, and a line
// that dropped while connected (3 to 0) would otherwise keep it running.
constexpr StateEntry kStates[] = {
    {0, true, u"DATA_STR_CONNNET", u"DATA_STR_DISCONNECTSTA", u"UI_NET_BT_DATA_CONNECT", true, Stop, false,
     PHASE_NONE},
    {1, false, u"DATA_STR_CONNECTING", u"DATA_STR_CONNECTINGSTA", u"UI_NET_BT_DATA_CANCEL", false, Keep, false,
     PHASE_CONNECTING},
    {2, false, nullptr, nullptr, nullptr, false, Stop, false, PHASE_CANCELLING},
    {3, false, u"DATA_STR_DISCONNECT", u"DATA_STR_CONNECTTEDSTA", u"UI_NET_BT_DATA_DISCONNECT", false, Start, true,
     PHASE_CONNECTED},
    {4, true, u"DATA_STR_DISCONNECTING", u"DATA_STR_DISCONNECTINGSTA", nullptr, false, Stop, false,
     PHASE_DISCONNECTING},
};

constexpr struct {
  DWORD code;
  const char16_t* key;
} kErrorKeys[] = {
    {619, u"DATA_ERROR_STR_619"}, {628, u"DATA_ERROR_STR_628"}, {630, u"DATA_ERROR_STR_630"},
    {678, u"DATA_ERROR_STR_678"}, {711, u"DATA_ERROR_STR_711"}, {718, u"DATA_ERROR_STR_718"},
    {720, u"DATA_ERROR_STR_720"}, {721, u"DATA_ERROR_STR_721"}, {733, u"DATA_ERROR_STR_733"},
    {781, u"DATA_ERROR_STR_781"}, {797, u"DATA_ERROR_STR_797"},
};

}  // namespace

const StateEntry* FindStateEntry(long state) {
  for (const StateEntry& e : kStates)
    if (e.state == state) return &e;
  return nullptr;
}

const char16_t* DialErrorKey(DWORD code) {
  for (const auto& e : kErrorKeys)
    if (e.code == code) return e.key;
  return nullptr;
}

std::u16string DialErrorText(DWORD code, LPARAM kind, const std::function<std::u16string(const char16_t*)>& text,
                             const std::function<std::u16string(DWORD)>& platformText) {
  const std::u16string generic = text(u"MAIN_CONN_FAIL_TITLE_STR");
  if (kind != 1) return generic;
  if (const char16_t* key = DialErrorKey(code)) return text(key);
  std::u16string own = platformText(code);
  if (!own.empty()) return own;
  // A code nobody has a text for is still a failure the user must hear of.
  return generic + u" (" + velmar::Utf8ToUtf16(std::to_string(code)) + u")";
}

}  // namespace dialer
