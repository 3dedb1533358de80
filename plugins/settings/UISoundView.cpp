#include "plugins/settings/UISoundView.h"

#include <mutex>

#include "platform/window/dialog_template.h"
#include "plugins/settings/OptionsPaneIds.h"

using namespace options;

namespace {

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = kTemplateSoundPage;
    t.rect = {0, 0, 432, 300};
    t.style = WS_CHILD;
    t.items = {{u"Button", u"", kIdPageApply, {340, 272, 420, 296}, WS_CHILD | BS_OWNERDRAW}};
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

IMPLEMENT_DYNCREATE(CUISoundView, COptionsPage)

CUISoundView::CUISoundView() : COptionsPage(kTemplateSoundPage) { RegisterTemplate(); }
