#include "plugins/bookmarks/BookmarkLoad.h"

#include "plugins/bookmarks/BookmarkDevice.h"
#include "plugins/bookmarks/BookmarkIds.h"
#include "plugins/bookmarks/BookmarkModel.h"

namespace bookmarks {

BookmarkLoad::BookmarkLoad(BookmarkModel& model) : LoadJob(kMsgLoadFinished), m_model(model) {}

bool BookmarkLoad::Read() {
  const BookmarkDevice::Progress progress = [this](int index, int total) { Progress(index, total); };
  if (Device().LoadBookMarks(MEC_LOCATION_PHONE, progress) != MEC_ERROR_SUCCESS || Stopping()) return false;
  m_model.ReadList();
  return true;
}

}  // namespace bookmarks
