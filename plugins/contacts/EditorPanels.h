#pragma once
// The base of the contact editor's five field panels (PanelContainer.h
// stacks them).
#include <array>

#include "platform/window/mfc.h"
#include "plugins/contacts/EditorModel.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/SkinStatics.h"

class CUIPBMyNew;

// A field panel: a child dialog in one placeholder of the container, with
// its caption. Each panel reads the editor it belongs to: two editors open
// at once (a modal one and one for a call-log number) keep apart.
class CPbPanel : public CDialog, public CCommonManager {
 public:
  CPbPanel(UINT templateId, UINT resizedMessage);
  void SetEditor(CUIPBMyNew* editor) { m_pEditor = editor; }
  CUIPBMyNew* Editor() const { return m_pEditor; }
  // The panel's height: the bottom of its current rectangle.
  int CurrentHeight() const { return m_rcCurrent.bottom; }
  // Takes `height` as the panel's height and tells the container.
  void Resize(int height);
  // Empties the panel (panels without rows have nothing to clear).
  virtual void ClearRows() {}
  // The location-dependent reset; the editor calls it after each change of
  // location too.
  virtual void OnShowWindow(BOOL show, UINT status);

  CColorStatic m_caption;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override {}
  BOOL OnEraseBkgnd(CDC* dc);
  // Tells the container the panel's height changed.
  void TellContainer();
  // Asks the container to scroll `control` (a control of this panel) into
  // view.
  void ShowInContainer(CWnd* control);
  DECLARE_MESSAGE_MAP()

  CUIPBMyNew* m_pEditor = nullptr;
  UINT m_nResizedMessage;
  RECT m_rcCurrent{};
  RECT m_rcInitial{};
};
