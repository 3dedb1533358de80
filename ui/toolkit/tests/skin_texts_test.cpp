// The shipped skin leaves room for the shipped texts: each toolbar caption of
// the windows with a row of tool buttons, and each one-line label below, holds
// its text on one line in every language, measured as a coloured label draws
// it. A caption too narrow for a long German word showed half a word broken
// off, a notice too narrow for its sentence lost its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/controls/paint.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/mfc.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/tests/toolkit_fixture.h"

namespace {

constexpr UINT kHostDialog = 38310;
constexpr UINT kLabel = 1101;

struct Caption {
  const char16_t* section;
  const char16_t* skinKey;
  const char16_t* textKey;
};

// What each window writes into its captions.
const Caption kCaptions[] = {
    {u"UI_SMS_SECTION", u"UI_SMS_BT_STATIC_NEW", u"UI_PUBLIC_NEW_FEMININE"},
    {u"UI_SMS_SECTION", u"UI_SMS_BT_STATIC_EDIT", u"UI_PUBLIC_EDIT"},
    {u"UI_SMS_SECTION", u"UI_SMS_BT_STATIC_SEND", u"SMS_BTN_SEND"},
    {u"UI_SMS_SECTION", u"UI_SMS_BT_STATIC_COPY", u"UI_PUBLIC_COPY"},
    {u"UI_SMS_SECTION", u"UI_SMS_BT_STATIC_CUT", u"UI_PUBLIC_CUT"},
    {u"UI_SMS_SECTION", u"UI_SMS_BT_STATIC_PASTE", u"UI_PUBLIC_PASTE"},
    {u"UI_SMS_SECTION", u"UI_SMS_BT_STATIC_DEL", u"UI_PUBLIC_DELETE"},
    {u"UI_SMS_SECTION", u"UI_SMS_BT_STATIC_REPLY", u"SMS_BTN_REPLY"},
    {u"UI_SMS_SECTION", u"UI_SMS_BT_STATIC_FORWARD", u"SMS_BTN_TRANSMIT"},
    {u"UI_SMS_SECTION", u"UI_SMS_BT_STATIC_SMS_FLASH", u"UI_PUBLIC_REFRESH"},
    {u"UI_PB_SECTION", u"UI_PB_STATIC_NEW", u"UI_PUBLIC_NEW"},
    {u"UI_PB_SECTION", u"UI_PB_STATIC_EDIT", u"UI_PUBLIC_EDIT"},
    {u"UI_PB_SECTION", u"UI_PB_STATIC_DELETE", u"UI_PUBLIC_DELETE"},
    {u"UI_PB_SECTION", u"UI_PB_STATIC_COPY", u"UI_PUBLIC_COPY"},
    {u"UI_PB_SECTION", u"UI_PB_STATIC_CUT", u"UI_PUBLIC_CUT"},
    {u"UI_PB_SECTION", u"UI_PB_STATIC_PASTE", u"UI_PUBLIC_PASTE"},
    {u"UI_PB_SECTION", u"UI_PB_STATIC_EXPORT", u"UI_PUBLIC_EXPORT"},
    {u"UI_PB_SECTION", u"UI_PB_STATIC_IMPORT", u"UI_PUBLIC_IMPORT"},
    {u"UI_PB_SECTION", u"UI_PB_BT_STATIC_FRESH", u"UI_PUBLIC_REFRESH"},
    {u"UI_CALENDAR_SECTION", u"UI_CAL_BT_STATIC_NEW", u"UI_PUBLIC_NEW"},
    {u"UI_CALENDAR_SECTION", u"UI_CAL_BT_STATIC_EDIT", u"UI_PUBLIC_EDIT"},
    {u"UI_CALENDAR_SECTION", u"UI_CAL_BT_STATIC_DELETE", u"UI_PUBLIC_DELETE"},
    {u"UI_CALENDAR_SECTION", u"UI_CAL_BT_STATIC_EXPORT", u"UI_PUBLIC_EXPORT_BACKUP"},
    {u"UI_CALENDAR_SECTION", u"UI_CAL_BT_STATIC_IMPORT", u"UI_PUBLIC_IMPORT_RECOVER"},
    {u"UI_CALENDAR_SECTION", u"UI_CAL_BT_STATIC_COPY", u"UI_PUBLIC_COPY"},
    {u"UI_CALENDAR_SECTION", u"UI_CAL_BT_STATIC_CUT", u"UI_PUBLIC_CUT"},
    {u"UI_CALENDAR_SECTION", u"UI_CAL_BT_STATIC_PASTE", u"UI_PUBLIC_PASTE"},
    {u"UI_CALENDAR_SECTION", u"UI_CAL_BT_STATIC_FRESH", u"UI_PUBLIC_REFRESH"},
    {u"UI_BOOKMARK_SECTION", u"UI_BOOKMARK_STA_REFRESH", u"UI_PUBLIC_REFRESH"},
    {u"UI_BOOKMARK_SECTION", u"UI_BOOKMARK_STA_NEW", u"UI_PUBLIC_NEW"},
    {u"UI_BOOKMARK_SECTION", u"UI_BOOKMARK_STA_DEL", u"UI_PUBLIC_DELETE"},
    {u"UI_BOOKMARK_SECTION", u"UI_BOOKMARK_STA_IMPORT", u"BOOKMARK_LAB_IMPORT"},
    {u"UI_BOOKMARK_SECTION", u"UI_BOOKMARK_STA_EXPORT", u"BOOKMARK_LAB_EXPORT"},
    {u"UI_FM_SECTION", u"UI_FM_BT_STATIC_DEL", u"UI_PUBLIC_DELETE"},
    {u"UI_FM_SECTION", u"UI_FM_BT_STATIC_COPY", u"UI_PUBLIC_COPY"},
    {u"UI_FM_SECTION", u"UI_FM_BT_STATIC_CUT", u"UI_PUBLIC_CUT"},
    {u"UI_FM_SECTION", u"UI_FM_BT_STATIC_PASTE", u"UI_PUBLIC_PASTE"},
    // The one-line notices above the update's progress.
    {u"UPDATER_SECTION", u"UI_UPDATE_PROCESS_OS", u"UPDATER_NOTICE_OS"},
    {u"UPDATER_SECTION", u"UI_UPDATE_PROCESS_KEEPPOWER", u"UPDATER_NOTICE_KEEPPOWER"},
    {u"UPDATER_SECTION", u"UI_UPDATE_PROCESS_RECOVERY_FACTORY_SETTINGS", u"UPDATER_NOTICE_RECOVERY_FACTORY_SETTINGS"},
};

std::u16string SourceFile(const char* relative) {
  return velmar::Utf8ToUtf16((velmar::test::SourceDir() / relative).string());
}

// A label of the host dialog to measure texts as a coloured label draws
// them. The skin gives these labels no font keys, so the skin loader makes
// them a font of all defaults, which is what they draw with.
class SkinTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = MakeDialog<CDialog>(kHostDialog, u"Measures", {0, 0, 400, 200}, WS_POPUP,
                                {{u"Static", u"", kLabel, {0, 0, 320, 100}, WS_CHILD | WS_VISIBLE}});
    ASSERT_TRUE(host_);
    ASSERT_TRUE(host_->GetDlgItem(kLabel));
    dc_ = std::make_unique<CClientDC>(host_->GetDlgItem(kLabel));
    font_ = CreateFontW(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, u"");
    ASSERT_TRUE(font_);
    before_ = SelectObject(dc_->GetSafeHdc(), font_);
  }
  void TearDown() override {
    if (dc_ && font_) SelectObject(dc_->GetSafeHdc(), before_);
    if (font_) DeleteObject(font_);
  }
  // The room `text` takes drawn with `format` in a box `width` wide.
  CRect Needed(const std::u16string& text, UINT format, int width = 0) {
    CRect needed(0, 0, width, 0);
    dc_->DrawText(CString(text), needed, DT_CALCRECT | format);
    return needed;
  }

  std::unique_ptr<CDialog> host_;
  std::unique_ptr<CClientDC> dc_;
  HFONT font_ = nullptr;
  HGDIOBJ before_ = nullptr;
};

