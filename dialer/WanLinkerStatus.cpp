// The main window's status line, hint and statistics: the bare labels while
// no connection runs, the amounts, rates and time while one does, in the
// language that "App.Config.ini" names now.
#include "dialer/DialStates.h"
#include "dialer/DialerIds.h"
#include "dialer/TrafficFormat.h"
#include "dialer/WanLinkerDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace dialer;

// The setting is read from the file at each call, so a changed value counts from the next refresh.
// Exactly 1 turns it on: a missing entry reads as 0 and, like a 2, leaves it off.
bool CWanLinkerDlg::NeverKb() const {
  return CCommonConfig(u"App.Config.ini").ReadInteger(kNetsetSection, u"FEATURE_SPEED_UINT_NOKB", 0) == 1;
}

// Overwrites the last call's figures with bare captions. The hint is left alone, so the caller
// sets it.
void CWanLinkerDlg::ShowLabels() {
  SetLabel(m_stSent, GetString(u"DATA_STR_DATATRANSPORT"));
  SetLabel(m_stReceived, GetString(u"DATA_STR_DATARECRIVED"));
  SetLabel(m_stTxRate, GetString(u"DATA_STR_DATATXRATE"));
  SetLabel(m_stRxRate, GetString(u"DATA_STR_DATARXRATE"));
  SetLabel(m_stConnTime, GetString(u"DATA_STR_CONNTIME"));
  SetLabel(m_stStatus, GetString(u"DATA_STR_DISCONNECTSTA"));
}

void CWanLinkerDlg::ShowStatistics() {
  const bool neverKb = NeverKb();
  // Amounts are in units of 1024 bytes, so 1536 bytes arrive as 1.5. The flag is read once above,
  // which keeps totals and rates under one unit rule.
  auto amount = [&](float kb) { return CString(FormatTraffic(kb, neverKb).c_str()); };
  SetLabel(m_stSent, GetString(u"DATAREC_SET_Transport_STR") + amount(Sample().kbSent));
  SetLabel(m_stReceived, GetString(u"DATAREC_SET_RECEIVED_STR") + amount(Sample().kbReceived));
  SetLabel(m_stConnTime, GetString(u"DATAREC_LAB_STR_CURRENTTIME") + CString(FormatDuration(Sample().seconds).c_str()));
  SetLabel(m_stTxRate, GetString(u"DATAREC_LAB_STR_TRANSPORTRATE") + amount(Sample().sendRate) + u"/S");
  SetLabel(m_stRxRate, GetString(u"DATAREC_LAB_STR_RECEIVERATE") + amount(Sample().receiveRate) + u"/S");
  SetLabel(m_stHint, GetString(u"DATA_STR_DISCONNECT"));
}

// Fetches each text anew, so ApplyLanguage can pass the unchanged state just to redraw it in the
// new language.
void CWanLinkerDlg::RefreshStatus(long state) {
  switch (static_cast<dialer::DataState>(state)) {
    case dialer::DataState::Connecting:
      SetLabel(m_stHint, GetString(u"DATA_STR_CONNECTING"));
      ShowLabels();
      break;
    case dialer::DataState::Connected:
      // ShowStatistics sets the hint but not the status line, hence this line.
      SetLabel(m_stStatus, GetString(u"DATA_STR_CONNECTTEDSTA"));
      ShowStatistics();
      break;
    case dialer::DataState::Disconnecting:
      SetLabel(m_stHint, GetString(u"DATA_STR_DISCONNECTING"));
      ShowLabels();
      break;
    // Any other value, including one outside the enumeration, is shown as disconnected.
    default:
      SetLabel(m_stHint, GetString(u"DATA_STR_CONNNET"));
      ShowLabels();
  }
}
