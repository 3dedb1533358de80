/*
 * Picks the store an export or import works on: the installed factory's, otherwise an iCalendar
 * file chosen in a dialog. Setter and chooser share one process-wide factory, so a replacement
 * counts only for later choices. Store errors carry their text as UTF-8 and UTF-16.
 */
#include "plugins/calendar/AppointmentStore.h"

#include "platform/controls/commdlg.h"
#include "platform/core/utf.h"
#include "plugins/calendar/IcsAppointmentStore.h"

namespace calendar {

namespace {

AppointmentStoreFactory& Factory() {
  // Built on first call, so even another file's static initializer can set it.
  static AppointmentStoreFactory factory;
  return factory;
}

}  // namespace

// The base is initialized first, so the conversion reads the text before the move empties it.
AppointmentError::AppointmentError(std::u16string description)
    : std::runtime_error(velmar::Utf16ToUtf8(description)), description_(std::move(description)) {}

std::unique_ptr<AppointmentStore> ChooseAppointmentStore(CWnd* parent, bool exporting) {
  if (Factory()) return Factory()(parent, exporting);
  // An export adds to a file that exists, so choosing one replaces nothing
  // and asks nothing.
  CFileDialog dialog(exporting ? FALSE : TRUE, u"ics", exporting ? u"*.ics" : u"",
                     OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (exporting ? OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST),
                     u"iCalendar (*.ics)|*.ics|All files (*.*)|*.*||", parent);
  if (dialog.DoModal() != IDOK || dialog.GetPathName().IsEmpty()) return nullptr;
  return std::make_unique<IcsAppointmentStore>(velmar::Utf16ToUtf8(dialog.GetPathName().GetString()), exporting);
}

void SetAppointmentStoreFactory(AppointmentStoreFactory factory) { Factory() = std::move(factory); }

}  // namespace calendar
