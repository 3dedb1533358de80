// The dial-up program's model without a window: the connect button by the
// data state, one record per connection (none for a dial that never got up),
// the sample kept, the dial events, the entry clean-up's tries and the quit
// rule, over the dial-up service with the scripted backend.
#include <gtest/gtest.h>

#include <cstring>

#include "dialer/DialModel.h"
#include "dialer/tests/dialer_fixture.h"
#include "platform/core/sync.h"

using namespace dialer;
using namespace dialer::test;

namespace {

DWORD g_modelNow = 0;
DWORD ModelClock() { return g_modelNow; }

class DialModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialup::SetLinkClock(ModelClock);
    g_modelNow = 500000;
    // The service's notices need a window; nothing here reads them.
    window_ = CreateWindowExW(0, u"Static", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    link_ = std::make_unique<DialLink>(window_);
    model_ = std::make_unique<DialModel>(*link_);
  }
  void TearDown() override {
    model_.reset();
    link_.reset();
    DestroyWindow(window_);
    dialup::SetLinkClock(nullptr);
  }
  // Enters `state` as the window does when the service reports it.
  DialModel::Entered Enter(long state) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return model_->Enter(state, u"alice", now);
  }
  // A dial that gets up: the service's own states, then the connected one.
  void ConnectAndUp() {
    ASSERT_EQ(model_->PressConnect(), DialModel::Press::Connect);
    model_->Dial();
    Enter(DATA_CONNECTTING);
    link_->SetState(DATA_CONNECTED);
    ASSERT_TRUE(Enter(DATA_CONNECTED).entry);
  }

  DialerFolder folder_;
  ScriptedBackend backend_;
  HWND window_ = nullptr;
  std::unique_ptr<DialLink> link_;
  std::unique_ptr<DialModel> model_;
};

}  // namespace

TEST_F(DialModelTest, OneRecordPerConnectionAndNoneForADialThatNeverGotUp) {
  EXPECT_TRUE(model_->MayQuit());
  ConnectAndUp();
  EXPECT_EQ(model_->Phase(), PHASE_CONNECTED);
  EXPECT_FALSE(model_->MayQuit());
  backend_.ras->AddTraffic(backend_.ras->LastHandle(), 10240, 2048);
  g_modelNow += 65000;
  ASSERT_TRUE(model_->Tick());
  EXPECT_FLOAT_EQ(model_->Sample().kbSent, 10.0f);
  EXPECT_EQ(model_->Sample().seconds, 65u);
  // The hang-up's result and the service's own report: one record.
  link_->SetState(DATA_DISCONNECTED);
  EXPECT_FALSE(Enter(DATA_DISCONNECTED).recordRefused);
  Enter(DATA_DISCONNECTED);
  EXPECT_EQ(model_->Phase(), PHASE_NONE);
  const std::vector<_MEC_CALL_ENTRY> records = link_->Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].DurationActive, 65u);
  EXPECT_EQ(records[0].TXBytes, 10u);
  EXPECT_FALSE(model_->Tick()) << "no sample while disconnected";

  // Cancelled while dialling: no record.
  ASSERT_EQ(model_->PressConnect(), DialModel::Press::Connect);
  model_->Dial();
  Enter(DATA_CONNECTTING);
  Enter(DATA_CANCELING);
  Enter(DATA_DISCONNECTED);
  EXPECT_EQ(link_->Records().size(), 1u);
}

TEST_F(DialModelTest, TheConnectButtonByTheDataState) {
  const struct {
    long state;
    bool starts;
  } rows[] = {{DATA_DISCONNECTED, true},
              {DATA_CONNECTTING, false},
              {DATA_CANCELING, false},
              {DATA_CONNECTED, false},
              {DATA_DISCONNECTTING, false}};
  EXPECT_FALSE(model_->ConnectPressed());
  for (const auto& r : rows) {
    SCOPED_TRACE(r.state);
    link_->Service().m_eDataState = r.state;
    EXPECT_EQ(model_->PressConnect() == DialModel::Press::Connect, r.starts);
    EXPECT_TRUE(model_->ConnectPressed());
    EXPECT_EQ(model_->MayQuit(), r.state == DATA_DISCONNECTED);
  }
}

