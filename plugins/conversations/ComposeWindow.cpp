/*
 * Counts and limits the text of a compose box, picks the send button's text and colours edits,
 * keeping no state between calls.
 */
#include "plugins/conversations/ComposeWindow.h"

namespace conversations {

namespace {
constexpr COLORREF kHintColour = RGB(140, 123, 131);
}  // namespace

int CountComposeText(CEdit& compose, CColorStatic& count, const CountTexts& texts) {
  CString text;
  compose.GetWindowText(text);
  const sms::SmsLimits limits = sms::SmsLimits::Read();
  sms::SmsCount counted;
  if (sms::CountSmsSegments(text.str(), limits, counted) != 0) return -1;
  if (counted.units > kMaxComposeUnits) {
    int start = 0, end = 0;
    compose.GetSel(start, end);
    std::u16string trimmed = text.str();
    const int caret = TrimToUnitLimit(trimmed, end, limits);
    // The first count was of the uncut text, so the cut one is counted again. On a refusal the box
    // still holds its old text, which is replaced only below.
    if (caret < 0 || sms::CountSmsSegments(trimmed, limits, counted) != 0) return -1;
    compose.SetWindowText(CString(trimmed.c_str()));
    compose.SetSel(caret, caret);
  }
  count.SetText(CountLine(texts, counted));
  return counted.parts;
}

CString SendButtonText(const CResManager& texts, int simChoice) {
  return texts.GetString(simChoice == 1   ? u"SMS_MENU_SEND_STR_SIM1"
                         : simChoice == 2 ? u"SMS_MENU_SEND_STR_SIM2"
                                          : u"SMS_MENU_SEND_STR");
}

void ColourEditText(CDC* dc, CWnd* window, UINT kind, int searchHint, const CEdit& search) {
  constexpr UINT kEdit = WM_CTLCOLOREDIT - WM_CTLCOLORMSGBOX;
  if (kind != kEdit || !dc) return;
  // While the hint shows, edits other than the search box keep the colour dc already has.
  if (!searchHint) dc->SetTextColor(RGB(0, 0, 0));
  else if (window && window->GetSafeHwnd() == search.GetSafeHwnd()) dc->SetTextColor(kHintColour);
}

}  // namespace conversations
