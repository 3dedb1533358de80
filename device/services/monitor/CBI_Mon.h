#pragma once
// WatchService: the device object's link monitor.
//
//   CBI_Mon_Base       watches the process's command channel
//   CBI_Mon_Diag_Base  also watches the diagnostic port's device node, which
//                      goes when the phone's USB cable is pulled
//
// Once opened, the monitor learns of a lost link in two ways, both at once
// from the transport: the phone's close notice or a link that broke, and a
// channel closed or replaced, after which CheckComm tells whether a link is
// left (a serial port's device node goes with its cable, and the link's
// reader sees the hang-up). Nothing wakes it otherwise. It then calls its
// two link-state callbacks with
// MEC_ME_STATE_DISCONNECTED: the caller's (the main program's) first, then
// the device layer's
// own, once per link. A close the device layer makes itself is marked first
// (SetIsNotifiedClose(true) or ClaimClose), so the monitor does not take it
// for a lost link; the device layer then tells the caller itself
// (ReportClosed).
//
// The monitor must be owned by a std::shared_ptr (the device object makes it
// so): its watches hold it only while they run, so it can go at any time.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "device/services/transport/PhoneTransport.h"
#include "device/types/MecTypes.h"

class CBI_Mon_Base : public std::enable_shared_from_this<CBI_Mon_Base> {
 public:
  CBI_Mon_Base();
  CBI_Mon_Base(const CBI_Mon_Base&) = delete;
  CBI_Mon_Base& operator=(const CBI_Mon_Base&) = delete;

  // ---- virtual operations, in slot order

  // True while the link is up: the process has a command channel.
  virtual bool CheckComm();

  // The device object deletes its monitor through this class.
  virtual ~CBI_Mon_Base();

  // Starts watching the link to the phone on `port` ("ADB" or a serial port)
  // and clears the notified-close flag. False for a null port, or a monitor
  // not owned by a std::shared_ptr (nothing is watched then).
  bool OpenDevMonitor(const char* port);
  // Stops watching. It does not wait: a report already running finishes.
  void CloseDevMonitor();

  bool GetIsNotifiedClose() const { return m_bNotifiedClose; }
  void SetIsNotifiedClose(bool notified) { m_bNotifiedClose = notified; }
  // Marks the close as the device layer's own, as SetIsNotifiedClose(true)
  // does; true when no lost link was reported before, so the caller has not
  // heard of the end of this link yet.
  bool ClaimClose() { return !m_bNotifiedClose.exchange(true); }
  // The device layer closed the link itself: only the caller's callback is
  // told (MEC_ME_STATE_DISCONNECTED), so the main program's window learns
  // that the link is
  // down; the device layer's own callback would close it a second time.
  void ReportClosed(_MEC_STATE_REASON reason);

  // The caller's link-state callback and the device layer's own; written by
  // the device object, read on the transport's and the monitor's threads.
  std::atomic<MEC_ME_STATE_CALLBACK> m_pfnMeStateChanged{nullptr};
  std::atomic<MEC_ME_STATE_CALLBACK> m_pfnBIMeStateChanged{nullptr};

 protected:
  // Reports the lost link to both callbacks, unless it was reported or the
  // close was the device layer's own.
  void ReportLinkLost(_MEC_STATE_REASON reason);
  // The port being watched.
  std::string Port() const;

 private:
  struct Watch;
  std::string m_port;
  mutable std::mutex m_watchLock;  // guards m_port and m_watch
  std::atomic<bool> m_bNotifiedClose{false};
  std::shared_ptr<Watch> m_watch;
};

class CBI_Mon_Diag_Base : public CBI_Mon_Base {
 public:
  CBI_Mon_Diag_Base();
  ~CBI_Mon_Diag_Base() override;

  // The channel, and for a serial port its device node.
  bool CheckComm() override;
};
