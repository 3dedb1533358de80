#pragma once
// The dial-up program's state and rules without a window: the connection
// phase that decides the one record per connection, the last statistics
// sample, the connect button by the data state, the answers to the
// service's notices and dial events, the phone-book entry's clean-up tries
// and the quit rule. It drives the dial-up services through DialLink; the
// main window (WanLinkerDlg.h) shows what it keeps and asks it what to do.
#include <functional>
#include <mutex>
#include <string>

#include "dialer/DialLink.h"
#include "dialer/DialStates.h"
#include "platform/core/types.h"

namespace dialer {

class DialModel {
 public:
  explicit DialModel(DialLink& link) : m_link(link) {}
  ~DialModel();
  DialModel(const DialModel&) = delete;
  DialModel& operator=(const DialModel&) = delete;

  long State() const { return m_link.State(); }
  int Phase() const { return m_phase; }
  const LinkSample& Sample() const { return m_sample; }
  bool ConnectPressed() const { return m_connectPressed; }
  // The quit rules: the program ends only while no connection exists or
  // changes.
  bool MayQuit() const;

  // What a click of the connect button asks of the window.
  enum class Press { Nothing, Connect, StopStage };
  // The connect button: cancels a dial or ends a connection itself; asks
  // for a connection to be started (the window checks the profile and sets
  // the modem up first), or for the stage under way before the dial to be
  // stopped (no dial follows it). A click during a hang-up, or while a
  // stopped stage lets the modem go, changes nothing.
  Press PressConnect();
  // Starts the connection (the entry clean-up counts anew).
  void Dial();

  // The stages before a dial, each talking to the phone's modem for
  // seconds: the profile plug-in's APN lookup (its match `lookup`), then
  // the modem's set-up. While one runs the window shows the dial as under
  // way, and a click of the connect button stops it.
  enum class Stage { None, Lookup, SetUp };
  void StageStarted(Stage stage, unsigned lookup = 0);
  Stage RunningStage() const { return m_stage; }
  // Whether the dial waits for the plug-in's match `lookup` (another match
  // of the plug-in is none of its business).
  bool WaitsForLookup(unsigned lookup) const { return m_stage == Stage::Lookup && lookup != 0 && lookup == m_lookup; }
  // How a stage ended, and what follows.
  enum class StageEnd {
    Next,        // it succeeded: the next stage or the dial follows
    Stopped,     // the user stopped it: nothing follows, nothing is told
    Failed,      // the user is to hear that it failed
    NoService,   // ... that the modem or the network service is missing
    PhoneGone,   // ... that the phone's link ended under it
  };
  StageEnd StageEnded(bool succeeded, bool phoneLinkEnded);
  // The service's no-service notice: whether the window tells it now. Not
  // before the first click; during a stage it is the stage's failure, told
  // once the stage has ended.
  bool TellNoService();
  // The data state the window shows: connecting while a stage runs.
  long ShownState() const;

  // What entering `state` did beside the window's texts.
  struct Entered {
    const StateEntry* entry = nullptr;  // null: no data state, nothing done
    bool sampled = false;               // connected: the first sample taken
    bool recordRefused = false;         // the store refused the record
  };
  // Enters `state`: the end of a connection leaves its record (`userName`
  // from the profile, ended `now`) once; the connected state sets the
  // statistics base and takes the first sample.
  Entered Enter(long state, const std::u16string& userName, const SYSTEMTIME& now);
  // A statistics tick: true when a new sample was taken (connected or
  // disconnecting).
  bool Tick();
  // From now on a process that ends at once (quick_exit: its display lost)
  // still leaves the record of the connection under way, as a Disconnect
  // does, with the user name `userName` gives: such an end handles no more
  // messages and runs no destructor. It is written on the thread that ends
  // the process.
  void RecordAtQuickExit(std::function<std::u16string()> userName);

  // A dial event of the service (`error` 0: none): the state follows the
  // connection; with an error the line is hung up. The connected event of a
  // dial the user has cancelled meanwhile changes nothing.
  void DialEvent(WPARAM connectionState, LPARAM error);
  // The hang-up's result: the state follows the connection.
  void HangUpDone();
  // The service saw the connection end. True when it ended by itself (it
  // was connected, and neither the user nor a dial error told already had
  // it hung up): the user is to hear of it.
  bool Disconnected();

  // One tick of the phone-book entry's clean-up: true when its timer is to
  // stop (the entry removed, or the tries used up).
  bool CleanUpEntry();
  void ResetCleanUp() { m_cleanupTries = 0; }

 private:
  bool FinishConnection(const std::u16string& userName, const SYSTEMTIME& now);
  static void RecordEveryConnectionAtQuickExit();

  DialLink& m_link;
  // The phase and the sample: the window's thread changes them, and the
  // thread that ends the process at once reads them.
  std::mutex m_lock;
  std::function<std::u16string()> m_quickExitUserName;
  int m_phase = PHASE_NONE;
  LinkSample m_sample;
  unsigned m_cleanupTries = 0;
  bool m_connectPressed = false;
  // The model hung the line up itself (after a dial error it told).
  bool m_hangingUp = false;
  Stage m_stage = Stage::None;
  unsigned m_lookup = 0;
  bool m_stageStopped = false;
  bool m_noServiceInStage = false;
};

}  // namespace dialer
