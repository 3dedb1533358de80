#pragma once
// BookmarkModel: what the bookmarks window holds and decides, without a
// window: the phone's bookmarks in the order the device layer gave them
// (under a lock: the load job replaces them from its thread), the texts of
// a bookmark's details and which addresses can be opened.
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
std::u16string TimeText(const _MEC_DATE_TIME& time, bool dayFirst);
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

 private:
  mutable std::mutex m_lock;
  std::vector<_MEC_BOOKMARK_RECORD> m_list;
};

}  // namespace bookmarks
