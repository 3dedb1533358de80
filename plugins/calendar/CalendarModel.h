#pragma once
// What the calendar window holds and decides, without a window: the rules
// as functions of values (the alarm and date/time texts, the picker's range,
// the load state, how an entry saved by the editor joins its store's list,
// the one-minute-alarm flag, what a relayed key does), and CalendarModel,
// which owns the window's copies of the stores and the rules over them.
// CAgendaPaneDlg asks it and applies the answers.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/window/mfc.h"
#include "plugins/calendar/CalendarDevice.h"
#include "ui/toolkit/BatchJob.h"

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
// The locale of the language at `place` in that list ("de"); empty when the
// list names none.
std::u16string LanguageLocale(int place);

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

// The calendar window's state over its stores: its copies of the PC's and
// the phone's entries, the entries its views show, the clipboard and the
// export list, the store the user chose, the phone's link and load flags and
// the stores' counts as last read. It reaches the stores through
// CalendarStores.h (never the window); the window, its list views and the
// exchange formats ask it and render. Used on the window's thread only.
class CalendarModel {
 public:
  // Everything forgotten: no entries, the PC chosen, nothing loaded.
  void Reset();

  // ---- the copies
  // The copy of the store at `location`: the PC's, or else the phone's.
  std::vector<_MEC_CALENDAR>& Store(int location);
  std::vector<_MEC_CALENDAR>& Pc() { return m_pc; }
  std::vector<_MEC_CALENDAR>& Phone() { return m_phone; }
  // The entries the views show: the chosen store's as last shown.
  std::vector<_MEC_CALENDAR>& Shown() { return m_shown; }
  const std::vector<_MEC_CALENDAR>& Shown() const { return m_shown; }
  int ShownCount() const { return static_cast<int>(m_shown.size()); }
  // How many shown entries start on `yyyymmdd`; the shown entry with that
  // index (null when none is).
  int ShownOn(int yyyymmdd) const;
  const _MEC_CALENDAR* FindShown(uint32_t index) const;
  // The store the user chose (the tree's selected node).
  int ShownLocation() const { return m_location; }
  void SetShownLocation(int location) { m_location = location; }

  // Reads the store at `location` anew from the device side (the phone's
  // mirror for the phone) and shows it.
  void Reload(int location);
  // Shows the copy of `location` (nothing for a location of neither store).
  void ShowStore(int location);
  // The copies after the device side changed under them: the stores named
  // read anew.
  void Reread(const std::vector<int>& locations);
  // An entry the editor saved: a new one joins its store's copy, a changed
  // one replaces its old self there.
  void Added(const _MEC_CALENDAR& entry);
  void Changed(const _MEC_CALENDAR& entry);
  // What the phone load read; a load the user asked for by a click counts
  // as the phone's first load.
  void PhoneRead(std::vector<_MEC_CALENDAR> entries, bool byClick);

  // Deletes the entry `index` of the store at `location`, then takes it out
  // of the copies; the copies stay as they were when the store refused.
  _MEC_ERROR Delete(int location, uint32_t index);
  // The copies lose the entry `index` of `location` that the store deleted
  // (a batch's deletes, made off the window's thread).
  void Deleted(int location, uint32_t index);
  // Empties the store at `location`, then its copy and the shown entries.
  _MEC_ERROR Clear(int location);

  // ---- clipboard and export list
  // The shown entries with these indexes, in this order, into the clipboard
  // for a copy or a cut of the chosen store, or into the export list; the
  // one never touches the other.
  void Copy(const std::vector<uint32_t>& indexes);
  void Cut(const std::vector<uint32_t>& indexes);
  void CollectExports(const std::vector<uint32_t>& indexes);
  std::vector<_MEC_CALENDAR>& Clipboard() { return m_clipboard; }
  std::vector<_MEC_CALENDAR>& Exports() { return m_exports; }
  bool ClipboardHolds() const { return !m_clipboard.empty(); }
  // A cut waiting in the clipboard is forgotten (its entries stay a copy).
  void ForgetCut() { m_cut = false; }
  // The notice key that refuses a paste into the chosen store, or null.
  const char16_t* PasteRefusal() const;
  // Whether a copy or a cut waits to be pasted, and the progress box's
  // operation of its paste into the chosen store.
  bool PasteWaiting() const { return m_cut || m_copy; }
  int PasteOperation() const;
  // Pastes the clipboard into the chosen store within its room (PC 1000,
  // the phone's total less used; counts that could not be read hold
  // nothing back), its entries saved on `batch` behind `box` when it holds
  // more than one entry; the copies follow once the batch is over and a
  // cut's clipboard is emptied. The notice key of a full store that ended
  // it, or null.
  const char16_t* Paste(toolkit::BatchJob& batch, toolkit::IBatchBox& box);

  // ---- counts
  // Reads the PC's count and, with the phone linked, the phone's total and
  // used; true when the phone's room is known.
  bool ReadCounts();
  int ReadPcCount();
  PhoneCounts ReadPhoneCounts();
  int PcCount() const { return m_pcCount; }
  int PhoneTotal() const { return m_phoneCounts.total; }
  int PhoneUsed() const { return m_phoneCounts.used; }

  // ---- link and loads
  int Link() const { return m_flags.connectState; }
  bool PhoneLinked() const;
  // The phone's link changed: a phone that went takes its entries along
  // (the shown ones too when it is chosen; true then) and is to be loaded
  // again.
  bool LinkChanged(int state);
  bool PcLoaded() const { return m_pcLoaded; }
  void SetPcLoaded() { m_pcLoaded = true; }
  bool PhoneLoaded() const { return m_flags.phoneLoaded; }
  bool AutoLoad() const { return m_flags.autoLoad; }
  void SetAutoLoad(bool on) { m_flags.autoLoad = on; }
  // The window's activation: true when it starts the phone's first load
  // (linked, loading automatically, not loaded yet), which then counts as
  // done; without a link the phone is to be loaded again.
  bool ActivationLoadDue();
  // The host waits for the window while this is 1.
  int LoadState() const { return calendar::LoadState(m_flags); }

 private:
  void Collect(std::vector<_MEC_CALENDAR>& into, const std::vector<uint32_t>& indexes) const;

  std::vector<_MEC_CALENDAR> m_pc, m_phone, m_shown, m_clipboard, m_exports;
  int m_location = 2;
  int m_clipLocation = 0;
  bool m_cut = false, m_copy = false;
  int m_pcCount = 0;
  PhoneCounts m_phoneCounts;
  bool m_pcLoaded = false;
  LoadFlags m_flags;
};

}  // namespace calendar