TEST_F(SkinTexts, EveryCaptionAndOneLineLabelHoldsItsTextInEveryLanguage) {
  const std::u16string skin = SourceFile("resources/SKIN/DEFAULT/Config.ini");
  for (const char* language : {"English", "German"}) {
    const std::u16string texts = SourceFile((std::string("resources/Resource/Language/") + language + ".ini").c_str());
    for (const Caption& c : kCaptions) {
      const int width = velmar::ini::ReadInt(skin, c.section, std::u16string(c.skinKey) + u".W", 0);
      const std::u16string text = velmar::ini::ReadString(texts, u"StringTable", c.textKey);
      SCOPED_TRACE(std::string(language) + " " + velmar::Utf16ToUtf8(c.skinKey) + " \"" + velmar::Utf16ToUtf8(text) + "\"");
      ASSERT_FALSE(text.empty());
      EXPECT_LE(Needed(text, DT_SINGLELINE).Width(), width);
    }
  }
}

// The updater's hint says how a run or a check ended, with the reason when
// one is known: every such text, in every language, holds in the hint's box
// as the label draws it (wrapped at its width), none cut at the bottom.
TEST_F(SkinTexts, TheUpdatersHintHoldsEveryOutcomeWithItsReasonInEveryLanguage) {
  // What the updater's main window writes into its hint: an outcome alone,
  // or a failed download or unpacking followed by why.
  const struct {
    const char16_t* outcome;
    std::vector<const char16_t*> reasons;
  } hints[] = {
      {u"UPDATER_CHECKSTATE_DOWNLOADFAILED_STR",
       {nullptr, u"UPDATER_REASON_NO_SIZE", u"UPDATER_REASON_NO_ROOM", u"UPDATER_REASON_TOO_LARGE",
        u"UPDATER_REASON_DAMAGED"}},
      {u"UPDATER_PACKAGEUNPACK_FAILED_STR",
       {nullptr, u"UPDATER_REASON_DAMAGED", u"UPDATER_REASON_UNPACKS_TOO_LARGE", u"UPDATER_REASON_NO_ROOM",
        u"UPDATER_REASON_UNSAFE_ENTRY"}},
      {u"UPDATER_CANCELDOWNLOAD_STR", {nullptr}},
      {u"UPDATER_CANCELUNPACK_STR", {nullptr}},
      {u"UPDATER_DRIVERINSTALL_FAILED_STR", {nullptr}},
      {u"UPDATER_UPDATE_FIRMWARE_FAILED_STR", {nullptr}},
      {u"UPDATER_UPDATE_FIRMWARE_CANCELED_STR", {nullptr}},
      {u"UPDATER_ANSWER_NO_SIZE_STR", {nullptr}},
      {u"UPDATER_ANSWER_BAD_NAME_STR", {nullptr}},
  };
  const std::u16string skin = SourceFile("resources/SKIN/DEFAULT/Config.ini");
  const int width = velmar::ini::ReadInt(skin, u"UPDATER_SECTION", u"UI_UPDATE_MAIN_ACTION_HINT.W", 0);
  const int height = velmar::ini::ReadInt(skin, u"UPDATER_SECTION", u"UI_UPDATE_MAIN_ACTION_HINT.H", 0);
  for (const char* language : {"English", "German"}) {
    const std::u16string texts = SourceFile((std::string("resources/Resource/Language/") + language + ".ini").c_str());
    auto text = [&](const char16_t* key) { return velmar::ini::ReadString(texts, u"StringTable", key); };
    for (const auto& hint : hints) {
      for (const char16_t* reason : hint.reasons) {
        std::u16string shown = text(hint.outcome);
        ASSERT_FALSE(shown.empty());
        if (reason) shown += u" " + text(reason);
        SCOPED_TRACE(std::string(language) + " \"" + velmar::Utf16ToUtf8(shown) + "\"");
        const CRect needed = Needed(shown, DT_WORDBREAK, width);
        EXPECT_LE(needed.Width(), width);
        EXPECT_LE(needed.Height(), height);
      }
    }
  }
}

}  // namespace
