// The messages window's skin, texts, hit test and language change.
#include "platform/controls/menu.h"
#include "platform/core/sync.h"
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;

// Walks kSkinEntries and loads each control's look under the class name and key its entry gives,
// so a control gets its skin by having an entry in that table. The dialog's controls must exist by
// then, since each one is looked up by its id.
void CMessagesPaneDlg::ApplySkin() {
  LoadDialogImage(this, kSkinSection, u"UI_SMS_BG");
  for (const SkinEntry& entry : kSkinEntries) {
    LoadCtrlProperty(GetDlgItem(entry.id), entry.className, kSkinSection, entry.key);
    if (entry.id == kIdSearch) m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));
  }
}

void CMessagesPaneDlg::ApplyTexts() {
  SetWindowText(GetString(u"SMS_WIN_TITLE"));

  struct Caption {
    int id;
    const char16_t* key;
  };
  static const Caption kCaptions[] = {
      {kIdCaptionNew, u"UI_PUBLIC_NEW_FEMININE"}, {kIdCaptionCopy, u"UI_PUBLIC_COPY"},
      {kIdCaptionPaste, u"UI_PUBLIC_PASTE"},      {kIdCaptionDelete, u"UI_PUBLIC_DELETE"},
      {kIdCaptionCut, u"UI_PUBLIC_CUT"},          {kIdCaptionSend, u"SMS_BTN_SEND"},
      {kIdCaptionEdit, u"UI_PUBLIC_EDIT"},        {kIdCaptionReply, u"SMS_BTN_REPLY"},
      {kIdCaptionForward, u"SMS_BTN_TRANSMIT"},   {kIdCaptionRefresh, u"UI_PUBLIC_REFRESH"},
      {kIdCaptionMessages, u"SMS_BTN_SMS"},
  };
  // Labels are matched by control id, not by position in m_captions. A label with no window yet is
  // passed over, and an id that no label carries changes nothing.
  for (const Caption& c : kCaptions) {
    for (CColorStatic& label : m_captions) {
      if (label.GetSafeHwnd() && label.GetDlgCtrlID() == c.id) label.SetText(GetString(c.key));
    }
  }

  m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));

  // The plain labels first: the counts are written into them afterwards,
  // so a language change keeps every folder's count.
  RelabelStore(MEC_LOCATION_PC);
  RelabelStore(MEC_LOCATION_PHONE);
  RelabelStore(MEC_LOCATION_SIM);
  RelabelStore(MEC_LOCATION_SIM2);
  UpdateAllTreeCounts();

  ApplyMenuTexts();
  BuildNewMenu();
  BuildReplyMenu();

  // With two SIMs the first is named as SIM 1, otherwise simply as the SIM.
  LoadTexts texts;
  texts.waitTitle = GetString(u"START_LOGO_WIN_STR");
  texts.label = GetString(u"UI_PUBLIC_SYN_MEDATA");
  texts.simLabel = GetString(TwoSims() ? u"UI_PUBLIC_SYN_SIM1DATA" : u"UI_PUBLIC_SYN_SIMDATA");
  texts.sim2Label = GetString(u"UI_PUBLIC_SYN_SIM2DATA");
  SetLoadTexts(texts);
}

// Outside a drag the toolkit decides what acts as caption. During one, a point over the tree
// answers HTCAPTION, and any other point in the client area gives the list the mouse capture.
LRESULT CMessagesPaneDlg::OnNcHitTest(CPoint point) {
  if (!m_bDragging) return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
  if (!toolkit::InClientArea(*this, point)) return CDialog::OnNcHitTest(point);
  CPoint client = point;
  ScreenToClient(&client);
  CRect tree;
  m_tree.GetWindowRect(&tree);
  ScreenToClient(&tree);
  if (tree.PtInRect(client)) return HTCAPTION;
  m_list.SetCapture();
  return CDialog::OnNcHitTest(point);
}

// The rows are filled again from the model's shown list, so no store is read.
LRESULT CMessagesPaneDlg::OnLanguageChanged(WPARAM, LPARAM) {
  ApplyTexts();
  SetListHeader(m_nSelectedFolderKind);
  FillList(m_model.Shown());
  if (m_pSelectedFolder) {
    ShowFolderSummary(m_pSelectedFolder);
  } else {
    CString label = StoreLabel(0);
    // Only the name before the count is kept: "PC (12)" has its parenthesis at 3 and becomes "PC
    // ".
    int paren = label.Find(u'(');
    if (paren >= 0) label = label.Left(paren);
    CString text;
    text.Format(u"%s\r\n%s%d", label.GetString(), GetString(u"SMS_TATAL_NUMBER").GetString(), m_model.ListedCount());
    m_edSummary.SetWindowText(text);
  }
  // Posted, so this handler does not wait for those windows to change their texts.
  PostToOwnWindowsOfRole(kComposeRole, kMsgApplyTexts);
  PostToOwnWindows(u"SMS View", kMsgApplyTexts);
  return 1;
}
