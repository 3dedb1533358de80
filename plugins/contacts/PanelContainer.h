#pragma once
// The contact editor's panel container CUIPBallPanel. It stacks the five
// field panels (telephone numbers, e-mail, instant messaging, postal
// addresses, more information) one above the other in placeholder statics,
// restacks them when one changes its height, and scrolls them in units of
// 12 pixels with a scroll bar it draws at its right edge, whose range
// follows the stacked height: by its arrows, its page areas, its thumb
// dragged, and the wheel turned anywhere over the panels.
#include <array>

#include "plugins/contacts/EditorPanels.h"
#include "plugins/contacts/FieldPanels.h"
#include "plugins/contacts/PhonePanel.h"

class CUIPBallPanel : public CDialog, public CCommonManager {
 public:
  explicit CUIPBallPanel(CWnd* parent = nullptr);
  // Registers the templates of the container and its panels.
  static void RegisterTemplates();

  CPbPanel& Panel(int k) { return *m_panels[k]; }
  // Resets the scroll position (the content is not scrolled back).
  void OnShowWindow(BOOL show, UINT status);
  int ScrollPosition() const { return m_nScrollPos; }
  // The scroll bar's range: 0 to this.
  int ScrollLast() const { return m_nScrollLast; }
  // A placeholder's rectangle in the container's client area.
  RECT PlaceOf(int k);

  CUIPBChildPhonePanel m_phone;
  CUIPBChildEmailPanel m_email;
  CUIPBChildIMPanel m_im;
  CUIPBChildPostaddrPanel m_address;
  CUIPBChildMoreinfoPanel m_moreInfo;
  CStatic m_places[contacts::editor::kPanelCount];

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override {}
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  LRESULT OnCaptureChanged(WPARAM, LPARAM);
  LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
  LRESULT OnShowControl(WPARAM wParam, LPARAM lParam);
  LRESULT OnPhoneResized(WPARAM, LPARAM) { return Restack(0), 0; }
  LRESULT OnEmailResized(WPARAM, LPARAM) { return Restack(1), 0; }
  LRESULT OnImResized(WPARAM, LPARAM) { return Restack(2), 0; }
  LRESULT OnAddressResized(WPARAM, LPARAM) { return Restack(3), 0; }
  LRESULT OnMoreInfoResized(WPARAM, LPARAM) { return Restack(4), 0; }
  LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
  void Restack(int k);
  void UpdateScrollRange();
  RECT ScrollBarRect();
  contacts::editor::Thumb ThumbNow();
  RECT ThumbRect();
  // The thumb dragged to `y` (the pointer, in client pixels).
  void DragThumbTo(int y, int code);
  DECLARE_MESSAGE_MAP()

  std::array<CPbPanel*, contacts::editor::kPanelCount> m_panels;
  RECT m_rcContainer{};
  int m_nScrollPos = 0;
  int m_nScrollLast = 0;
  // While the thumb is dragged: how far below its top it was taken.
  bool m_bThumbDrag = false;
  int m_nThumbGrab = 0;
};