// While a stage before the dial runs (the APN lookup, the modem's set-up),
// the window shows the dial as under way and the button is its Cancel: a
// click stops the stage, more clicks do nothing more, and no dial follows
// even a stage that succeeded after the click. A stage that fails tells
// once why: the phone's link gone, else the service's no-service notice
// that came meanwhile (held, not told at once), else its own failure.
TEST_F(DialModelTest, AClickDuringAStageStopsItAndNeverDials) {
  using End = DialModel::StageEnd;
  using Stage = DialModel::Stage;
  EXPECT_FALSE(model_->TellNoService()) << "before the first click";
  for (Stage stage : {Stage::Lookup, Stage::SetUp}) {
    ASSERT_EQ(model_->PressConnect(), DialModel::Press::Connect);
    model_->StageStarted(stage, 7);
    EXPECT_EQ(model_->ShownState(), DATA_CONNECTTING);
    EXPECT_EQ(model_->RunningStage(), stage);
    EXPECT_EQ(model_->WaitsForLookup(7), stage == Stage::Lookup);
    EXPECT_FALSE(model_->WaitsForLookup(6));
    EXPECT_EQ(model_->PressConnect(), DialModel::Press::StopStage);
    EXPECT_EQ(model_->PressConnect(), DialModel::Press::Nothing);
    EXPECT_EQ(model_->PressConnect(), DialModel::Press::Nothing);
    EXPECT_EQ(model_->ShownState(), DATA_CONNECTTING) << "until the stage has let the modem go";
    EXPECT_FALSE(model_->TellNoService()) << "a stage stopped is no failure";
    EXPECT_EQ(model_->StageEnded(true, false), End::Stopped);
    EXPECT_EQ(model_->ShownState(), DATA_DISCONNECTED);
    EXPECT_FALSE(model_->WaitsForLookup(7));
  }
  EXPECT_EQ(backend_.ras->CountOf("Dial"), 0);

  const struct {
    bool succeeded, noService, linkEnded;
    End end;
  } rows[] = {{true, false, false, End::Next},      {false, false, false, End::Failed},
              {false, true, false, End::NoService}, {false, true, true, End::PhoneGone},
              {false, false, true, End::PhoneGone}};
  for (const auto& r : rows) {
    model_->StageStarted(Stage::SetUp);
    if (r.noService) EXPECT_FALSE(model_->TellNoService()) << "held for the stage's end";
    EXPECT_EQ(model_->StageEnded(r.succeeded, r.linkEnded), r.end);
    EXPECT_EQ(model_->RunningStage(), Stage::None);
  }
  // Outside a stage the notice is told at once, and marks no later stage.
  EXPECT_TRUE(model_->TellNoService());
  model_->StageStarted(Stage::Lookup, 8);
  model_->StageEnded(true, false);
  model_->StageStarted(Stage::SetUp);
  EXPECT_EQ(model_->StageEnded(false, false), End::Failed);
}

// A dial event with an error while the line still counts as up: connected,
// then hung up; the hang-up's result then follows the line.
TEST_F(DialModelTest, DialEventsSetTheStateTheLineHas) {
  ConnectAndUp();
  model_->DialEvent(RASCS_Connected, 0);
  EXPECT_EQ(model_->State(), DATA_CONNECTED);
  model_->DialEvent(RASCS_Connected, 678);
  // The service hangs up on a thread of its own, which then tells the window.
  EXPECT_TRUE(vt::WaitUntil([&] { return backend_.ras->CountOf("HangUp") == 1; }));
  // The monitor's report of the end that hang-up made is no news.
  EXPECT_FALSE(model_->Disconnected());
  model_->HangUpDone();
  EXPECT_EQ(model_->State(), DATA_DISCONNECTED);
  // A connection that ends by itself is; the user's own disconnect is not.
  model_->Dial();
  link_->SetState(DATA_CONNECTED);
  EXPECT_TRUE(model_->Disconnected());
  EXPECT_EQ(model_->State(), DATA_DISCONNECTED);
  link_->SetState(DATA_DISCONNECTTING);
  EXPECT_FALSE(model_->Disconnected());
}

// The Cancel that comes as the dial gets up, before the window has taken
// the dial's connected event: that event changes nothing (no connected
// state, no watch for the line's end), so the end of the Cancel's hang-up is
// no news, and the hang-up's result settles the state.
TEST_F(DialModelTest, AConnectedEventAfterTheCancelIsNoNews) {
  ASSERT_EQ(model_->PressConnect(), DialModel::Press::Connect);
  model_->Dial();
  ASSERT_EQ(model_->State(), DATA_CONNECTTING);
  EXPECT_EQ(model_->PressConnect(), DialModel::Press::Nothing);
  ASSERT_EQ(model_->State(), DATA_CANCELING);
  model_->DialEvent(RASCS_Connected, 0);
  EXPECT_EQ(model_->State(), DATA_CANCELING);
  // The service hangs up on a thread of its own, which then tells the window.
  EXPECT_TRUE(vt::WaitUntil([&] { return backend_.ras->CountOf("HangUp") == 1; }));
  EXPECT_EQ(backend_.ras->CountOf("ConnectionNotification"), 0);
  EXPECT_FALSE(model_->Disconnected()) << "told as a connection that ended by itself";
  model_->HangUpDone();
  EXPECT_EQ(model_->State(), DATA_DISCONNECTED);
}

// Eight tries, then the clean-up stops; an entry no connection uses goes at
// once.
TEST_F(DialModelTest, TheEntryCleanUpStopsAfterEightTries) {
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(model_->CleanUpEntry()) << i;
  EXPECT_TRUE(model_->CleanUpEntry());
  velmar::ras::Entry entry;
  entry.deviceName = kModem;
  ASSERT_EQ(backend_.ras->SetEntryProperties(u"Velmar", entry), ERROR_SUCCESS);
  std::memcpy(link_->Service().m_stNetWorkCfg.CfgName, u"Velmar", sizeof u"Velmar");
  EXPECT_TRUE(model_->CleanUpEntry());
  EXPECT_EQ(backend_.ras->ValidateEntryName(u"Velmar"), static_cast<DWORD>(ERROR_SUCCESS));
}
