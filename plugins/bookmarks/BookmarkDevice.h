#pragma once
// BookmarkDevice: the device layer as the bookmarks window asks it, in value
// types. The suite's adapter (BookmarkDevice.cpp) binds the facade by name
// and ordinal, walks its first/next list with one record and routes its
// progress callback to the load on the load's thread; tests put a device of
// their own in its place.
#include <functional>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace bookmarks {

class BookmarkDevice {
 public:
  // Called on the loading thread once per record read: index from 0, total;
  // false stops the load (the mirror then stays as it was).
  using Progress = std::function<bool(int index, int total)>;

  virtual ~BookmarkDevice() = default;
  // Mirrors the phone's bookmarks; what MEC_LoadBookMarks answers
  // (MEC_ERROR_NOT_STARTED without the device layer).
  virtual _MEC_ERROR LoadBookMarks(_MEC_LOCATION where, const Progress& progress) = 0;
  // The mirrored bookmarks in the device layer's order, up to the first
  // answer that is not a record.
  virtual std::vector<_MEC_BOOKMARK_RECORD> ReadBookMarks(_MEC_LOCATION where) = 0;
  // MEC_GetBookMarkCount; 0 without the device layer.
  virtual int GetBookMarkCount(_MEC_LOCATION where) = 0;
  // The editing calls, as the facade answers them (MEC_ERROR_NOT_STARTED
  // without the device layer). Save and Set may fill in the record (its
  // index, say), as the phone left it.
  virtual _MEC_ERROR DeleteBookMark(UINT index, _MEC_LOCATION where) = 0;
  virtual _MEC_ERROR DeleteAllBookMarks(_MEC_LOCATION where) = 0;
  virtual _MEC_ERROR SaveBookMark(_MEC_BOOKMARK_RECORD& record) = 0;
  virtual _MEC_ERROR SetBookMark(_MEC_BOOKMARK_RECORD& record) = 0;
};

// The device the window uses: the one set for tests, else the facade.
BookmarkDevice& Device();
// Puts `device` in the facade's place (null: the facade again).
void SetDevice(BookmarkDevice* device);

}  // namespace bookmarks
