/*
 * Builds two small dialogs from templates made in code: a notice that the message store is full,
 * and a choice between two SIMs. Each constructor registers the templates, and once the window
 * exists OnInitDialog attaches the controls, then applies their skin settings and texts. The SIM
 * dialog also reads two status values from an ini file to decide which radio button is checked and
 * which can be changed. Its answer is left in m_bConfirmed and m_nSim, which the caller reads
 * after the dialog has closed.
 */
#include "plugins/messages/MessagesDialogs.h"

#include <mutex>

#include "platform/window/dialog_template.h"
#include "plugins/messages/MessagesIds.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;

namespace {

// Dialog units to pixels (6 x 13 pixels per 4 x 8 units).
RECT Px(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }

// Control ids need to be unique only within one dialog: the contact picker uses 9100 for a button
// of its own.
constexpr int kIdFullIcon = 9095;
constexpr int kIdFullText = 9093;
constexpr int kIdSimOk = 9097;
constexpr int kIdSim1 = 9100;
constexpr int kIdSim2 = 9101;
constexpr int kIdSimTitle = 9102;
constexpr int kIdSimCancel = 9070;

// Both constructors call this; the first call registers both templates and later ones do nothing.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    velmar::DialogTemplate full;
    full.id = kTemplateCapacityFull;
    full.rect = Px(0, 0, 157, 58);
    full.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME;
    // Px scales the edges, not the sizes, and drops fractions: Px(51, 37, 50, 14) gives left 76,
    // top 60, right 151, bottom 82.
    full.items = {
        {u"Button", u"", IDOK, Px(51, 37, 50, 14), child | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {u"Button", u"", kIdFullIcon, Px(7, 7, 24, 14), child},
        {u"Static", u"", kIdFullText, Px(51, 20, 63, 8), child},
    };
    velmar::RegisterDialogTemplate(full);

    velmar::DialogTemplate sim;
    sim.id = kTemplateSelectSim;
    sim.title = u"SIM";
    sim.rect = Px(0, 0, 266, 104);
    sim.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
    // WS_GROUP on SIM1 and next on the OK button encloses the two radio buttons in one group, so
    // checking one clears the other. Keep SIM2 directly after SIM1 and without WS_GROUP.
    sim.items = {
        {u"Static", u"", kIdSimTitle, Px(10, 24, 246, 12), child},
        {u"Button", u"SIM1", kIdSim1, Px(40, 44, 80, 12), child | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
        {u"Button", u"SIM2", kIdSim2, Px(140, 44, 80, 12), child | BS_AUTORADIOBUTTON},
        {u"Button", u"", kIdSimOk, Px(70, 74, 54, 16), child | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON},
        {u"Button", u"", kIdSimCancel, Px(142, 74, 54, 16), child | WS_TABSTOP | BS_PUSHBUTTON},
    };
    velmar::RegisterDialogTemplate(sim);
  });
}

}  // namespace

// ------------------------------------------------------ the store is full

BEGIN_MESSAGE_MAP(CMessagesPaneCapacityFullDlg, CDialog)
END_MESSAGE_MAP()

CMessagesPaneCapacityFullDlg::CMessagesPaneCapacityFullDlg(CWnd* parent) : CDialog(kTemplateCapacityFull, parent) {
  // The base class has been given only the template's id so far; the template itself must be
  // registered before the window is created.
  RegisterTemplates();
}

void CMessagesPaneCapacityFullDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdFullIcon, m_btIcon);
  DDX_Control(pDX, kIdFullText, m_text);
  DDX_Control(pDX, IDOK, m_btOk);
}

BOOL CMessagesPaneCapacityFullDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the members to their controls, so it has to
  // precede every use of them below.
  CDialog::OnInitDialog();
  SetWindowText(u"SMS Capacity");
  LoadCtrlProperty(&m_btIcon, u"CButtonST", u"UI_SMS_SECTION", u"UI_SMS_NUM_FULL_ICON_BTN");
  LoadCtrlProperty(&m_text, u"CColorStatic", u"UI_SMS_SECTION", u"UI_SMS_NUM_FULL_STATIC");
  LoadCtrlProperty(&m_btOk, u"CButtonST", u"UI_SMS_SECTION", u"UI_SMS_NUM_FULL_BTN_OK");
  m_text.SetText(GetString(u"SMS_LAB_CAPACITY_FULL_CONFIRM_STR"));
  m_btOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  return TRUE;
}

// ------------------------------------------------------------ which SIM

