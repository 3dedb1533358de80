#pragma once
// Helpers the file service's tests share: the simulated phone linked over a
// real socket as the process's command channel, its phone memory, and the
// field capacities that decide how a directory path is encoded.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <string>

#include "device/protocol/Commands.h"
#include "device/services/storage/CBI_File.h"
#include "device/services/transport/PhoneTransport.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace storage_test {

// The encodings the phone takes for the file service's field kinds (the
// directory path, 12, and the file name, 10).
inline std::atomic<uint8_t> g_pathMask{MEC_TEXT_MULTIBYTE};

inline void ProvideFieldSizes(_MEC_FIELD_SIZES* sizes) {
  if (sizes->eLocation != MEC_LOCATION_PHONE) return;
  sizes->byMaskKind10 = g_pathMask;
  sizes->byMaskKind12 = g_pathMask;
}

// The phone linked as the current channel over TCP, speaking its model's
// command set; the field-size provider registered. Everything is undone at
// the end.
class LinkedPhone {
 public:
  explicit LinkedPhone(phonesim::PhoneModel model = phonesim::Fixture("diag_t62.phone"), uint8_t pathMask = MEC_TEXT_MULTIBYTE)
      : sim(std::move(model)) {
    g_pathMask = pathMask;
    SetCallBackFieldSizes(ProvideFieldSizes, 0);
    int port = sim.ListenTcp();
    EXPECT_GT(port, 0);
    _SOCKET_PARA para{};
    para.uPort = static_cast<uint16_t>(port);
    linked = StartSocketLink(&para, 3) == MEC_ERROR_SUCCESS;
    EXPECT_TRUE(linked);
    SetDiagCmdVersion(sim.Model().commandSet);
    // Spoken to as the base class, which reads entry names as UCS-2 and
    // every time as a phone time; the tests of the other model classes set
    // what their phones send.
    sim.Files().SetNameText(phonesim::PhoneText::Wide);
    sim.Files().SetUnixModifyTime(false);
  }
  ~LinkedPhone() {
    CloseComPort();
    SetCallBackFieldSizes(nullptr, 1);
    sim.Stop();
  }
  LinkedPhone(const LinkedPhone&) = delete;
  LinkedPhone& operator=(const LinkedPhone&) = delete;

  // A file or folder of the phone memory on the PC's disk.
  std::filesystem::path Memory(const std::string& path = {}) const {
    return std::filesystem::path(const_cast<phonesim::PhoneSim&>(sim).Files().Root()) / path;
  }
  void Put(const std::string& path, std::string_view bytes, time_t modified = 0) const {
    velmar::test::WriteFile(Memory(path), bytes);
    if (modified) SetModified(path, modified);
  }
  void Folder(const std::string& path) const { std::filesystem::create_directories(Memory(path)); }
  void SetModified(const std::string& path, time_t modified) const {
    timespec times[2] = {{modified, 0}, {modified, 0}};
    utimensat(AT_FDCWD, Memory(path).c_str(), times, 0);
  }
  // Commands of the file service the phone has received.
  size_t Received(uint16_t id) const { return sim.CommandsReceived(id); }
  size_t FileCommands() const {
    size_t n = 0;
    for (uint16_t id : phonesim::PhoneFileSystem::CommandIds()) n += sim.CommandsReceived(id);
    return n + sim.CommandsReceived(BK_CMD_LOGIC_DIR);
  }

  phonesim::PhoneSim sim;
  bool linked = false;
};

// A record of the phone memory as the plug-in hands it over.
inline _MEC_FILE_SIZE_SIZE PhoneRecord(int32_t location = MEC_LOCATION_PHONE) {
  _MEC_FILE_SIZE_SIZE r{};
  r.uSize = sizeof r;
  r.eLocation = location;
  return r;
}

inline std::string Stamp(const _MEC_DATE_TIME& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute,
                t.uSecond);
  return text;
}

}  // namespace storage_test
