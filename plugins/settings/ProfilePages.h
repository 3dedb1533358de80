#pragma once
// The five pages of the dial-up profile window: form views that the window
// makes from their run-time classes as its children, in the place of its
// placeholder. Each page applies its skin and its texts; what they show of
// the profile the window puts into their controls and takes out again
// (ProfileTransfer.cpp). The page objects go with their windows.
#include <span>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"
#include "ui/toolkit/SkinnedControls.h"

class CProfilePage : public CFormView, public CCommonManager {
  DECLARE_DYNAMIC(CProfilePage)
 public:
  CProfilePage(UINT templateId, std::span<const toolkit::SkinnedControl> controls);

  // The base's initial update, then the skin and the texts.
  void OnInitialUpdate() override;
  void ApplySkin();
  void ApplyTexts();

 protected:
  // Nothing of the page's own is erased: the window's picture shows through
  // (what the window paints under the page).
  BOOL OnEraseBkgnd(CDC* dc);
  // A radio of an exclusive pair: it checked, its partner not.
  void CheckPair(CButton& on, CButton& off);
  DECLARE_MESSAGE_MAP()

 private:
  std::span<const toolkit::SkinnedControl> m_controls;
};

// The connection page: APN, user name, password and number, each at most
// 64 characters; the password is masked.
class CUISetConnView : public CProfilePage {
  DECLARE_DYNCREATE(CUISetConnView)
 public:
  CUISetConnView();

  CColorStatic m_lbApn, m_lbUser, m_lbPassword, m_lbNumber;
  CEdit m_edApn, m_edUser, m_edPassword, m_edNumber;
  // The edits' texts as the page took them last.
  CString m_strApn, m_strUser, m_strPassword, m_strNumber;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnEditChange(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  bool m_bLimiting = false;
};

// The modem page: the profile names and APNs the APN match found, and the
// authentication list; none of it is loaded or stored.
class CUISetModemView : public CProfilePage {
  DECLARE_DYNCREATE(CUISetModemView)
 public:
  CUISetModemView();

  CColorStatic m_lbProfile, m_lbAuth, m_lbApn;
  CComboBox m_cbProfile, m_cbAuth, m_cbApn;
  CEdit m_edProfile, m_edApn;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnProfileChosen();
  void OnApnChosen();
  DECLARE_MESSAGE_MAP()
};

// The rate page: uplink and downlink radios, shown only.
class CUISetRateView : public CProfilePage {
  DECLARE_DYNCREATE(CUISetRateView)
 public:
  CUISetRateView();

  CColorStatic m_lbUplink, m_lbDownlink;
  CTransparentBT m_rbUplink[4], m_rbDownlink[5];

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

// The TCP/IP page: the PDP address and the DNS servers, each from the
// network or fixed.
class CUISetTCPIPView : public CProfilePage {
  DECLARE_DYNCREATE(CUISetTCPIPView)
 public:
  CUISetTCPIPView();

  CTransparentBT m_rbNetworkAddress, m_rbFixedAddress, m_rbNetworkDns, m_rbFixedDns;
  CIPAddressCtrl m_ipAddress, m_ipMainDns, m_ipStandbyDns;
  CColorStatic m_lbMainDns, m_lbStandbyDns;

  // The radios' effects: the controls they switch.
  void SetNetworkAddress(bool network);
  void SetNetworkDns(bool network);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnNetworkAddress() { SetNetworkAddress(true); }
  void OnFixedAddress() { SetNetworkAddress(false); }
  void OnNetworkDns() { SetNetworkDns(true); }
  void OnFixedDns() { SetNetworkDns(false); }
  DECLARE_MESSAGE_MAP()
};

// The protocol page: the quality of service (the network's or a pair of
// rates), the packet protocol and the authentication protocol.
class CUISetProtacalView : public CProfilePage {
  DECLARE_DYNCREATE(CUISetProtacalView)
 public:
  CUISetProtacalView();
  // The rate lists are filled when the page is made: uplink 128 and
  // downlink 384 chosen.
  void OnInitialUpdate() override;

  CColorStatic m_lbQos, m_lbUplink, m_lbDownlink, m_lbPacket, m_lbAuth;
  CTransparentBT m_rbNetworkQos, m_rbCustomQos, m_rbIp, m_rbPpp, m_rbPap, m_rbChap;
  CComboBox m_cbUplink, m_cbDownlink;

  // The quality-of-service radios' effect; the custom one also puts the
  // focus on the uplink list when asked.
  void SetNetworkQos(bool network, bool focus = false);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnNetworkQos() { SetNetworkQos(true); }
  void OnCustomQos() { SetNetworkQos(false, true); }
  void OnIp() { CheckPair(m_rbIp, m_rbPpp); }
  void OnPpp() { CheckPair(m_rbPpp, m_rbIp); }
  void OnPap() { CheckPair(m_rbPap, m_rbChap); }
  void OnChap() { CheckPair(m_rbChap, m_rbPap); }
  DECLARE_MESSAGE_MAP()
};