BEGIN_MESSAGE_MAP(CMessagesPaneSelSimDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(kIdSimOk, &CMessagesPaneSelSimDlg::OnConfirm)
ON_BN_CLICKED(kIdSimCancel, &CMessagesPaneSelSimDlg::OnCancelButton)
END_MESSAGE_MAP()

CMessagesPaneSelSimDlg::CMessagesPaneSelSimDlg(CWnd* parent) : CDialog(kTemplateSelectSim, parent) { RegisterTemplates(); }

void CMessagesPaneSelSimDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdSimTitle, m_title);
  DDX_Control(pDX, kIdSimOk, m_btOk);
  DDX_Control(pDX, kIdSim1, m_sim1);
  DDX_Control(pDX, kIdSim2, m_sim2);
  DDX_Control(pDX, kIdSimCancel, m_btCancel);
}

BOOL CMessagesPaneSelSimDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadDialogImage(this, u"UI_QUIT_HINT_SECTION", u"UI_QUIT_HINT_IMAGE");
  LoadCtrlProperty(&m_sim1, u"CTransparentBT", u"UI_SMS_SECTION", u"UI_SMS_SIM_SEL_SIM1");
  LoadCtrlProperty(&m_sim2, u"CTransparentBT", u"UI_SMS_SECTION", u"UI_SMS_SIM_SEL_SIM2");
  LoadCtrlProperty(&m_btOk, u"CButtonST", u"UI_SMS_SECTION", u"UI_SMS_SIM_SEL_OK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", u"UI_SMS_SECTION", u"UI_SMS_SIM_SEL_CANCEL");
  LoadCtrlProperty(&m_title, u"CColorStatic", u"UI_SMS_SECTION", u"UI_SMS_SEL_SIM_TITLE");
  m_btOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  m_sim1.SetWindowText(u"SIM1");
  m_sim2.SetWindowText(u"SIM2");
  m_title.SetText(GetString(u"SMS_TITLE_SEL_SIM_TITLE"));

  // The file has to be chosen before the two reads; a status that is absent counts as 0.
  SetIniFileName(u"\\App.Config.ini");
  const int sim1 = GetIniInt(u"USIM_SECTION", u"USIM1_STATUS", 0);
  const int sim2 = GetIniInt(u"USIM_SECTION", u"USIM2_STATUS", 0);
  auto set = [](CTransparentBT& radio, bool checked, bool enabled) {
    radio.SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
    radio.EnableButton(enabled);
  };
  // With both at 1 the user chooses freely, starting from SIM1. With a single SIM at 1, that one
  // is checked and the other disabled: 0 and 1 give SIM2, so OK yields m_nSim 2.
  if (sim1 == 0 && sim2 == 0) {
    set(m_sim1, true, false);
    set(m_sim2, false, false);
    // With no SIM present both radio buttons are disabled too, which leaves cancelling.
    m_btOk.EnableWindow(FALSE);
  } else if (sim1 == 1 && sim2 == 1) {
    set(m_sim1, true, true);
    set(m_sim2, false, true);
  } else if (sim1 == 0 && sim2 == 1) {
    set(m_sim1, false, false);
    set(m_sim2, true, true);
  } else if (sim1 == 1 && sim2 == 0) {
    set(m_sim1, true, false);
    set(m_sim2, false, false);
  }
  return TRUE;
}

// If neither button is checked, m_nSim keeps its earlier value.
void CMessagesPaneSelSimDlg::OnConfirm() {
  m_bConfirmed = 1;
  if (m_sim1.GetCheck() == BST_CHECKED) {
    m_nSim = 1;
  } else if (m_sim2.GetCheck() == BST_CHECKED) {
    m_nSim = 2;
  }
  // The same code as for cancelling, so the result of DoModal can't tell the two apart;
  // m_bConfirmed does.
  EndDialog(IDCANCEL);
}

void CMessagesPaneSelSimDlg::OnCancelButton() {
  m_bConfirmed = 0;
  EndDialog(IDCANCEL);
}

// Escape and the system menu's close command arrive here rather than at the Cancel button's id,
// and must clear m_bConfirmed as well.
void CMessagesPaneSelSimDlg::OnCancel() { OnCancelButton(); }

// A nonzero result means the background image was drawn; otherwise the default erase fills the
// window.
BOOL CMessagesPaneSelSimDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

// The template has no WS_CAPTION and so no system title bar; the default answer is worked out
// first and passed to the toolkit, which gives the final one.
LRESULT CMessagesPaneSelSimDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}
