#include "plugins/contacts/EditorModel.h"

#include <algorithm>

#include "device/types/MecTypes.h"
#include "platform/controls/commctrl.h"

namespace contacts::editor {

int LocationOfRadio(int radio) {
  static const int kLocations[kRadioCount] = {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2};
  return kLocations[radio];
}

int RadioOfLocation(int location) {
  for (int r = 0; r < kRadioCount; ++r) {
    if (LocationOfRadio(r) == location) return r;
  }
  return -1;
}

RadioChoice ChooseRadios(bool edit, int contactLocation, bool linkUp, bool twoSims, int windowLocation) {
  RadioChoice c;
  c.radios[kRadioSim2].shown = twoSims;
  if (edit) {
    const int own = RadioOfLocation(contactLocation);
    c.location = own >= 0 ? contactLocation : MEC_LOCATION_PC;
    c.radios[own >= 0 ? own : kRadioPc].enabled = true;
  } else {
    c.radios[kRadioPc].enabled = true;
    if (linkUp) {
      c.radios[kRadioPhone].enabled = true;
      c.radios[kRadioSim].enabled = true;
      c.radios[kRadioSim2].enabled = twoSims;
    }
    // A location the editor does not offer (the SIMs without a phone) never
    // becomes the chosen one: the contact would go where it cannot be saved.
    const int r = RadioOfLocation(windowLocation);
    c.location = r >= 0 && c.radios[r].enabled && c.radios[r].shown ? windowLocation : MEC_LOCATION_PC;
  }
  c.radios[RadioOfLocation(c.location)].checked = true;
  return c;
}

Names SwitchNames(const Names& typed, bool toSim) {
  if (!toSim) return typed;
  return {typed.last.empty() ? typed.first : typed.first + u" " + typed.last, u""};
}

std::optional<std::u16string> WithoutSemicolons(const std::u16string& text) {
  if (text.find(u';') == std::u16string::npos) return std::nullopt;
  std::u16string out;
  for (char16_t ch : text) {
    if (ch != u';') out += ch;
  }
  return out;
}

std::optional<std::array<Span, kPanelCount>> Restack(const std::array<int, kPanelCount>& heights, int k, int height,
                                                     int scrollPosition) {
  if (height <= kMinRestackHeight) return std::nullopt;
  std::array<Span, kPanelCount> spans{};
  int top = -kScrollUnit * scrollPosition;
  for (int j = 0; j < k; ++j) top += heights[j] + kPanelGap;
  spans[k] = {top, top + height};
  for (int j = k + 1; j < kPanelCount; ++j) {
    const int t = spans[j - 1].bottom + kPanelGap;
    spans[j] = {t, t + heights[j]};
  }
  return spans;
}

ScrollSteps StepsFor(int clientHeight) {
  ScrollSteps s;
  s.line = std::max(clientHeight / 20, 5);
  s.page = std::max(clientHeight / 10, 5);
  if (clientHeight / 20 <= 5) s.line = 5;
  if (clientHeight / 10 <= 5) s.page = 5;
  return s;
}

int ScrollMove(int code, int thumb, int position, int clientHeight, int last) {
  const ScrollSteps steps = StepsFor(clientHeight);
  // The content ends where the stacked panels end: the position runs no
  // further than that, so the thumb always matches what is shown.
  const int limit = std::min(clientHeight, last);
  auto up = [&](int step) { return position <= 0 ? 0 : -std::min(step, position); };
  auto down = [&](int step) { return position >= limit ? 0 : std::min(step, limit - position); };
  switch (code) {
    case SB_LINEUP: return up(steps.line);
    case SB_LINEDOWN: return down(steps.line);
    case SB_PAGEUP: return up(steps.page);
    case SB_PAGEDOWN: return down(steps.page);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return std::clamp(thumb, 0, std::max(limit, 0)) - position;
    default: return 0;
  }
}

int LastScrollPosition(int stackedBottom, int clientHeight) {
  const int beyond = stackedBottom - clientHeight;
  return beyond <= 0 ? 0 : (beyond + kScrollUnit - 1) / kScrollUnit;
}

}  // namespace contacts::editor
