// The media player control: the dispatch calls of both models kept in order,
// the file handed to the sound player as one argument, pause holding the
// player and stop ending it, and creations that fail. The player is a
// recording script named in the program folder's settings; the file a WAV
// the test writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/controls/mediaplayer.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using velmar::media::DispatchCall;
using velmar::media::DispatchRef;
using velmar::media::DispatchValue;
namespace vt = velmar::testing;

// A second of silence, 8 kHz, 8-bit mono.
std::string SilentWav() {
  std::string wav = "RIFF";
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(36 + 8000, 4);
  wav += "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(8000, 4), put(1, 2), put(8, 2);
  wav += "data";
  put(8000, 4);
  wav.append(8000, static_cast<char>(128));
  return wav;
}

class MediaPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string journal = dir_.File("journal");
    // Writes each argument on a line, plays until it is stopped, and says
    // so, once. The trap comes first: a test stops the player as soon as
    // its arguments show, and a stop before the trap would end it unheard;
    // a control stops its player again as it goes, which the ending player
    // no longer hears.
    dir_.Write("player", "#!/bin/sh\ntrap 'trap \"\" TERM; kill $p 2>/dev/null; echo stopped >> \"" + journal +
                             "\"; exit 0' TERM\nfor a in \"$@\"; do printf 'arg %s\\n' \"$a\"; done >> '" + journal +
                             "'\nsleep 60 & p=$!\nwait $p\n");
    chmod(dir_.File("player").c_str(), 0755);
    velmar::test::WriteFile(program_.path() / "App.Config.ini",
                            "[APP_SECTION]\nAPP_SOUND_PLAYER=" + dir_.File("player") + "\n");
    // A name a shell would take apart.
    wav_ = dir_.File("tune $(touch hacked) a.wav");
    velmar::test::WriteFile(wav_, SilentWav());
    parent_.CreateEx(0, nullptr, u"Player host", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
  }
  void TearDown() override { parent_.DestroyWindow(); }
  std::string Journal() const { return dir_.Exists("journal") ? dir_.Read("journal") : std::string(); }
  bool JournalIs(const std::string& text) {
    return vt::WaitUntil([&] { return Journal() == text; }, 10000);
  }
  std::u16string Wav() const { return velmar::Utf8ToUtf16(wav_); }

  velmar::test::ProgramFolder program_;
  velmar::test::TempDir dir_{"media"};
  CWnd parent_;
  std::string wav_;
};

