#pragma once
// The composer's seven small modal boxes: its limits, and the question
// before a deletion. Each is made on its caller's stack, shown with DoModal
// and read afterwards where it keeps an answer; the decisions to show them
// are the callers'. Sizes and places come from the skin, texts from the
// language file (a missing key leaves a control empty). A box takes no
// system command (it can be neither moved nor closed through its caption,
// system menu or Alt+F4): it ends through its buttons or Escape.
#include <vector>

#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

// What tells one box from another.
struct HintBoxLook {
  UINT templateId;
  LPCWSTR section, imageKey;
  int staticId;
  LPCWSTR staticText, staticSkin;
  struct Button {
    int id;
    LPCWSTR text, skin;
  };
  std::vector<Button> buttons;
  bool plainErase = false;  // the platform's erase and hit test (CDelMinNum)
  // The skin key of the title in the background's band (none: no band).
  LPCWSTR titleSkin = nullptr;
};

class CHintBox : public CDialog, public CCommonManager {
 public:
  explicit CHintBox(const HintBoxLook& look, CWnd* parent = nullptr);
  ~CHintBox() override;

  const HintBoxLook& Look() const { return m_look; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // A button of the box: ends with IDOK unless the box keeps an answer.
  virtual void OnButton(int id) { EndDialog(IDOK); }
  void OnSysCommand(UINT id, LPARAM lParam);
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

  const HintBoxLook& m_look;
  CColorStatic m_stText;
  CColorStatic m_stTitle;
  std::vector<CButtonST*> m_buttons;
};

// Before a slide or a medium is deleted: the caller deletes only when the
// user confirmed.
class CDelMsgBox : public CHintBox {
 public:
  explicit CDelMsgBox(CWnd* parent = nullptr);
  bool Confirmed() const { return m_confirmed; }
  bool Cancelled() const { return m_cancelled; }

 protected:
  void OnButton(int id) override;

 private:
  bool m_confirmed = false;
  bool m_cancelled = false;
};

// Deleting with no slide selected.
class CDelMinNum : public CHintBox {
 public:
  explicit CDelMinNum(CWnd* parent = nullptr);
};

// Deleting the only slide.
class CFrameMinHint : public CHintBox {
 public:
  explicit CFrameMinHint(CWnd* parent = nullptr);
};

// A 21st slide.
class CMaxFrameBox : public CHintBox {
 public:
  explicit CMaxFrameBox(CWnd* parent = nullptr);
};

// An attachment would take the message over its size limit.
class CMaxVolumeHintDlg : public CHintBox {
  DECLARE_DYNAMIC(CMaxVolumeHintDlg)
 public:
  explicit CMaxVolumeHintDlg(CWnd* parent = nullptr);
};

// A text file over 300000 bytes.
class CMMSMaxTextBox : public CHintBox {
 public:
  explicit CMMSMaxTextBox(CWnd* parent = nullptr);
};

// The message has reached its size limit: ChoseAgain after the first
// button (the same editor again), not after the second (the item out);
// both end the box with IDOK.
class CMMSMsgBox : public CHintBox {
 public:
  explicit CMMSMsgBox(CWnd* parent = nullptr);
  bool ChoseAgain() const { return m_again; }

 protected:
  void OnButton(int id) override;

 private:
  bool m_again = false;
};
