#pragma once
// UIRelate: the logged-in user relates a phone to himself or lets one go.
// The box lists the connected phones no user holds and the phones the user
// already holds; the connected phone's entry is marked. Before showing, the
// caller sets m_strDeviceName (the connected phone's device name),
// m_DeviceList (its detected phones, when it has any) and the logged-in
// user with SetUserName; afterwards it reads m_Result (zeroed unless a
// relation changed; its user name is the new holder, empty after letting
// go) and matches it to its phones by the device name.
#include <vector>

#include "device/types/DeviceInfo.h"
#include "device/types/MecRecords.h"
#include "shell/users/UserDialog.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"

class UIRelate : public CUserDialog {
 public:
  static constexpr UINT IDD = 142;

  explicit UIRelate(CWnd* parent = nullptr);

  void SetUserName(const char* name);

  CString m_strDeviceName;
  std::vector<_MEC_DEVICE_INFO> m_DeviceList;
  _MEC_IMEI_INFO m_Result{};
  int m_nSelected = -1;
  BOOL m_bRelateChosen = FALSE;
  BOOL m_bUnrelateChosen = FALSE;

  // The local user a detected phone is related to: 8-bit text at byte 200
  // of its record (after the device id's 40 bytes), empty when none.
  static std::string RelatedUserOf(const _MEC_DEVICE_INFO& device);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnEntryChosen();
  void OnRelateClicked();
  void OnUnrelateClicked();
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  // Appends an entry; the connected phone's is marked, becomes the box text
  // and the default record, and enables the radio button that fits it.
  void AddEntry(const _MEC_IMEI_INFO& record);
  void Leave(int code);

  char m_szUserName[sizeof(_MEC_USER_INFO::userName)] = {};
  std::vector<_MEC_IMEI_INFO> m_Entries;
  _MEC_IMEI_INFO m_Default{};
  CColorStatic m_stTitle, m_stDevice;
  CComboBox m_cbDevice;
  CTransparentBT m_btRelate, m_btUnrelate;
  CButtonST m_btOK, m_btCancel, m_btClose;
};
