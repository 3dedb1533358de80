// The composer's windows as data. Places and sizes are the defaults; the
// skin moves and sizes each control. Texts come from the language file at
// run time, so the templates carry none.
#include "mms/composer/ComposerTemplates.h"

#include <mutex>

#include "mms/composer/ComposerIds.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "platform/window/dialog_template.h"
#include "ui/toolkit/ComposerLink.h"

using namespace composer;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// SS_NOTIFY makes a static control report double clicks; without it the page's STN_DBLCLK handlers
// would not run. The corners of the three areas, (10, 7), (178, 11) and (178, 86), are set again
// in CFramePageDlg::OnInitDialog, so a change here has to be made there too.
void RegisterPage() {
  velmar::DialogTemplate t;
  t.id = kTemplatePage;
  t.rect = {0, 0, 346, 178};
  // No WS_VISIBLE: CMyTab::AddPage decides whether a page is shown. At its offset of (2, 23), 346
  // by 178 ends at (348, 201), inside the 352 by 205 the main template gives the tab strip.
  t.style = WS_CHILD;
  // The first control lies on top: the hints over the areas. Each answers a
  // double click as its area does, over its whole width: the music hint
  // reaches far right of the music area.
  t.items = {
      {u"Static", u"", kIdPagePictureHint, {14, 78, 166, 98}, kChild | SS_NOTIFY},
      {u"Static", u"", kIdPageMusicHint, {178, 33, 338, 53}, kChild | SS_NOTIFY},
      {u"Static", u"", kIdPageTextHint, {182, 116, 334, 136}, kChild | SS_NOTIFY},
      {u"Static", u"", kIdPagePicture, {10, 7, 170, 167}, kChild | SS_NOTIFY},
      {u"Static", u"", kIdPageMusic, {178, 11, 242, 75}, kChild | SS_NOTIFY},
      {u"Static", u"", kIdPageText, {178, 86, 338, 167}, kChild | SS_NOTIFY},
  };
  velmar::RegisterDialogTemplate(t);
}

// Builds a message box with one text, one title and a row of buttons. The ids must be those in the
// matching HintBoxLook in HintBoxes.cpp, because CHintBox attaches its controls by them.
void RegisterBox(UINT id, int text, std::initializer_list<int> buttons) {
  velmar::DialogTemplate t;
  t.id = id;
  t.rect = {0, 0, 400, 170};
  t.style = WS_POPUP | DS_CENTER;
  // The title has the same id in every box, which lets CHintBox attach it without asking the look.
  // The text's id differs from box to box and is passed in.
  t.items = {{u"Static", u"", text, {16, 48, 384, 100}, kChild}, {u"Static", u"", kIdBoxTitle, {12, 6, 388, 24}, kChild}};
  // Centres the row in the width of 400. One button spans 160 to 240; two span 112 to 192 and 208
  // to 288, with 112 left free on both sides. A third button would need another start value.
  int x = buttons.size() == 1 ? 160 : 112;
  for (int b : buttons) {
    t.items.push_back({u"Button", u"", b, {x, 130, x + 80, 154}, kChild | WS_TABSTOP | BS_PUSHBUTTON});
    // The button's width of 80 and a gap of 16.
    x += 96;
  }
  velmar::RegisterDialogTemplate(t);
}

