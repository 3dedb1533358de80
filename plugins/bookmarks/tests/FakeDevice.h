#pragma once
// A device layer of the test's own for the bookmarks window: the phone's
// bookmarks, mirrored by a load.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/utf.h"
#include "plugins/bookmarks/BookmarkDevice.h"

namespace bookmarks::test {

inline _MEC_BOOKMARK_RECORD Bookmark(uint32_t index, const char16_t* title, const char16_t* url,
                                     const char16_t* notes = u"") {
  _MEC_BOOKMARK_RECORD r{};
  r.eLocation = MEC_LOCATION_PHONE;
  r.bmIndex = index;
  r.AccessTimes = 3;
  r.LastTime = {2012, 5, 6, 12, 34, 0};
  r.CreateTime = {2011, 1, 2, 3, 4, 5};
  std::u16string t = title, u = url, n = notes;
  std::copy(t.begin(), t.end(), r.Title);
  std::copy(u.begin(), u.end(), r.Url);
  std::copy(n.begin(), n.end(), r.Notes);
  return r;
}

class FakeDevice : public BookmarkDevice {
 public:
  FakeDevice() { SetDevice(this); }
  ~FakeDevice() override { SetDevice(nullptr); }

  std::vector<_MEC_BOOKMARK_RECORD> bookmarks;
  _MEC_ERROR loadResult = MEC_ERROR_SUCCESS;
  std::atomic<bool> mirrored{false};
  std::atomic<int> loads{0};
  // Runs on the load thread before each record's progress call.
  std::function<void(int index)> beforeRecord;

  _MEC_ERROR LoadBookMarks(_MEC_LOCATION, const Progress& progress) override {
    ++loads;
    const int total = static_cast<int>(bookmarks.size());
    for (int i = 0; i < total && progress; ++i) {
      if (beforeRecord) beforeRecord(i);
      if (!progress(i, total)) return MEC_ERROR_FAILURE;
    }
    if (loadResult == MEC_ERROR_SUCCESS) mirrored = true;
    return loadResult;
  }
  std::vector<_MEC_BOOKMARK_RECORD> ReadBookMarks(_MEC_LOCATION) override {
    return mirrored ? bookmarks : std::vector<_MEC_BOOKMARK_RECORD>{};
  }
  int GetBookMarkCount(_MEC_LOCATION) override { return mirrored ? static_cast<int>(bookmarks.size()) : 0; }

  // The editing calls, in order ("delete 7", "delete all", "save Title",
  // "set 7 Title"), beside what the window's test double notes. FailCall(n):
  // the n-th editing call from now answers failWith (0: none).
  std::vector<std::string> events;
  // The thread of each editing call.
  std::vector<std::thread::id> editThreads;
  void FailCall(int n) { failAt_ = n ? calls_ + n : 0; }
  _MEC_ERROR failWith = MEC_ERROR_FAILURE;
  uint32_t nextIndex = 100;

  _MEC_ERROR DeleteBookMark(UINT index, _MEC_LOCATION) override {
    if (Fails("delete " + std::to_string(index))) return failWith;
    std::erase_if(bookmarks, [&](const _MEC_BOOKMARK_RECORD& r) { return r.bmIndex == index; });
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR DeleteAllBookMarks(_MEC_LOCATION) override {
    if (Fails("delete all")) return failWith;
    bookmarks.clear();
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR SaveBookMark(_MEC_BOOKMARK_RECORD& record) override {
    if (Fails("save " + Text(record.Title))) return failWith;
    record.bmIndex = nextIndex++;
    bookmarks.push_back(record);
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR SetBookMark(_MEC_BOOKMARK_RECORD& record) override {
    if (Fails("set " + std::to_string(record.bmIndex) + " " + Text(record.Title))) return failWith;
    for (auto& r : bookmarks) {
      // The phone keeps its own counts and times.
      if (r.bmIndex == record.bmIndex) {
        std::copy(std::begin(record.Title), std::end(record.Title), r.Title);
        std::copy(std::begin(record.Url), std::end(record.Url), r.Url);
        std::copy(std::begin(record.Notes), std::end(record.Notes), r.Notes);
      }
    }
    return MEC_ERROR_SUCCESS;
  }

  static std::string Text(const WCHAR* field) {
    std::u16string s(field);
    return velmar::Utf16ToUtf8(s);
  }

 private:
  int calls_ = 0;
  int failAt_ = 0;
  bool Fails(const std::string& event) {
    editThreads.push_back(std::this_thread::get_id());
    events.push_back(event);
    return ++calls_ == failAt_;
  }
};

}  // namespace bookmarks::test
