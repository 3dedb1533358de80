#pragma once
// CCommonMessageBox: one notice box, a skinned dialog of template 6000 with
// a title line, a text line, an animation and up to two buttons. A message
// box runs modally on its caller's thread and ends with the button pressed;
// a progress box (style 8) is a window on its caller's thread, over the
// caller's window (which it disables while it is up), while the caller's
// job works; a modeless box lives on its caller's thread too. Both stay
// until they are closed and then delete themselves. Other threads reach a
// box only through its link (NoticeState.h).
#include <memory>

#include "platform/controls/afxctl.h"
#include "platform/core/cstring.h"
#include "platform/gdi/image.h"
#include "platform/window/mfc.h"
#include "ui/skin/NoticeState.h"
#include "ui/skin/NoticeTables.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/ResManager.h"
#include "ui/toolkit/SkinStatics.h"

namespace notice {

inline constexpr UINT kTemplate = 6000;
inline constexpr int kTextId = 6000, kAnimationId = 6001, kTitleId = 6002;

}  // namespace notice

// The box's text line: a label that, when its text is taller than the
// room the box can have, scrolls it and shows where it stands with a bar
// at its right edge.
class CNoticeText : public CColorStatic {
 public:
  // Scrolls (a bar, the text narrower by it) or not; back at the top.
  void SetScrolling(bool on);
  bool Scrolling() const { return m_bScrolling; }
  // The width the text is laid out at: the label's, less the bar's.
  int TextWidth() const;
  // Moves the text up by `pixels` (down for a negative number), within its
  // ends; whether it moved.
  bool ScrollBy(int pixels);
  // The height of one line of its font.
  int LineHeight() const;
  // How far the text is moved up, in pixels.
  int ScrollPos() const { return m_nScroll; }
  // The bar's width.
  static constexpr int kBarWidth = 8;

 protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  bool m_bScrolling = false;
  int m_nScroll = 0;
};

class CCommonMessageBox : public CDialog, public CResManager {
 public:
  // `modal` is 1 for a box of ShowModalMessageBox, 0 for a modeless one.
  // An empty caption shows the text of MAIN_LAB_TITLE_STR.
  CCommonMessageBox(const CString& text, const CString& caption, int style, int modal, int operation, CWnd* parent,
                    int total, int reserved);
  ~CCommonMessageBox() override;

  const std::shared_ptr<notice::BoxLink>& Link() const { return m_link; }
  // Runs the box modally on this thread (the box's thread from now on) and
  // returns its end code; the link tells other threads when it is over.
  INT_PTR RunModal();
  // Makes the modeless box's window under its parent and shows it; FALSE
  // when it could not be made (the object is then still the caller's).
  BOOL CreateModeless();
  // Makes the progress box's window on this thread and shows it, its
  // parent's top window disabled until the box goes; FALSE as above.
  BOOL CreateProgress();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
  LRESULT OnNcHitTest(CPoint point);
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
  LRESULT OnShowCount(WPARAM count, LPARAM);
  LRESULT OnEndBox(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  void PlayClip(const notice::Operation* operation);
  void SetLine(CColorStatic& line, const CString& text);
  // Gives the text line room for its whole text: the box grows downwards,
  // its buttons with it, up to the height of the work area; a text taller
  // still scrolls in its line.
  void FitText();
  // Ends the box as the user or a caller closes it: a modal box ends its
  // loop as OK, a progress or modeless box destroys its window.
  void Close();
  // Publishes the window to other threads, or ends at once when an end was
  // asked for before it existed.
  void Attach();
  // Enables the window the progress box disabled, and gives the focus back
  // to it (or to the window active before the box) when the box had it.
  void GiveBackOwner();

  CImage m_imgBackground;
  CNoticeText m_stText;
  CColorStatic m_stTitle;
  CAnimateCtrl m_animation;
  CButtonST m_btOK, m_btCancel;
  CString m_strOperation, m_strItemNumber, m_strSkinFolder, m_strCaption, m_strText;
  int m_nStyle, m_nReserved, m_nTotal, m_nOperation;
  // How much taller the box grew than its background picture, and the rows
  // of the picture that stretch to make up for it (those beside the text
  // line); the rows above and below keep their height.
  int m_nGrown = 0, m_nStretchTop = 0, m_nStretchBottom = 0;
  CWnd* m_pParent;
  // A window of its own (a progress or modeless box), not a modal loop.
  bool m_bWindow = false;
  // The window the progress box disabled, enabled again when it goes, and
  // the window of its thread that was active before it, active again then.
  HWND m_hDisabled = nullptr;
  HWND m_hActiveBefore = nullptr;
  std::shared_ptr<notice::BoxLink> m_link;
};
