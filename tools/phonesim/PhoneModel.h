#pragma once
// The phone a simulator plays, read from a fixture file:
//
//   # comment
//   [phone]
//   model = WCDMA_T62_V100      model text answered to the model query
//   command_set = 1             command-set version (0 to 2) the phone speaks
//   imei = 356938035643809      also the value of non-volatile item 550
//   imsi = 001010123456789
//   sim1 = READY                SIM states as the phone reports them
//   sim2 = ABSENT
//   network = 1                 registration state (1 home, 5 roaming, 0 none)
//
//   [nv]                        further non-volatile items
//   71 = hex:01 02 0a
//   20 = text:some text
//
// An Android phone, reached through the adb transport, adds:
//
//   [adb]
//   broadcast_result = 0        what "am broadcast" reports as its result
//
//   [properties]                system properties, as getprop reads them
//   ro.product.model = QA8_CN
//
//   [files]                     the phone's files (mode 0644, 2012-05-06 12:34 UTC)
//   /data/oma/did = line:8613...   the text and a line feed
//   /data/x.bin = hex:00 01 ff     bytes
//   /data/y.txt = text:no line feed
//   /data/app/a.apk = zeros:4096   that many zero bytes
//   /data/system/packages.xml = file:packages.xml   a file beside the fixture
//
// The phone memory behind the file commands: [file_system] and
// [phone_memory] (tools/phonesim/PhoneFileSystem.h).
//
// Sections may repeat (a later [message] per message, say); every section is
// kept in order for the parts of the simulator that read them. The message
// store's sections ([messages], [box], [message]) are described in
// MessageStore.h; the record stores' ([records], [record_store], [record],
// [field_sizes]) in RecordStore.h.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/phonesim/MessageStore.h"
#include "tools/phonesim/RecordStore.h"

namespace phonesim {

struct Section {
  std::string name;
  int line = 0;
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<int> entryLines;  // the file line of each entry, for errors
  const std::string* Find(const std::string& key) const;
};

struct PhoneModel {
  std::string model;
  int commandSet = 0;
  std::string imei;
  std::string imsi;
  std::string sim1 = "READY";
  std::string sim2;
  int network = 1;
  std::map<uint16_t, std::vector<uint8_t>> nvItems;
  int broadcastResult = 0;
  std::map<std::string, std::string> properties;
  std::map<std::string, std::string> files;  // absolute path -> bytes
  MessageFixture messageStore;
  RecordFixture recordStore;
  std::vector<Section> sections;
  std::string baseDir = ".";  // the fixture's folder: where "file:" names are taken
};

// False with a message naming the line when the file cannot be read or a line
// is malformed. "file:" names are taken in `baseDir` (the fixture's folder
// when loaded from a file).
bool LoadPhoneModel(const std::string& path, PhoneModel& model, std::string& error);
bool ParsePhoneModel(const std::string& text, PhoneModel& model, std::string& error, const std::string& baseDir = ".");
// A file's content as the [files] and [phone_memory] sections give it:
// "line:TEXT" (with a line feed), "text:", "hex:", "zeros:N" or "file:NAME"
// (a file in `baseDir`). False when malformed or unreadable.
bool ParseFileValue(const std::string& value, const std::string& baseDir, std::string& out);
// The device type the PC finds this phone as, which decides how it speaks:
// 5 an Android phone (a fixture with [adb] or [properties]), 1 a model text
// beginning with "WCDMA_T62_", 2 the model text "WCDMA_T63_", 3 any other
// phone on a serial port.
int DeviceType(const PhoneModel& model);
// Whether SIM slot 1 or 2 holds a card ([phone] sim1/sim2, or an Android
// phone's gsm.sim.state / gsm.sim.state_2).
bool HasSim(const PhoneModel& model, int slot);

// A fixture of tools/phonesim/fixtures by its file name ("android.phone").
// A fixture that cannot be read is a broken test: the process stops, saying why.
PhoneModel Fixture(const std::string& name);

}  // namespace phonesim
