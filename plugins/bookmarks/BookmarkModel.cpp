/*
 * Keeps the window's copy of the phone's bookmarks and turns records into display text and typed
 * text into records. Edits go to the device first, and the copy follows only on success. One lock
 * guards the list, which the loading thread fills while the window reads it; List() therefore
 * returns a copy.
 */
#include "plugins/bookmarks/BookmarkModel.h"

#include <cstdio>

#include "platform/core/sync.h"

#include "plugins/bookmarks/BookmarkDevice.h"

namespace bookmarks {

std::u16string TimeText(const _MEC_DATE_TIME& t, bool dayFirst) {
  // A zero date means no time is known and gives an empty text; the clock fields are not looked
  // at.
  if (t.uYear == 0 && t.uMonth == 0 && t.uDay == 0) return {};
  char buffer[80];
  if (dayFirst) {
    snprintf(buffer, sizeof buffer, "%02d-%02d-%04d %02d:%02d:%02d", t.uDay, t.uMonth, t.uYear, t.uHour, t.uMinute,
             t.uSecond);
  } else {
    snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute,
             t.uSecond);
  }
  const std::string s = buffer;
  return std::u16string(s.begin(), s.end());
}

_MEC_DATE_TIME LocalTimeNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  _MEC_DATE_TIME t{};
  t.uYear = now.wYear;
  t.uMonth = now.wMonth;
  t.uDay = now.wDay;
  t.uHour = now.wHour;
  t.uMinute = now.wMinute;
  t.uSecond = now.wSecond;
  return t;
}

Details DetailsOf(const _MEC_BOOKMARK_RECORD& r, bool dayFirst) {
  Details d;
  d.title = FieldText(r.Title);
  d.url = FieldText(r.Url);
  d.notes = FieldText(r.Notes);
  // Shown as a signed 32-bit number, so 0xFFFFFFFF reads -1.
  const std::string times = std::to_string(static_cast<int32_t>(r.AccessTimes));
  d.accessTimes = std::u16string(times.begin(), times.end());
  d.lastTime = TimeText(r.LastTime, dayFirst);
  d.createTime = TimeText(r.CreateTime, dayFirst);
  return d;
}

namespace {

// Changes A to Z only, which is enough for comparing schemes.
std::u16string Lower(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return s;
}

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x3000 || c == 0xA0; }

}  // namespace

std::u16string Trimmed(const std::u16string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::u16string WithScheme(const std::u16string& url) {
  std::u16string address = Trimmed(url);
  const std::u16string head = Lower(address.substr(0, 7));
  for (const char16_t* known : {u"rtsp://", u"wtai://", u"http://", u"https:/"}) {
    if (head == known) return address;
  }
  return u"http://" + address;
}

_MEC_BOOKMARK_RECORD RecordToSave(const std::u16string& title, const std::u16string& url,
                                  const std::u16string& notes) {
  _MEC_BOOKMARK_RECORD r{};
  r.eLocation = MEC_LOCATION_PHONE;
  SetField(r.Title, Trimmed(title));
  SetField(r.Url, WithScheme(url));
  SetField(r.Notes, Trimmed(notes));
  return r;
}

bool CanOpen(const std::u16string& url) {
  // Too short to hold either refused scheme.
  if (url.size() < 7) return true;
  const std::u16string scheme = Lower(url.substr(0, 7));
  return scheme != u"rtsp://" && scheme != u"wtai://";
}

// The device is read without the lock, so List() does not wait for it; until the new list is in,
// callers see an empty one.
void BookmarkModel::ReadList() {
  {
    std::lock_guard lock(m_lock);
    m_list.clear();
  }
  std::vector<_MEC_BOOKMARK_RECORD> read = Device().ReadBookMarks(MEC_LOCATION_PHONE);
  std::lock_guard lock(m_lock);
  m_list = std::move(read);
}

std::vector<_MEC_BOOKMARK_RECORD> BookmarkModel::List() const {
  std::lock_guard lock(m_lock);
  return m_list;
}

void BookmarkModel::Clear() {
  std::lock_guard lock(m_lock);
  m_list.clear();
}

void BookmarkModel::Append(const _MEC_BOOKMARK_RECORD& record) {
  std::lock_guard lock(m_lock);
  m_list.push_back(record);
}

void BookmarkModel::SetList(std::vector<_MEC_BOOKMARK_RECORD> list) {
  std::lock_guard lock(m_lock);
  m_list = std::move(list);
}

int BookmarkModel::PhoneCount() { return Device().GetBookMarkCount(MEC_LOCATION_PHONE); }

_MEC_ERROR BookmarkModel::Add(_MEC_BOOKMARK_RECORD& record) {
  const _MEC_ERROR rc = Device().SaveBookMark(record);
  // Appended after the call, so the copy has whatever the device filled in, such as the index.
  if (rc == MEC_ERROR_SUCCESS) Append(record);
  return rc;
}

_MEC_ERROR BookmarkModel::Update(_MEC_BOOKMARK_RECORD& record) {
  const _MEC_ERROR rc = Device().SetBookMark(record);
  if (rc == MEC_ERROR_SUCCESS) ReadList();
  return rc;
}

// Leaves the list alone: the record stays in List() until the list is read or set again.
_MEC_ERROR BookmarkModel::Delete(const _MEC_BOOKMARK_RECORD& record) {
  return Device().DeleteBookMark(record.bmIndex, static_cast<_MEC_LOCATION>(record.eLocation));
}

_MEC_ERROR BookmarkModel::DeleteAll() {
  const _MEC_ERROR rc = Device().DeleteAllBookMarks(MEC_LOCATION_PHONE);
  if (rc == MEC_ERROR_SUCCESS) Clear();
  return rc;
}

}  // namespace bookmarks