TEST_F(MediaPlayerTest, TheOlderControlTakesItsCallsInOrderAndPlaysTheFileAsOneArgument) {
  CMediaPlayerCtrl player;
  ASSERT_TRUE(player.CreateControl(velmar::media::kMediaPlayerClassId, u"", WS_CHILD | WS_POPUP, RECT{0, 0, 1, 1},
                                   &parent_, 999));
  EXPECT_FALSE(IsWindowVisible(player.m_hWnd));
  EXPECT_EQ(player.Invoke(1017, DISPATCH_PROPERTYPUT, {false}), S_OK);
  // Auto start is off: opening plays nothing yet.
  EXPECT_EQ(player.Invoke(2010, DISPATCH_METHOD, {Wav()}), S_OK);
  EXPECT_EQ(player.Invoke(1026, DISPATCH_PROPERTYPUT, {Wav()}), S_OK);
  EXPECT_EQ(player.Invoke(1017, DISPATCH_PROPERTYPUT, {true}), S_OK);
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(player.Invoke(2001, DISPATCH_METHOD), S_OK);
  EXPECT_TRUE(JournalIs("arg " + wav_ + "\n")) << Journal();
  EXPECT_EQ(player.PlayingFile(), Wav());
  EXPECT_EQ(player.Invoke(2003, DISPATCH_METHOD), S_OK);
  EXPECT_TRUE(JournalIs("arg " + wav_ + "\nstopped\n")) << Journal();
  EXPECT_FALSE(dir_.Exists("hacked"));

  // Ids and arguments the control does not answer change nothing.
  EXPECT_EQ(player.Invoke(4, DISPATCH_PROPERTYGET), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(player.Invoke(1017, DISPATCH_PROPERTYPUT, {Wav()}), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(player.Invoke(2010, DISPATCH_METHOD), DISP_E_TYPEMISMATCH);

  const std::vector<DispatchCall> calls = player.Calls();
  struct Want {
    DISPID id;
    WORD kind;
    DispatchValue argument;
  };
  const std::vector<Want> want = {
      {1017, DISPATCH_PROPERTYPUT, false}, {2010, DISPATCH_METHOD, Wav()}, {1026, DISPATCH_PROPERTYPUT, Wav()},
      {1017, DISPATCH_PROPERTYPUT, true},  {2001, DISPATCH_METHOD, {}},     {2003, DISPATCH_METHOD, {}},
      {4, DISPATCH_PROPERTYGET, {}},       {1017, DISPATCH_PROPERTYPUT, Wav()}, {2010, DISPATCH_METHOD, {}},
  };
  ASSERT_EQ(calls.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(calls[i].object, u"player") << i;
    EXPECT_EQ(calls[i].id, want[i].id) << i;
    EXPECT_EQ(calls[i].kind, want[i].kind) << i;
    EXPECT_TRUE(calls[i].argument == want[i].argument) << i;
  }
}

TEST_F(MediaPlayerTest, TheNewerControlsObjectsPlayPauseGoOnAndStop) {
  CMediaPlayerCtrl player;
  ASSERT_TRUE(player.CreateControl(velmar::media::kMediaPlayerObjectsClassId, u"", WS_CHILD | WS_POPUP,
                                   RECT{0, 0, 1, 1}, &parent_, 1001));
  DispatchValue controls, playlist, media;
  ASSERT_EQ(player.Invoke(4, DISPATCH_PROPERTYGET, {}, &controls), S_OK);
  ASSERT_EQ(player.Invoke(13, DISPATCH_PROPERTYGET, {}, &playlist), S_OK);
  ASSERT_EQ(player.Invoke(42, DISPATCH_METHOD, {Wav()}, &media), S_OK);
  const DispatchRef list = std::get<DispatchRef>(playlist);
  const DispatchRef control = std::get<DispatchRef>(controls);
  EXPECT_EQ(list->Invoke(205, DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(list->Invoke(207, DISPATCH_METHOD, {media}, nullptr), S_OK);
  EXPECT_EQ(list->Invoke(207, DISPATCH_METHOD, {Wav()}, nullptr), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(player.Invoke(13, DISPATCH_PROPERTYPUT, {playlist}), S_OK);
  EXPECT_EQ(control->Invoke(51, DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_TRUE(JournalIs("arg " + wav_ + "\n")) << Journal();
  // Pause holds the same player; play lets it go on, starting nothing new.
  EXPECT_EQ(control->Invoke(53, DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_TRUE(player.Paused());
  EXPECT_EQ(control->Invoke(51, DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_FALSE(player.Paused());
  EXPECT_EQ(control->Invoke(53, DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(control->Invoke(52, DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_TRUE(JournalIs("arg " + wav_ + "\nstopped\n")) << Journal();
  EXPECT_TRUE(player.PlayingFile().empty());

  std::vector<std::pair<std::u16string, DISPID>> order;
  for (const DispatchCall& c : player.Calls()) order.emplace_back(c.object, c.id);
  const std::vector<std::pair<std::u16string, DISPID>> want = {
      {u"player", 4},    {u"player", 13},    {u"player", 42},   {u"playlist", 205}, {u"playlist", 207},
      {u"playlist", 207}, {u"player", 13},   {u"controls", 51}, {u"controls", 53},  {u"controls", 51},
      {u"controls", 53}, {u"controls", 52}};
  EXPECT_EQ(order, want);
  EXPECT_TRUE(player.Calls()[4].argument == DispatchValue(std::u16string(u"media")));
}

TEST_F(MediaPlayerTest, ACreationThatFailsIsReportedAndAnsweredWithoutAControl) {
  CMediaPlayerCtrl::RefuseCreation(true);
  CMediaPlayerCtrl refused;
  EXPECT_FALSE(refused.CreateControl(velmar::media::kMediaPlayerClassId, u"", WS_CHILD, RECT{0, 0, 1, 1}, &parent_, 999));
  CMediaPlayerCtrl::RefuseCreation(false);
  EXPECT_EQ(refused.m_hWnd, nullptr);
  EXPECT_EQ(refused.Invoke(2001, DISPATCH_METHOD), E_FAIL);
  EXPECT_TRUE(refused.Calls().empty());
  CMediaPlayerCtrl unknown;
  EXPECT_FALSE(unknown.CreateControl(u"{00000000-0000-0000-0000-000000000000}", u"", WS_CHILD, RECT{0, 0, 1, 1},
                                     &parent_, 999));
  // A control whose window goes stops its sound.
  {
    CMediaPlayerCtrl player;
    ASSERT_TRUE(player.CreateControl(velmar::media::kMediaPlayerClassId, u"", WS_CHILD, RECT{0, 0, 1, 1}, &parent_, 999));
    player.Invoke(2010, DISPATCH_METHOD, {Wav()});
    ASSERT_TRUE(JournalIs("arg " + wav_ + "\n")) << Journal();
    player.DestroyWindow();
  }
  EXPECT_TRUE(JournalIs("arg " + wav_ + "\nstopped\n")) << Journal();
}

}  // namespace
