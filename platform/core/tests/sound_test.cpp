// Notification sounds: the player found or named, started with an argument
// vector whatever the file is called, one sound per alias, and a real
// player on a WAV file the test makes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/sound.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using velmar::test::ScopedEnv;
using velmar::test::TempDir;

// A shell script standing in for a player.
std::string Script(const TempDir& dir, const char* name, const std::string& body) {
  dir.Write(name, "#!/bin/sh\n" + body + "\n");
  // The tests start the script by its path, which needs the execute bit; the #! line then picks
  // the shell.
  chmod(dir.File(name).c_str(), 0755);
  return dir.File(name);
}

// A second of silence, 8 kHz, 8-bit mono.
std::string SilentWav() {
  std::string wav = "RIFF";
  // WAV numbers are stored low byte first whatever the host's order: 8000 is 0x1F40 and goes out
  // as 40 1F 00 00.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    wav.push_back(static_cast<char>(v));
    wav.push_back(static_cast<char>(v >> 8));
  };
  const uint32_t samples = 800;
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the fmt chunk, 8 of the data
  // header, then the samples. Here that is 836, in a file of 844 bytes.
  put32(36 + samples);
  wav += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(8000);
  // Bytes per second: 8000 samples of one channel and one byte each, so it equals the rate above.
  // A change of format must change both, and the block size below.
  put32(8000);
  put16(1);
  put16(8);
  wav += "data";
  put32(samples);
  // 8-bit WAV samples are unsigned, so silence is the midpoint 128, not 0.
  wav.append(samples, static_cast<char>(128));
  return wav;
}

TEST(Sound, ThePlayerIsTheFirstFoundOrTheOneTheSettingsNameWithItsArguments) {
  TempDir bin("bin");
  Script(bin, "paplay", "exit 0");
  Script(bin, "aplay", "exit 0");
  // PATH holds nothing but the scripts' folder, so players installed on the machine cannot change
  // the result.
  ScopedEnv path("PATH", bin.path().string());
  EXPECT_EQ(velmar::sound::PlayerCommand(), std::vector<std::string>{bin.File("paplay")}) << "pw-play is missing";
  // Added after a first lookup: pw-play must win over paplay, and the earlier answer must not be
  // remembered.
  Script(bin, "pw-play", "exit 0");
  EXPECT_EQ(velmar::sound::PlayerCommand(), std::vector<std::string>{bin.File("pw-play")});

  struct Case {
    const char* setting;
    std::vector<std::string> words;
  } cases[] = {
      {"aplay -D null", {"aplay", "-D", "null"}},
      {"  \"/opt/my player/play\"  --quiet ", {"/opt/my player/play", "--quiet"}},
      {"   ", {bin.File("pw-play")}},
  };
  // Quotes keep a path with spaces in one word and are dropped, a named player stays as written
  // instead of becoming a full path, and a blank setting falls back to the search.
  for (const Case& c : cases) EXPECT_EQ(velmar::sound::PlayerCommand(c.setting), c.words) << c.setting;

  ScopedEnv none("PATH", TempDir("empty").path().string());
  EXPECT_TRUE(velmar::sound::PlayerCommand().empty());
  TempDir sounds("sounds");
  sounds.Write("a.wav", SilentWav());
  EXPECT_FALSE(velmar::sound::Play("test", sounds.File("a.wav")));
}

TEST(Sound, TheFileIsOneArgumentHoweverItIsNamedAndAMissingFileStartsNothing) {
  TempDir dir("player");
  const std::string journal = dir.File("journal");
  // Writes each argument on a line of its own, so a file name split into words would show up as
  // extra lines.
  const std::string player = Script(dir, "record", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + journal + "'");
  // A name a shell would take apart and run.
  const std::string name = "new message; touch hacked $(touch hacked2) `touch hacked3`.wav";
  dir.Write(name, SilentWav());

  ASSERT_TRUE(velmar::sound::Play("test", dir.File(name), player + " --volume 50"));
  // The player writes the journal from its own process, so the test waits for its end before
  // reading.
  EXPECT_EQ(velmar::sound::WaitForEnd("test", 10000), 0);
  EXPECT_EQ(dir.Read("journal"), "--volume\n50\n" + dir.File(name) + "\n");
  EXPECT_FALSE(dir.Exists("hacked") || dir.Exists("hacked2") || dir.Exists("hacked3"));

  // A file that does not exist, a folder and an empty path are all refused.
  for (const std::string& missing : {dir.File("gone.wav"), dir.path().string(), std::string()})
    EXPECT_FALSE(velmar::sound::Play("test", missing, player)) << missing;
  EXPECT_EQ(dir.Read("journal"), "--volume\n50\n" + dir.File(name) + "\n") << "no player ran";
}

TEST(Sound, ANewSoundStopsTheOneStillPlayingUnderItsAlias) {
  TempDir dir("player");
  dir.Write("a.wav", SilentWav());
  const std::string journal = dir.File("journal");
  // Plays until it is stopped, and says so.
  const std::string slow = Script(dir, "slow",
                                  "trap 'kill $p; echo \"$1 stopped\" >> \"" + journal +
                                      "\"; exit 0' TERM\nsleep 60 & p=$!\necho \"$1 playing\" >> \"" + journal +
                                      "\"\nwait $p");
  const std::string quick = Script(dir, "quick", "exit 3");
  // Polls for up to about 10 s (1000 tries, 10 ms apart), since the journal appears only once a
  // player has written to it.
  auto saw = [&](const std::string& line) {
    for (int i = 0; i < 1000; ++i) {
      if (dir.Exists("journal") && dir.Read("journal").find(line) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  };

  ASSERT_TRUE(velmar::sound::Play("alias", dir.File("a.wav"), slow + " first"));
  ASSERT_TRUE(velmar::sound::Play("other", dir.File("a.wav"), slow + " other"));
  // The script sets its trap before it writes "playing", so from here on a stop is sure to be
  // recorded. Stopped sooner, it could die without a word.
  ASSERT_TRUE(saw("first playing") && saw("other playing"));
  ASSERT_TRUE(velmar::sound::Play("alias", dir.File("a.wav"), quick));
  EXPECT_TRUE(saw("first stopped"));
  // This is a raw wait status, so the exit code 3 has to be taken out with the macros. It also
  // tells the quick player from the stopped one, which exits with 0.
  const int status = velmar::sound::WaitForEnd("alias", 10000);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the new sound ran to its end";
  // Another alias plays on until it is stopped.
  EXPECT_EQ(dir.Read("journal").find("other stopped"), std::string::npos);
  velmar::sound::Stop("other");
  EXPECT_TRUE(saw("other stopped"));
  // The trap ends the script with exit 0, so a stopped player counts here as a normal exit, not a
  // death by signal.
  EXPECT_EQ(velmar::sound::WaitForEnd("other", 10000), 0);
}

TEST(Sound, ARealPlayerPlaysAWavFileToTheNullDevice) {
  TempDir dir("sounds");
  dir.Write("tone.wav", SilentWav());
  // ALSA's null device discards the sound, so no sound card is needed, but aplay itself must be
  // installed.
  ASSERT_TRUE(velmar::sound::Play("real", dir.File("tone.wav"), "aplay -q -D null"));
  EXPECT_EQ(velmar::sound::WaitForEnd("real", 20000), 0);
}

}  // namespace
