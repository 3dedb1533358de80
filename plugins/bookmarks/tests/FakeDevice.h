#pragma once
// A device layer of the test's own for the bookmarks window: the phone's
// bookmarks, mirrored by a load.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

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

  _MEC_ERROR LoadBookMarks(_MEC_LOCATION, const Progress& progress) override {
    ++loads;
    const int total = static_cast<int>(bookmarks.size());
    for (int i = 0; i < total && progress; ++i) progress(i, total);
    if (loadResult == MEC_ERROR_SUCCESS) mirrored = true;
    return loadResult;
  }
  std::vector<_MEC_BOOKMARK_RECORD> ReadBookMarks(_MEC_LOCATION) override {
    return mirrored ? bookmarks : std::vector<_MEC_BOOKMARK_RECORD>{};
  }
  int GetBookMarkCount(_MEC_LOCATION) override { return mirrored ? static_cast<int>(bookmarks.size()) : 0; }
};

}  // namespace bookmarks::test
