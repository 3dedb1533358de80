#pragma once
// The contact editor's rules as functions of values: which location radios
// it offers, how names are joined and split when the location changes, the
// filters of its edits, and the geometry and scroll steps of its panel
// container.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace contacts::editor {

// The location radios in the order PC, phone, SIM, second SIM.
enum Radio { kRadioPc, kRadioPhone, kRadioSim, kRadioSim2, kRadioCount };
int LocationOfRadio(int radio);
// -1 for a location without a radio.
int RadioOfLocation(int location);

struct RadioState {
  bool shown = true;
  bool enabled = false;
  bool checked = false;
};
struct RadioChoice {
  std::array<RadioState, kRadioCount> radios;
  int location = 2;  // the location chosen when the editor opens
};
// What the editor offers when it opens: an edited contact keeps its own
// location; a new one may go to the PC always, to the phone and the SIM
// while a phone is linked, to the second SIM only while its slot holds a
// card (`secondCard`; the radio shows for a phone of two slots), and starts
// at the contacts window's location when that one is offered (else on the PC).
RadioChoice ChooseRadios(bool edit, int contactLocation, bool linkUp, bool twoSims, int windowLocation,
                         bool secondCard);

// The name edits after a change of location: a SIM keeps one name, the
// first name, a blank and the last name; PC and phone keep the two.
struct Names {
  std::u16string first, last;
};
Names SwitchNames(const Names& typed, bool toSim);

// The text without its semicolons; nothing when it has none.
std::optional<std::u16string> WithoutSemicolons(const std::u16string& text);

// ---------------------------------------------------------- load and save

// A stored birthday "y/m/d"; nothing when the text is no real date, so
// that the birthday box stays unchecked rather than showing a made-up day.
struct Date {
  int year = 0, month = 0, day = 0;
  bool operator==(const Date&) const = default;
};
std::optional<Date> ParseBirthday(const std::u16string& text);

// The name edits of a stored contact's N text ("family;given;;;"): on the
// SIM (not the second SIM) both parts stand in the first edit, in the
// window's name order, and the last-name edit stays empty.
Names NamesOfStored(const std::u16string& n, bool onFirstSim, bool givenNameFirst);

// The N value a save stores: last ";" first ";;;", every ";" typed in the
// edits turned into "."; the SIM keeps no last name. Empty when both names
// are empty or blank (nothing may be saved then).
std::u16string NameValue(const std::u16string& first, const std::u16string& last, bool onFirstSim);

// Whether a field of a stored contact has its place in the editor, so that
// a save rebuilds it from what the editor shows; the other fields are
// carried over unchanged.
bool ShownInEditor(uint32_t fieldId, bool onSim);

// ------------------------------------------------------------ container

inline constexpr int kPanelCount = 5;
inline constexpr int kPanelGap = 25;        // between stacked panels
inline constexpr int kScrollUnit = 12;      // pixels per scroll unit
inline constexpr int kMinRestackHeight = 60;

struct Span {
  int top = 0, bottom = 0;
  bool operator==(const Span&) const = default;
};
// The placeholders' places after panel `k` grew or shrank to `height`, from
// their current heights: panel k and those below it move (the spans before
// k stay empty: those panels keep their places); nothing moves for a
// height of 60 or less.
std::optional<std::array<Span, kPanelCount>> Restack(const std::array<int, kPanelCount>& heights, int k, int height,
                                                     int scrollPosition);

struct ScrollSteps {
  int line = 5, page = 5;
};
ScrollSteps StepsFor(int clientHeight);
// The move (in units) of one scroll code at `position`; `last` is the
// furthest position the content allows.
int ScrollMove(int code, int thumb, int position, int clientHeight, int last);
// The furthest scroll position that still shows content: the stacked
// height beyond the client area, in whole units.
int LastScrollPosition(int stackedBottom, int clientHeight);

// The container's own scroll bar: arrows of `arrow` pixels at both ends of
// a bar `barHeight` high, and a thumb whose length shows how much of the
// content the client area holds.
struct Thumb {
  int top = 0, size = 0;  // from the bar's top, in pixels
  int trackTop = 0, track = 0;
};
Thumb ThumbOf(int barHeight, int arrow, int position, int last);
// The position a thumb dragged so its top lies at `top` stands for
// (rounded to the nearest unit, 0 to `last`).
int PositionOfThumbTop(const Thumb& thumb, int top, int last);
// The wheel: a notch (120) moves the content four units (48 pixels), up
// for a turn away from the user; the move in units, within 0 to `last`.
inline constexpr int kWheelUnits = 4;
int WheelMove(int delta, int position, int clientHeight, int last);

}  // namespace contacts::editor
