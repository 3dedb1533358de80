/*
 * Runs the load in two steps, from the phone into the device layer's mirror and from there into
 * the model.
 */
#include "plugins/bookmarks/BookmarkLoad.h"

#include "device/types/MecErrorText.h"
#include "plugins/bookmarks/BookmarkDevice.h"
#include "plugins/bookmarks/BookmarkIds.h"
#include "plugins/bookmarks/BookmarkModel.h"

namespace bookmarks {

BookmarkLoad::BookmarkLoad(BookmarkModel& model) : m_model(model) {}

bool BookmarkLoad::Read() {
  const BookmarkDevice::Progress progress = [this](int index, int total) { return Progress(index, total); };
  const _MEC_ERROR rc = Device().LoadBookMarks(MEC_LOCATION_PHONE, progress);
  if (rc != MEC_ERROR_SUCCESS) Fail(MecErrorReasonKey(rc));
  // A stop may arrive although the mirroring succeeded; the model then keeps its old list.
  if (rc != MEC_ERROR_SUCCESS || Stopping()) return false;
  m_model.ReadList();
  return true;
}

}  // namespace bookmarks
