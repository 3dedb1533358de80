// The smallest plug-in: one skinned window behind the PluginModule
// interface. docs/ADDING.md builds a plug-in along this file; the plug-in
// hosts' tests load it.
#include <new>

#include "platform/core/module.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PluginModule.h"

namespace {

// Dialog template numbers are process-wide (every plug-in of a host shares
// one table), so each module keeps to a range of its own.
constexpr UINT IDD_SAMPLE_PANEL = 39000;

// A skinned window: its framework class first, CCommonManager second. The
// host window handed to Create is CCommonManager's host window, which its
// title-bar commands go to.
class CSamplePanelDlg : public CDialog, public CCommonManager {
 public:
  UINT m_uRequestMessage = 0;  // by which the panel may notify the host

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    LoadDialogImage(this, u"UI_SAMPLE_SECTION", u"UI_SAMPLE_BG");
    return TRUE;
  }
  BOOL OnEraseBkgnd(CDC* dc) {
    if (BOOL drawn = DrawBackground(this, dc)) return drawn;
    return CDialog::OnEraseBkgnd(dc);
  }
  void OnSysCommand(UINT command, LPARAM lParam) { ForwardSysCommand(this, command, 0); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSamplePanelDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

class CSamplePlugIn : public PluginModule {
 public:
  CSamplePlugIn() {
    m_pszVersion = "0.0.0.1";
    m_pszName = "SamplePane Plugin";
  }
  ~CSamplePlugIn() override {
    if (!m_pMainDlg) return;
    m_pMainDlg->DestroyWindow();
    delete m_pMainDlg;
  }

  void Refresh() override {}
  void Close() override {}
  void Show() override {
    if (!m_pMainDlg) return;
    m_pMainDlg->ShowWindow(SW_SHOWNORMAL);
    ::SetWindowPos(m_pMainDlg->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  void Hide() override {
    if (m_pMainDlg) m_pMainDlg->ShowWindow(SW_HIDE);
  }
  void Create(HWND host, UINT requestMessage) override {
    if (m_pMainDlg) return;
    velmar::DialogTemplate t;
    t.id = IDD_SAMPLE_PANEL;
    t.title = u"Sample";
    t.rect = {0, 0, 640, 480};
    t.style = WS_POPUP | WS_CAPTION;
    t.items = {{u"Static", u"A sample plug-in", IDC_STATIC, {16, 16, 320, 40}}};
    velmar::RegisterDialogTemplate(t);
    auto* dlg = new (std::nothrow) CSamplePanelDlg;
    if (!dlg) return;
    if (!dlg->Create(IDD_SAMPLE_PANEL, nullptr)) {
      delete dlg;
      return;
    }
    dlg->m_hHostWnd = host;
    dlg->m_uRequestMessage = requestMessage;
    m_pMainDlg = dlg;
  }
  void GetWindowHandle(HWND* window, void*) override {
    if (m_pMainDlg && window) *window = m_pMainDlg->m_hWnd;
  }
  void Reserved(void*) override {}
  int GetLoadState() override { return 0; }

 private:
  CSamplePanelDlg* m_pMainDlg = nullptr;
};

}  // namespace

VELMAR_EXPORT PluginModule* PluginGetModule() { return new (std::nothrow) CSamplePlugIn; }
