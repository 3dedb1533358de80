#pragma once
// CConnectModeSet: asks whether the phone is reached over USB or Bluetooth.
// The main window keeps one and runs it again for every connection attempt;
// it reads the mode whatever the dialog ended with, so closing it with
// Escape keeps the choice made so far (USB unless Bluetooth was chosen).
// Its Cancel button gives up the connection attempt.
#include "device/types/MecTypes.h"
#include "platform/controls/afxctl.h"
#include "shell/users/ShellDialog.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/TransparentButtons.h"

class CConnectModeSet : public CShellDialog {
 public:
  explicit CConnectModeSet(CWnd* parent = nullptr);

  // 1 (USB) or 3 (Bluetooth) once the dialog has opened; 0 before.
  int GetConnectMode() const { return m_nConnectMode; }
  // True when the last run ended with the Cancel button.
  bool Cancelled() const { return m_bCancelled; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnUsbChosen();
  void OnBluetoothChosen();
  void OnCancelButton();
  DECLARE_MESSAGE_MAP()

 private:
  int m_nConnectMode = 0;
  bool m_bCancelled = false;
  CButtonST m_btOK, m_btCancel;
  CTransparentBT m_btUsb, m_btBluetooth;
  CColorStatic m_stPrompt, m_stTitle, m_stHint;
};
