#pragma once
// What the calendar window decides, as functions of values: the alarm and
// date/time texts, the picker's range, the load state, how an entry saved by
// the editor joins its store's list, the one-minute-alarm flag, and what a
// relayed key does. Without a window; CAgendaPaneDlg applies the answers.
#include <cstdint>
#include <map>
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/window/mfc.h"

namespace calendar {

// Minutes before the start <-> the alarm type numbers 1 to 15. Minutes not
// in the table give type 3 (10 minutes); a type outside 1 to 15 gives 0.
int AlarmMinutesToType(int minutes);
int AlarmTypeToMinutes(int type);

// "yyyymmdd" -> "yyyy-mm-dd". `out` holds at least 11 wide chars.
void FormatDateText(const WCHAR* in, WCHAR* out);
// The digits of hhmm without leading zeros ("5", "930", "1430") -> "h:mm".
// `out` holds at least 6 wide chars.
void FormatTimeText(const WCHAR* in, WCHAR* out);

// The window's date range, yyyymmdd: a date before it becomes its first day,
// one after it its last.
inline constexpr int kFirstDate = 19700201;
inline constexpr int kLastDate = 20371231;
int ClampDate(int yyyymmdd);

// The host waits for the window while this is 1.
struct LoadFlags {
  bool firstLoadPending = true;
  bool autoLoad = true;
  bool phoneLoaded = false;
  int connectState = 0;
};
int LoadState(const LoadFlags& flags);

// An entry the editor saved: the first entry of `list` with its index is
// taken out (changed) and the entry appended either way.
void ReplaceEntry(std::vector<_MEC_CALENDAR>& list, const _MEC_CALENDAR& entry);

// The editor's one-minute-alarm flag after reading ANDROID_SDK: above 7 it
// is 1, exactly 7 it is 0, lower values leave `current`.
int OneMinuteAlarmFlag(int androidSdk, int current);

// The days from `first` to `last` (yyyymmdd, both counted) on which an
// entry starts, by its repeat: its own start day, and for a repeating entry
// every later day its repeat names (every day, Monday to Friday, the start's
// weekday, the same weekday of the same week of each month, the same day of
// each month, the same day of each year). A month or year without that day
// (the 31st, a fifth Monday, 29 February) has none. Kinds outside 1 to 6,
// and dates no calendar has, repeat nothing.
std::vector<int> StartDaysBetween(const _MEC_CALENDAR& entry, int first, int last);

// What a relayed key does in the day and list views.
enum class KeyAction { None, Delete, SelectAll, Copy, Edit, New, Paste, Cut };
KeyAction KeyCommand(UINT message, UINT key, bool ctrl);

// The settings the window reads anew (from "App.Config.ini").
bool AutoLoadSetting();
int AndroidSdkSetting();
// The language file's place (1..LAN_COUNT) in [UI_LANG_SECTION], matched by
// name ignoring case; 1 without a match. The grids name days and months by it.
int GetLanguageIndex();

// The list views' time text of an entry: "y-m-d h:mm" without leading zeros
// in the date and hour ("2012-3-5 9:05"), the date day first ("5-3-2012")
// when `dayFirst`; a time of 0 leaves out the time.
CString EntryTimeText(int yyyymmdd, int hhmm, bool dayFirst);

// The list views' context menu: which of its 21 commands and four submenus
// are enabled, from the rows (entry rows in the day view), the selected
// ones among them, whether the clipboard holds entries and the window's
// store.
struct MenuFacts {
  int rows = 0;
  int selected = 0;
  bool clipboard = false;
  int location = 2;
};
struct MenuState {
  std::map<UINT, bool> commands;
  bool backup = false, restore = true, exportMenu = false, importMenu = true;
};
MenuState ContextMenuState(const MenuFacts& facts);

// The progress box's operation of a paste into `target` of a clipboard
// filled from `source`, cut or copied.
int PasteOperation(int target, int source, bool cut);

// "<text up to the first '('>(a/b)", at most 260 wide chars.
CString CountLabel(const CString& label, int a, int b);

}  // namespace calendar