// The main window: a captioned window (its title is the composer's name on
// the desktop), its body skinned.
void RegisterMain() {
  velmar::DialogTemplate t;
  t.id = kTemplateMain;
  // Taken from the constant in ComposerLink.h, so whatever else names the window class through it
  // stays in step.
  t.className = mmslink::kComposerWindowClass;
  t.rect = {0, 0, 720, 470};
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER;
  // Fields the user types into. The size and total fields add ES_READONLY, so their numbers can be
  // selected and copied but not typed over.
  const DWORD edit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  const DWORD button = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  // Order is both tab order and stacking order, the first control on top. The group box comes last
  // so it lies beneath the preview controls it surrounds, and it starts hidden, having no
  // WS_VISIBLE. WS_CLIPSIBLINGS keeps the tab strip from painting over controls that overlap it.
  // The attachment box's height of 124 includes its dropped-down list; closed, it is only as high
  // as one line. The two slide duration buttons are 12 high each, together the height of the edit
  // beside them.
  t.items = {
      {u"Static", u"", kIdReceiversCaption, {12, 14, 92, 34}, kChild},
      {u"Edit", u"", kIdReceivers, {96, 12, 516, 36}, edit},
      {u"Static", u"", kIdReceiversCounter, {522, 14, 582, 34}, kChild},
      {u"Button", u"", kIdPickReceivers, {590, 12, 614, 36}, button},
      {u"Static", u"", kIdSubjectCaption, {12, 46, 92, 66}, kChild},
      {u"Edit", u"", kIdSubject, {96, 44, 516, 68}, edit},
      {u"Static", u"", kIdSubjectCounter, {522, 46, 582, 66}, kChild},
      {WC_TABCONTROLW, u"", kIdTabs, {12, 80, 364, 285}, kChild | WS_CLIPSIBLINGS},
      {u"Static", u"", kIdSlideSecondsCaption, {12, 296, 132, 316}, kChild},
      {u"Edit", u"", kIdSlideSeconds, {136, 294, 176, 318}, edit},
      {u"Button", u"", kIdSlideLonger, {180, 294, 200, 306}, button},
      {u"Button", u"", kIdSlideShorter, {180, 306, 200, 318}, button},
      {u"Static", u"", kIdSlideSecondsUnit, {206, 296, 236, 316}, kChild},
      {u"Button", u"", kIdInsertSlide, {12, 328, 92, 352}, button},
      {u"Button", u"", kIdDeleteSlide, {100, 328, 180, 352}, button},
      {u"Static", u"", kIdPicture, {380, 96, 540, 256}, kChild},
      {u"Static", u"", kIdMusicIcon, {556, 96, 620, 160}, kChild},
      {u"Static", u"", kIdTextLabel, {556, 170, 708, 190}, kChild},
      {u"Button", u"", kIdPlay, {380, 264, 404, 288}, button},
      {u"Button", u"", kIdPause, {410, 264, 434, 288}, button},
      {u"Static", u"", kIdSizeCaption, {380, 300, 480, 320}, kChild},
      {u"Edit", u"", kIdSize, {484, 298, 534, 322}, edit | ES_READONLY},
      {u"Static", u"", kIdSizeLimit, {538, 300, 708, 320}, kChild},
      {u"Static", u"", kIdTotalCaption, {380, 330, 480, 350}, kChild},
      {u"Edit", u"", kIdTotal, {484, 328, 534, 352}, edit | ES_READONLY},
      {u"Static", u"", kIdTotalUnit, {538, 330, 568, 350}, kChild},
      {u"Button", u"", kIdAddAttachment, {12, 376, 112, 400}, button},
      {u"Button", u"", kIdRemoveAttachment, {120, 376, 220, 400}, button},
      {WC_COMBOBOXW, u"", kIdAttachments, {228, 376, 528, 500}, kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
      {u"Button", u"", kIdSave, {452, 426, 532, 450}, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {u"Button", u"", kIdSend, {540, 426, 620, 450}, button},
      {u"Button", u"", kIdClose, {628, 426, 708, 450}, button},
      {u"Button", u"", kIdGroup, {370, 86, 712, 362}, WS_CHILD | BS_GROUPBOX},
  };
  velmar::RegisterDialogTemplate(t);
}

// The text page: the text, Open and Save under it, the close sign at the
// top right; dragged by its body.
void RegisterTextPage() {
  velmar::DialogTemplate t;
  t.id = kTemplateTextPage;
  t.rect = {0, 0, 360, 300};
  // No caption and no system menu, so the template has to bring its own close button.
  t.style = WS_POPUP | DS_CENTER;
  const DWORD button = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  // ES_WANTRETURN gives Enter to the text as a new line; without it Enter would press Save, the
  // default button. ES_AUTOVSCROLL lets the text grow beyond the visible lines, and there is no
  // horizontal scrolling, so long lines wrap.
  t.items = {
      {u"Edit", u"", kIdTextContent, {12, 40, 348, 246},
       kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN},
      {u"Button", u"", kIdTextOpen, {176, 260, 256, 284}, button},
      {u"Button", u"", kIdTextSave, {268, 260, 348, 284}, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {u"Button", u"", kIdTextClose, {324, 8, 348, 32}, button},
  };
  velmar::RegisterDialogTemplate(t);
}

// The music page: the tree of tracks, the status line, the player's buttons
// and Save; the player control itself is made at start-up.
void RegisterMusicPage() {
  velmar::DialogTemplate t;
  t.id = kTemplateMusicPage;
  // The same size as the text page, with Save and the close button at the same places, so a change
  // to one page's frame usually belongs in the other too.
  t.rect = {0, 0, 360, 300};
  t.style = WS_POPUP | DS_CENTER;
  const DWORD button = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  // TVS_SHOWSELALWAYS keeps the selected track marked when the focus moves to the player buttons.
  // Without it the user would no longer see which track is meant while pressing them.
  t.items = {
      {WC_TREEVIEWW, u"", kIdMusicTree, {12, 40, 348, 190},
       kChild | WS_TABSTOP | WS_BORDER | TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_SHOWSELALWAYS},
      {u"Static", u"", kIdMusicStatus, {12, 198, 348, 218}, kChild},
      {u"Button", u"", kIdMusicAdd, {12, 228, 92, 252}, button},
      {u"Button", u"", kIdMusicPlay, {100, 228, 124, 252}, button},
      {u"Button", u"", kIdMusicPause, {130, 228, 154, 252}, button},
      {u"Button", u"", kIdMusicStop, {160, 228, 184, 252}, button},
      {u"Button", u"", kIdMusicSave, {268, 260, 348, 284}, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {u"Button", u"", kIdMusicClose, {324, 8, 348, 32}, button},
  };
  velmar::RegisterDialogTemplate(t);
}

// The slide menu; its texts are the language's, set when it is loaded.
void RegisterSlideMenu() {
  using Item = velmar::MenuTemplateItem;
  // The single top entry "Slide" only holds the popup; the commands are one level below it. The
  // three inner popups carry id 0, so their texts can be set by position only, and reordering
  // picture, text and music here changes which text each one gets.
  velmar::RegisterMenuTemplate(
      kMenuSlide, {Item{u"Slide", 0, MF_STRING | MF_POPUP,
                        {Item{u"", kCmdNewSlide},
                         Item{u"", kCmdDeleteSlide},
                         Item{u"", 0, MF_STRING | MF_POPUP, {Item{u"", kCmdEditPicture}, Item{u"", kCmdRemovePicture}}},
                         Item{u"", 0, MF_STRING | MF_POPUP, {Item{u"", kCmdEditText}, Item{u"", kCmdRemoveText}}},
                         Item{u"", 0, MF_STRING | MF_POPUP, {Item{u"", kCmdEditMusic}, Item{u"", kCmdRemoveMusic}}}}}});
}

}  // namespace

// Called from the constructors of CFramePageDlg and CHintBox, so the templates exist before either
// class creates its window. Further calls return at once.
void RegisterComposerTemplates() {
  static std::once_flag once;
  // call_once also makes a second thread wait until the first has registered everything. Should a
  // registration throw, the flag stays unset and the next call starts again from the top.
  std::call_once(once, [] {
    RegisterPage();
    // Each call pairs a template with its text id and buttons. Boxes with two buttons list the
    // confirming one first, which puts it on the left.
    RegisterBox(kTemplateDelMsg, kIdDelMsgText, {kIdBoxYes, kIdBoxNo});
    RegisterBox(kTemplateDelMinNum, kIdDelMinNumText, {kIdBoxYes});
    RegisterBox(kTemplateFrameMinHint, kIdFrameMinHintText, {kIdBoxYes});
    RegisterBox(kTemplateMaxFrame, kIdMaxFrameText, {kIdBoxYes});
    RegisterBox(kTemplateMaxVolume, kIdMaxVolumeText, {kIdBoxOk1013});
    RegisterBox(kTemplateTextMax, kIdTextMaxText, {kIdBoxOk1013});
    RegisterBox(kTemplateMsgBox, kIdMsgBoxText, {kIdMsgBoxYes, kIdMsgBoxNo});
    RegisterMain();
    RegisterSlideMenu();
    RegisterTextPage();
    RegisterMusicPage();
  });
}
