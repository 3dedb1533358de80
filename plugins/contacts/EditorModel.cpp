/*
 * Answers the contact editor's questions as plain calculations: it holds no state and touches no
 * window, so each result depends on the arguments alone. The name and birthday functions turn
 * stored text into what the edits show, and NameValue builds the stored form again. For the panel
 * container, Restack works in pixels while scroll positions count units of kScrollUnit pixels.
 * Wheel turns and thumb drags end as an absolute position, which ScrollMove limits to the content
 * and returns as a signed move for the caller to apply.
 */
#include "plugins/contacts/EditorModel.h"

#include <algorithm>

#include "device/types/MecTypes.h"
#include "platform/controls/commctrl.h"
#include "plugins/contacts/ContactsModel.h"

namespace contacts::editor {

// The table is indexed unchecked, so `radio` must lie between 0 and kRadioCount - 1. A -1 from
// RadioOfLocation has to be caught before it gets here.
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

RadioChoice ChooseRadios(bool edit, int contactLocation, bool linkUp, bool twoSims, int windowLocation,
                         bool secondCard) {
  RadioChoice c;
  c.radios[kRadioSim2].shown = twoSims;
  if (edit) {
    const int own = RadioOfLocation(contactLocation);
    // An edited contact whose location has no radio is treated as a PC contact, so one radio is
    // still enabled and checked.
    c.location = own >= 0 ? contactLocation : MEC_LOCATION_PC;
    c.radios[own >= 0 ? own : kRadioPc].enabled = true;
  } else {
    c.radios[kRadioPc].enabled = true;
    if (linkUp) {
      c.radios[kRadioPhone].enabled = true;
      c.radios[kRadioSim].enabled = true;
      c.radios[kRadioSim2].enabled = twoSims && secondCard;
    }
    // A location the editor does not offer (the SIMs without a phone) never
    // becomes the chosen one: the contact would go where it cannot be saved.
    const int r = RadioOfLocation(windowLocation);
    c.location = r >= 0 && c.radios[r].enabled && c.radios[r].shown ? windowLocation : MEC_LOCATION_PC;
  }
  // The index cannot be -1: both branches above leave either a location that has a radio or the
  // PC.
  c.radios[RadioOfLocation(c.location)].checked = true;
  return c;
}

Names SwitchNames(const Names& typed, bool toSim) {
  if (!toSim) return typed;
  // "Ann" and "Lee" become "Ann Lee", and an empty last name adds no blank at the end. Leaving the
  // SIM splits nothing: the joined name then stays in the first edit.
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

std::optional<Date> ParseBirthday(const std::u16string& text) {
  int parts[3] = {};
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t end = k < 2 ? text.find(u'/', at) : text.size();
    // Each part must have one to four characters, which also keeps the sum below from overflowing.
    // The third part runs to the end of the text, so a further slash, as in "2024/2/29/1", fails
    // the digit test.
    if (end == std::u16string::npos || end == at || end - at > 4) return std::nullopt;
    for (size_t i = at; i < end; ++i) {
      if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
      parts[k] = parts[k] * 10 + (text[i] - u'0');
    }
    at = end + 1;
  }
  const Date d{parts[0], parts[1], parts[2]};
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  // The table gives February 29 days, and only a common year lowers that: "2024/2/29" is accepted,
  // "2023/2/29" is not, and neither is "1900/2/29", since 1900 is no leap year.
  const int days = d.month == 2 && !leap ? 28 : kDays[d.month - 1];
  if (d.day > days) return std::nullopt;
  return d;
}

Names NamesOfStored(const std::u16string& n, bool onFirstSim, bool givenNameFirst) {
  std::u16string family, given;
  SplitName(n, family, given);
  if (!onFirstSim) return {given, family};
  std::u16string joined = givenNameFirst ? given + u" " + family : family + u" " + given;
  // With one part missing, the joining blank is left at an edge: no given name and "Lee" give "
  // Lee", cut to "Lee". With both missing the lone blank goes here, and the test for empty guards
  // the next line.
  if (!joined.empty() && joined.front() == u' ') joined.erase(0, 1);
  if (!joined.empty() && joined.back() == u' ') joined.pop_back();
  return {joined, u""};
}

std::u16string NameValue(const std::u16string& first, const std::u16string& last, bool onFirstSim) {
  // A semicolon separates the parts of the N value, so a typed one would push the rest of the name
  // into the wrong part.
  auto dotted = [](std::u16string text) {
    std::replace(text.begin(), text.end(), u';', u'.');
    return text;
  };
  const std::u16string a = dotted(first);
  const std::u16string b = onFirstSim ? std::u16string() : dotted(last);
  // Blanks alone name nobody: the number lookup would pass over them.
  if ((a + b).find_first_not_of(kBlankNameCharacters) == std::u16string::npos) return {};
  // "Ann;B" and "Lee" give "Lee;Ann.B;;;"; on the first SIM the family part stays empty, giving
  // ";Ann.B;;;".
  return b + u";" + a + u";;;";
}

// The first group counts as shown everywhere, the second only off the SIM. An id missing from both
// falls to the default and counts as not shown.
bool ShownInEditor(uint32_t fieldId, bool onSim) {
  switch (fieldId) {
    case FIELD_ID_N:
    case FIELD_ID_TEL:
    case FIELD_ID_TEL_CELL:
    case FIELD_ID_TEL_WORK:
    case FIELD_ID_TEL_HOME:
    case FIELD_ID_TEL_FAX_WORK:
    case FIELD_ID_EMAIL_CELL:
      return true;
    case FIELD_ID_TEL_VOICE:
    case FIELD_ID_TEL_FAX:
    case FIELD_ID_TEL_PREF:
    case FIELD_ID_TEL_PAGER:
    case FIELD_ID_TEL_CAR:
    case FIELD_ID_TEL_ASSISTANT:
    case FIELD_ID_TEL_ISDN:
    case FIELD_ID_TEL_MAIN:
    case FIELD_ID_TEL_MMS:
    case FIELD_ID_TEL_CELL_WORK:
    case FIELD_ID_TEL_FAX_HOME:
    case FIELD_ID_TEL_MAIN_WORK:
    case FIELD_ID_TEL_OTHER:
    case FIELD_ID_EMAIL_HOME:
    case FIELD_ID_EMAIL_WORK:
    case FIELD_ID_EMAIL_INTERNET:
    case FIELD_ID_IM_YAHOO:
    case FIELD_ID_IM_QQ:
    case FIELD_ID_IM_MSN:
    case FIELD_ID_IM_AIM:
    case FIELD_ID_IM_SKYPE:
    case FIELD_ID_IM_GOOGLETALK:
    case FIELD_ID_IM_ICQ:
    case FIELD_ID_IM_JABBER:
    case FIELD_ID_ADR:
    case FIELD_ID_ADR_HOME:
    case FIELD_ID_ADR_WORK:
    case FIELD_ID_ORG:
    case FIELD_ID_ORG_NAME:
    case FIELD_ID_ORG_UNIT:
    case FIELD_ID_NOTE:
    case FIELD_ID_NICKNAME:
    case FIELD_ID_URL:
    case FIELD_ID_BDAY:
      return !onSim;
    default:
      return false;
  }
}

std::optional<std::array<Span, kPanelCount>> Restack(const std::array<int, kPanelCount>& heights, int k, int height,
                                                     int scrollPosition) {
  if (height <= kMinRestackHeight) return std::nullopt;
  std::array<Span, kPanelCount> spans{};
  // Tops are in the container's client coordinates, so the scrolled distance is taken off first.
  // With heights of 100, k = 1, a new height of 150 and position 2, the top is -24 + 125 = 101;
  // panel 1 spans 101 to 251 and panel 2 follows at 276 to 376.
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

// The result is a move relative to `position`, negative for up, and is cut at both ends: at
// position 5 with a limit of 12 and a line step of 20, line down gives 7 and line up gives -5.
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
  // Rounds up so that the last few pixels can be reached: 450 pixels of content in a client area
  // of 400 leave 50, which takes 5 units (60 pixels).
  return beyond <= 0 ? 0 : (beyond + kScrollUnit - 1) / kScrollUnit;
}

Thumb ThumbOf(int barHeight, int arrow, int position, int last) {
  Thumb t;
  t.trackTop = arrow;
  t.track = std::max(barHeight - 2 * arrow, 0);
  const int shown = barHeight / kScrollUnit;
  const int total = last + shown;
  t.size = total > 0 ? t.track * shown / total : t.track;
  // Long content would shrink the thumb to nothing, so it keeps 12 pixels, though never more than
  // the track of a very short bar.
  t.size = std::min(std::max(t.size, 12), t.track);
  // For a bar of 300 with arrows of 14, position 10 and last 25: the track is 272, the thumb 136
  // (25 of 50 units shown), and its top 14 + 136 * 10 / 25 = 68.
  t.top = t.trackTop + (last > 0 ? (t.track - t.size) * std::clamp(position, 0, last) / last : 0);
  return t;
}

int PositionOfThumbTop(const Thumb& thumb, int top, int last) {
  const int room = thumb.track - thumb.size;
  if (room <= 0 || last <= 0) return 0;
  const int along = std::clamp(top - thumb.trackTop, 0, room);
  // Inverse of ThumbOf; half of `room` is added to round to the nearest. In the same example a top
  // of 68 gives (54 * 25 + 68) / 136 = 10. The early return above keeps `room` from being a zero
  // divisor.
  return (along * last + room / 2) / room;
}

int WheelMove(int delta, int position, int clientHeight, int last) {
  if (delta == 0) return 0;
  // A turn of less than 120, as fine-grained wheels send, counts as a whole notch, since the
  // division alone would lose it.
  const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
  // The target may fall outside the content, and ScrollMove clamps it: one notch up from position
  // 3 aims at -1 and yields a move of -3.
  return ScrollMove(SB_THUMBPOSITION, position - notches * kWheelUnits, position, clientHeight, last);
}

}  // namespace contacts::editor
