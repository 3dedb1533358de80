#include "dialer/DialModel.h"

#include <cstdlib>
#include <set>

#include "device/services/dialup/CBIRas.h"
#include "device/services/dialup/DialLog.h"
#include "dialer/ConnectionRecord.h"
#include "dialer/DialerIds.h"
#include "platform/core/sync.h"
#include "platform/ras/ras.h"

namespace dialer {

namespace {

// The models whose connection is recorded at a quick exit (one per window).
std::mutex& QuickExitLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::set<DialModel*>& RecordedAtQuickExit() {
  static auto* models = new std::set<DialModel*>;
  return *models;
}

}  // namespace

DialModel::~DialModel() {
  std::lock_guard<std::mutex> g(QuickExitLock());
  RecordedAtQuickExit().erase(this);
}

void DialModel::RecordAtQuickExit(std::function<std::u16string()> userName) {
  static const bool watched = std::at_quick_exit(&DialModel::RecordEveryConnectionAtQuickExit) == 0;
  (void)watched;
  std::lock_guard<std::mutex> g(QuickExitLock());
  m_quickExitUserName = std::move(userName);
  RecordedAtQuickExit().insert(this);
}

// The dial itself is ended by the dial-up backend's own handler; the
// record is written as the disconnected state writes it (once: a state the
// window takes meanwhile finds the phase 0).
void DialModel::RecordEveryConnectionAtQuickExit() {
  std::lock_guard<std::mutex> g(QuickExitLock());
  for (DialModel* model : RecordedAtQuickExit()) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::u16string userName = model->m_quickExitUserName ? model->m_quickExitUserName() : std::u16string();
    std::lock_guard<std::mutex> hold(model->m_lock);
    model->FinishConnection(userName, now);
  }
}

bool DialModel::MayQuit() const { return State() == DATA_DISCONNECTED; }

DialModel::Press DialModel::PressConnect() {
  m_connectPressed = true;
  // A click while a stage runs is the Cancel the window shows: it never
  // starts a dial, now or once the stage is over.
  if (m_stage != Stage::None) {
    if (m_stageStopped) return Press::Nothing;  // the stop is under way
    m_stageStopped = true;
    return Press::StopStage;
  }
  switch (State()) {
    case DATA_DISCONNECTED:
      return Press::Connect;
    case DATA_CONNECTTING:
      m_link.Cancel();
      return Press::Nothing;
    case DATA_CONNECTED:
      m_link.Disconnect();
      return Press::Nothing;
    default:  // a hang-up is under way
      return Press::Nothing;
  }
}

void DialModel::StageStarted(Stage stage, unsigned lookup) {
  m_stage = stage;
  m_lookup = stage == Stage::Lookup ? lookup : 0;
  m_noServiceInStage = false;
}

DialModel::StageEnd DialModel::StageEnded(bool succeeded, bool phoneLinkEnded) {
  const bool stopped = m_stageStopped, noService = m_noServiceInStage;
  m_stage = Stage::None;
  m_lookup = 0;
  m_stageStopped = m_noServiceInStage = false;
  if (stopped) return StageEnd::Stopped;
  if (succeeded) return StageEnd::Next;
  // The phone gone is why the modem did not answer, whatever else was said.
  if (phoneLinkEnded) return StageEnd::PhoneGone;
  return noService ? StageEnd::NoService : StageEnd::Failed;
}

bool DialModel::TellNoService() {
  if (!m_connectPressed) return false;
  if (m_stage == Stage::None) return true;
  m_noServiceInStage = true;
  return false;
}

long DialModel::ShownState() const { return m_stage != Stage::None ? DATA_CONNECTTING : State(); }

void DialModel::Dial() {
  m_cleanupTries = 0;
  m_hangingUp = false;
  m_link.Connect();
}

DialModel::Entered DialModel::Enter(long state, const std::u16string& userName, const SYSTEMTIME& now) {
  Entered entered;
  entered.entry = FindStateEntry(state);
  if (!entered.entry) return entered;
  std::lock_guard<std::mutex> g(m_lock);
  if (state == DATA_DISCONNECTED) entered.recordRefused = FinishConnection(userName, now);
  if (entered.entry->firstSample) {
    m_link.StartStatistics();
    entered.sampled = m_link.Sample(m_sample);
  }
  m_phase = entered.entry->phase;
  return entered;
}

// A repeated disconnected state (the hang-up result and the monitor's report
// of one connection) or the start finds phase 0: nothing to write.
bool DialModel::FinishConnection(const std::u16string& userName, const SYSTEMTIME& now) {
  if (m_phase == PHASE_NONE) return false;
  m_phase = PHASE_NONE;
  // A dial cancelled or failed before the connected state.
  if (m_link.ConnectedMilliseconds() == 0) return false;
  // After the hang-up this usually finds nothing: the last tick's sample stays.
  m_link.Sample(m_sample);
  DataLogRecord record = MakeConnectionRecord(m_sample, userName, now);
  // A connection shorter than a second is not stored, by rule; any other
  // refusal loses the record, and the user hears of it.
  if (record.seconds == 0 || m_link.SaveRecord(record)) return false;
  DIAL_LOG(DIAL_LOG_ERROR, "the connection's record was not stored (%u s)", static_cast<unsigned>(record.seconds));
  return true;
}

bool DialModel::Tick() {
  const long state = State();
  if (state != DATA_CONNECTED && state != DATA_DISCONNECTTING) return false;
  std::lock_guard<std::mutex> g(m_lock);
  return m_link.Sample(m_sample);
}

void DialModel::DialEvent(WPARAM connectionState, LPARAM error) {
  if (error != 0) {
    const bool hasLine = m_link.Connection() != nullptr;
    m_link.SetState(m_link.ConnectionUp() ? DATA_CONNECTED : DATA_DISCONNECTED);
    if (hasLine) {
      // The error has been told: the end this hang-up makes is no news.
      m_hangingUp = true;
      m_link.HangUp();
    }
    return;
  }
  if (connectionState == RASCS_Connected) {
    // A dial the user cancelled as it got up still says so, after the
    // click: its hang-up runs, and the end it makes is the user's, never a
    // connection that ended by itself.
    if (State() != DATA_CONNECTTING) return;
    m_link.SetState(DATA_CONNECTED);
    if (m_link.Connection() && m_link.DisconnectEvent()) m_link.MonitorDisconnection();
  } else if (connectionState == RASCS_Disconnected) {
    m_link.SetState(DATA_DISCONNECTED);
  }
}

void DialModel::HangUpDone() { m_link.SetState(m_link.ConnectionUp() ? DATA_CONNECTED : DATA_DISCONNECTED); }

bool DialModel::Disconnected() {
  const bool byItself = m_link.State() == DATA_CONNECTED && !m_hangingUp;
  m_link.SetState(DATA_DISCONNECTED);
  return byItself;
}

bool DialModel::CleanUpEntry() {
  if (m_cleanupTries >= kEntryCleanupTries) {
    m_cleanupTries = 0;
    return true;
  }
  ++m_cleanupTries;
  if (!m_link.RemoveUnusedEntry()) return false;
  m_cleanupTries = 0;
  return true;
}

}  // namespace dialer
