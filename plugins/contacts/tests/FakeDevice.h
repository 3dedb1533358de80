#pragma once
// A device layer of the test's own for the contacts window: groups, counts
// and capacities per location.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "plugins/contacts/ContactsDevice.h"

namespace contacts::test {

class FakeDevice : public ContactsDevice {
 public:
  FakeDevice() { SetDevice(this); }
  ~FakeDevice() override { SetDevice(nullptr); }

  std::map<int, std::vector<_MEC_GROUP>> groups;
  std::map<int, int> counts;
  std::map<int, uint32_t> capacities;

  static _MEC_GROUP Group(int location, uint32_t id, const char* name) {
    _MEC_GROUP g{};
    g.uSize = sizeof(_MEC_GROUP);
    g.uGroupId = id;
    g.eLocation = location;
    std::strncpy(g.szGroupName, name, sizeof(g.szGroupName) - 1);
    return g;
  }

  std::vector<_MEC_GROUP> ReadGroups(_MEC_LOCATION location) override { return groups[location]; }
  int GetContactCount(_MEC_LOCATION location) override { return counts[location]; }
  uint32_t ContactCapacity(_MEC_LOCATION location) override { return capacities[location]; }
};

}  // namespace contacts::test
