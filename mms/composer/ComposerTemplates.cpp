// The composer's windows as data. Places and sizes are the defaults; the
// skin moves and sizes each control. Texts come from the language file at
// run time, so the templates carry none.
#include "mms/composer/ComposerTemplates.h"

#include <mutex>

#include "mms/composer/ComposerIds.h"
#include "platform/controls/menu.h"
#include "platform/window/dialog_template.h"

using namespace composer;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

void RegisterPage() {
  velmar::DialogTemplate t;
  t.id = kTemplatePage;
  t.rect = {0, 0, 346, 178};
  t.style = WS_CHILD;
  // The areas first, the hints over them after.
  t.items = {
      {u"Static", u"", kIdPagePicture, {10, 7, 170, 167}, kChild | SS_NOTIFY},
      {u"Static", u"", kIdPageMusic, {178, 11, 242, 75}, kChild | SS_NOTIFY},
      {u"Static", u"", kIdPageText, {178, 86, 338, 167}, kChild | SS_NOTIFY},
      {u"Static", u"", kIdPagePictureHint, {14, 78, 166, 98}, kChild},
      {u"Static", u"", kIdPageMusicHint, {178, 33, 338, 53}, kChild},
      {u"Static", u"", kIdPageTextHint, {182, 116, 334, 136}, kChild},
      {u"Static", u"", kIdPageGif, {10, 7, 170, 167}, WS_CHILD},
  };
  velmar::RegisterDialogTemplate(t);
}

void RegisterBox(UINT id, int text, std::initializer_list<int> buttons) {
  velmar::DialogTemplate t;
  t.id = id;
  t.rect = {0, 0, 400, 170};
  t.style = WS_POPUP | DS_CENTER;
  t.items = {{u"Static", u"", text, {16, 48, 384, 100}, kChild}};
  int x = buttons.size() == 1 ? 160 : 112;
  for (int b : buttons) {
    t.items.push_back({u"Button", u"", b, {x, 130, x + 80, 154}, kChild | WS_TABSTOP | BS_PUSHBUTTON});
    x += 96;
  }
  velmar::RegisterDialogTemplate(t);
}

}  // namespace

void RegisterComposerTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterPage();
    RegisterBox(kTemplateDelMsg, kIdDelMsgText, {kIdBoxYes, kIdBoxNo});
    RegisterBox(kTemplateDelMinNum, kIdDelMinNumText, {kIdBoxYes});
    RegisterBox(kTemplateFrameMinHint, kIdFrameMinHintText, {kIdBoxYes});
    RegisterBox(kTemplateMaxFrame, kIdMaxFrameText, {kIdBoxYes});
    RegisterBox(kTemplateMaxVolume, kIdMaxVolumeText, {kIdBoxOk1013});
    RegisterBox(kTemplateTextMax, kIdTextMaxText, {kIdBoxOk1013});
    RegisterBox(kTemplateMsgBox, kIdMsgBoxText, {kIdMsgBoxYes, kIdMsgBoxNo});
  });
}
