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
// Sections may repeat (a later [message] per message, say); every section is
// kept in order for the parts of the simulator that read them.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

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
  std::vector<Section> sections;
};

// False with a message naming the line when the file cannot be read or a line
// is malformed.
bool LoadPhoneModel(const std::string& path, PhoneModel& model, std::string& error);
bool ParsePhoneModel(const std::string& text, PhoneModel& model, std::string& error);

}  // namespace phonesim
