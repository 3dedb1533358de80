// The preview dialog as data: a popup with a system menu and no caption or
// border. The skin places the buttons and labels; LayoutSlide places the
// three areas, so the template gives their sizes.
#include <mutex>

#include "mms/preview/PreviewIds.h"
#include "platform/window/dialog_template.h"

namespace preview {

void RegisterPreviewTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
    velmar::DialogTemplate t;
    t.id = kTemplatePreview;
    t.rect = {0, 0, 290, 340};
    t.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
    t.items = {
        {u"Static", u"", kIdPicture, {38, 75, 214, 235}, kChild},
        {u"Edit", u"", kIdText, {37, 215, 249, 265},
         kChild | ES_MULTILINE | ES_READONLY | ES_LOWERCASE | WS_VSCROLL, WS_EX_CLIENTEDGE | WS_EX_STATICEDGE},
        {u"Static", u"", kIdMusicIcon, {227, 60, 275, 108}, kChild},
        {u"Button", u"", kIdClose, {262, 5, 282, 25}, kButton},
        {u"Button", u"", kIdPrevious, {96, 274, 120, 298}, kButton},
        {u"Button", u"", kIdNext, {170, 274, 194, 298}, kButton},
        {u"Static", u"", kIdSubjectCaption, {10, 6, 66, 24}, kChild},
        {u"Static", u"", kIdSubject, {68, 6, 250, 24}, kChild},
        {u"Static", u"", kIdIndicator, {122, 276, 168, 296}, kChild},
        {u"Button", u"", kIdSaveAttachments, {85, 304, 205, 332}, kButton},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace preview
