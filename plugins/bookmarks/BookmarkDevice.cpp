#include "plugins/bookmarks/BookmarkDevice.h"

#include <atomic>

#include "device/services/facade/DeviceFacade.h"

namespace bookmarks {

namespace {

// The progress of the load running on this thread: the facade calls back on
// the thread that asked for the load, through a plain function.
thread_local const BookmarkDevice::Progress* t_progress = nullptr;

void OnDownloading(_MEC_LOCATION, int index, unsigned short total, bool& cancel) {
  if (t_progress && *t_progress && !(*t_progress)(index, static_cast<int>(total))) cancel = true;
}

class FacadeDevice final : public BookmarkDevice {
  using O = DeviceFacadeOrdinal;

 public:
  _MEC_ERROR LoadBookMarks(_MEC_LOCATION where, const Progress& progress) override {
    t_progress = &progress;
    facade_.Call<O::MEC_SetCallBackBookMarkDownLoading>(MEC_ERROR_NOT_STARTED, &OnDownloading, 0);
    const _MEC_ERROR result = facade_.Call<O::MEC_LoadBookMarks>(MEC_ERROR_NOT_STARTED, where);
    t_progress = nullptr;
    return result;
  }

  std::vector<_MEC_BOOKMARK_RECORD> ReadBookMarks(_MEC_LOCATION where) override {
    std::vector<_MEC_BOOKMARK_RECORD> read;
    auto fresh = [&] {
      _MEC_BOOKMARK_RECORD r{};
      r.eLocation = where;
      return r;
    };
    _MEC_BOOKMARK_RECORD record = fresh();
    facade::Walk<O::MEC_GetFirstBookMark, O::MEC_GetNextBookMark>(facade_, record, [&](auto&) {
      read.push_back(record);
      record = fresh();
    });
    return read;
  }

  int GetBookMarkCount(_MEC_LOCATION where) override { return facade_.Call<O::MEC_GetBookMarkCount>(0, where); }

  _MEC_ERROR DeleteBookMark(UINT index, _MEC_LOCATION where) override {
    return facade_.Call<O::MEC_DeleteBookMark>(MEC_ERROR_NOT_STARTED, index, where);
  }
  _MEC_ERROR DeleteAllBookMarks(_MEC_LOCATION where) override {
    return facade_.Call<O::MEC_DeleteAllBookMarks>(MEC_ERROR_NOT_STARTED, where);
  }
  _MEC_ERROR SaveBookMark(_MEC_BOOKMARK_RECORD& record) override {
    return facade_.Call<O::MEC_SaveBookMark>(MEC_ERROR_NOT_STARTED, &record);
  }
  _MEC_ERROR SetBookMark(_MEC_BOOKMARK_RECORD& record) override {
    return facade_.Call<O::MEC_SetBookMark>(MEC_ERROR_NOT_STARTED, &record);
  }

 private:
  facade::Binder facade_;
};

std::atomic<BookmarkDevice*> g_override{nullptr};

}  // namespace

BookmarkDevice& Device() {
  if (BookmarkDevice* d = g_override.load()) return *d;
  static FacadeDevice facade;
  return facade;
}

void SetDevice(BookmarkDevice* device) { g_override.store(device); }

}  // namespace bookmarks
