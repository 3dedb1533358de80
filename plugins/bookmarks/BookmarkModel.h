#pragma once
// BookmarkModel: what the bookmarks window holds and decides, without a
// window: the phone's bookmarks in the order the device layer gave them
// (under a lock: the load job replaces them from its thread), the texts of
// a bookmark's details and which addresses can be opened.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"

namespace bookmarks {

// The texts the detail fields show for a bookmark.
struct Details {
  std::u16string title, url, notes, accessTimes, lastTime, createTime;
};
Details DetailsOf(const _MEC_BOOKMARK_RECORD& record, bool dayFirst);
// A time the phone never set (no year, month or day: a bookmark never
// visited) is shown as nothing rather than as a date of zeros.
std::u16string TimeText(const _MEC_DATE_TIME& time, bool dayFirst);
// The PC's local time now, to the second, as a record's time.
_MEC_DATE_TIME LocalTimeNow();
// A field of the record as text, up to its first zero.
template <size_t N>
std::u16string FieldText(const WCHAR (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::u16string(field, n);
}
// Addresses of streaming and telephony schemes ("rtsp://", "wtai://", any
// case) cannot be opened on the PC.
bool CanOpen(const std::u16string& url);
// A field of the record set from `text`: cut to the field's room less the
// terminator (never inside a surrogate pair) and always terminated.
template <size_t N>
void SetField(WCHAR (&field)[N], const std::u16string& text) {
  size_t n = std::min(text.size(), N - 1);
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::fill(field, field + N, u'\0');
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), field);
}
// `text` without white space at either end.
std::u16string Trimmed(const std::u16string& text);
// The address rule of saving, opening and exporting: the address trimmed,
// and "http://" put in front unless its first seven characters are, in any
// case, "rtsp://", "wtai://", "http://" or "https:/".
std::u16string WithScheme(const std::u16string& url);
// The record Save sends: phone memory, the trimmed texts (the address after
// the address rule), each cut to its field; everything else 0. The window
// gives a new bookmark its creation time and an update the times and count
// of the bookmark it changes.
_MEC_BOOKMARK_RECORD RecordToSave(const std::u16string& title, const std::u16string& url,
                                  const std::u16string& notes);
// Whether the host's wait for a first load is due.
inline bool LoadDue(int connection, int autoLoad, bool firstLoadPending) {
  return connection == 1 && autoLoad == 1 && firstLoadPending;
}

class BookmarkModel {
 public:
  // Empties the list and reads the phone memory's bookmarks.
  void ReadList();
  std::vector<_MEC_BOOKMARK_RECORD> List() const;
  void Clear();
  void SetList(std::vector<_MEC_BOOKMARK_RECORD> list);
  void Append(const _MEC_BOOKMARK_RECORD& record);

  // ---- the phone's bookmarks as the window's commands change them; the
  // list follows what the device layer answered.
  // How many bookmarks the phone memory holds.
  static int PhoneCount();
  // Saves `record` as a new bookmark (the device layer may fill in its
  // index) and lists it.
  _MEC_ERROR Add(_MEC_BOOKMARK_RECORD& record);
  // Replaces the bookmark of the record's index and reads the list again.
  _MEC_ERROR Update(_MEC_BOOKMARK_RECORD& record);
  // Deletes one bookmark on the phone; the list is read again after a batch.
  static _MEC_ERROR Delete(const _MEC_BOOKMARK_RECORD& record);
  // Deletes every bookmark of the phone memory and, when they went, the list.
  _MEC_ERROR DeleteAll();

 private:
  mutable std::mutex m_lock;
  std::vector<_MEC_BOOKMARK_RECORD> m_list;
};

}  // namespace bookmarks
