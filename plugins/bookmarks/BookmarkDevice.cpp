/*
 * Answers the bookmark interface by calling the device facade through its ordinals, turning the
 * facade's record walk and progress callback into plain values. One slot for the whole process
 * holds the device: Device() returns what is in it, and SetDevice changes that for later calls.
 * Most calls pass along a fallback answer for when the facade cannot be reached.
 */
#include "plugins/bookmarks/BookmarkDevice.h"

#include "device/services/facade/DeviceFacade.h"
#include "ui/toolkit/DeviceSlot.h"

namespace bookmarks {

namespace {

class FacadeDevice final : public BookmarkDevice {
  using O = DeviceFacadeOrdinal;

 public:
  _MEC_ERROR LoadBookMarks(_MEC_LOCATION where, const Progress& progress) override {
    return facade::LoadWithProgress<O::MEC_SetCallBackBookMarkDownLoading, O::MEC_LoadBookMarks>(facade_, progress,
                                                                                                 where);
  }

  std::vector<_MEC_BOOKMARK_RECORD> ReadBookMarks(_MEC_LOCATION where) override {
    std::vector<_MEC_BOOKMARK_RECORD> read;
    // The walk is given no location of its own, so each record carries it in, with the other
    // fields zeroed.
    auto fresh = [&] {
      _MEC_BOOKMARK_RECORD r{};
      r.eLocation = where;
      return r;
    };
    _MEC_BOOKMARK_RECORD record = fresh();
    // One record is refilled at every step: it is copied out, then reset so that nothing of one
    // bookmark shows in the next.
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

toolkit::DeviceSlot<BookmarkDevice, FacadeDevice> g_device;

}  // namespace

BookmarkDevice& Device() { return g_device.Get(); }

void SetDevice(BookmarkDevice* device) { g_device.Set(device); }

}  // namespace bookmarks
