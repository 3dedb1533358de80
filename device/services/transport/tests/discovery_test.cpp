// Finding and identifying phones: serial-port phones on a pseudo-terminal of
// the simulator, Android phones through the real adb client and a server of
// the test's own, and the registry look-ups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "device/protocol/Commands.h"
#include "device/services/transport/AdbCommands.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/services/transport/tests/transport_test_support.h"
#include "device/store/localstore/CBI_DBOP.h"
#include "platform/core/utf.h"
#include "platform/jobrunner/AdbRequests.h"
#include "tools/phonesim/AdbTestServer.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using transport_test::HandlesOn;
using transport_test::ProgramFolder;

namespace {

// Starts from the stock fixture and replaces just the model and the command set, so the IMEI and
// NV items stay as the fixture has them. The default command set of 1 is why most tests expect
// nCmdVersion 1 after a successful identification.
phonesim::PhoneModel SerialPhone(const std::string& model, int commandSet = 1) {
  phonesim::PhoneModel m = phonesim::Fixture("diag_t62.phone");
  m.model = model;
  m.commandSet = commandSet;
  return m;
}

// A list that names no model: every phone gets its first allowed item.
const char kNeutralList[] = "<DeviceList><Item><DeviceName>Phone</DeviceName></Item></DeviceList>";

// Identifies the simulated phone on its pseudo-terminal; the record starts
// with a name that shows whether the list gave one.
struct Identified {
  _MEC_ERROR rc;
  _MEC_DEVICE_INFO info;
  std::string port;
};
// The result is value-initialised first, so a type of 0 or an empty model after a failure means
// the library wrote nothing there. The checks in here are EXPECT, not ASSERT, because a gtest
// ASSERT needs a function that returns void. The simulator must outlive the call, since it answers
// on the pseudo-terminal opened here.
Identified Identify(phonesim::PhoneSim& sim) {
  Identified r{};
  r.port = sim.OpenPty();
  EXPECT_FALSE(r.port.empty());
  std::strcpy(r.info.szDeviceName, "before");
  r.rc = GetDevInfoFromPort(r.port.c_str(), &r.info);
  EXPECT_EQ(HandlesOn(r.port), 1) << "the port is closed after the identification";
  return r;
}

}  // namespace

// With a list that names no model, the type comes from the model text alone. WCDMA_T62_ counts as
// a prefix and needs its last underscore, while WCDMA_T63_ must be the whole text: WCDMA_T63_V2
// gives 0. Case matters too. A type of 0 is still a success here, because the list allows the
// phone.
TEST(SerialIdentify, ModelTextGivesTheType) {
  ProgramFolder folder;
  folder.Write("dev.xml", kNeutralList);
  struct Case {
    std::string model;
    int type;
  };
  // The prefix has 10 bytes, so this model is 45 bytes long, five more than the record keeps. It
  // must still be typed by its prefix.
  const std::string longModel = "WCDMA_T62_" + std::string(35, 'X');
  for (const Case& c : {Case{"WCDMA_T62_V100", 1}, Case{"WCDMA_T62_", 1}, Case{"WCDMA_T63_", 2}, Case{"WCDMA_T63_V2", 0},
                        Case{"WCDMA_T62", 0}, Case{"wcdma_t62_v1", 0}, Case{longModel, 1}}) {
    phonesim::PhoneSim sim(SerialPhone(c.model));
    Identified r = Identify(sim);
    EXPECT_EQ(r.rc, MEC_ERROR_SUCCESS) << c.model;
    EXPECT_EQ(r.info.nDeviceType, c.type) << c.model;
    EXPECT_EQ(DeviceModelText(r.info), c.model.substr(0, 40)) << "a model of 40 bytes fills the field";
    EXPECT_EQ(r.info.nCmdVersion, 1);
    EXPECT_EQ(DevicePortText(r.info), r.port);
    EXPECT_EQ(DeviceNameText(r.info), "Phone");
  }
}

// The model query is repeated with version 0, then 1, then 2 until the phone answers, and the
// version that worked is stored and used for the rest of the identification. A phone with command
// set 2 therefore sees three model queries.
TEST(SerialIdentify, CommandSetVersionsAreTriedInTurn) {
  ProgramFolder folder;
  folder.Write("dev.xml", kNeutralList);
  phonesim::PhoneSim sim(SerialPhone("WCDMA_T62_V2", 2));
  Identified r = Identify(sim);
  EXPECT_EQ(r.rc, MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.info.nCmdVersion, 2);
  EXPECT_EQ(sim.CommandsReceived(BK_CMD_MODEL_QUERY), 3u) << "versions 0, 1 and 2";
  EXPECT_EQ(sim.LastCommand(BK_CMD_NV_ITEM_READ)->version, 2) << "the IMEI is read with the version that answered";

  // With the model query refused, the identification ends before the IMEI read, so no NV command
  // may reach the phone.
  phonesim::PhoneSim mute(SerialPhone("WCDMA_T62_V2"));
  mute.Refuse(BK_CMD_MODEL_QUERY);
  r = Identify(mute);
  EXPECT_EQ(r.rc, MEC_ERROR_COMM_FAILURE) << "no version answers";
  EXPECT_EQ(mute.CommandsReceived(BK_CMD_NV_ITEM_READ), 0u);
}

// Covers how the model prefix and dev.xml decide together. A type found by prefix is kept and the
// list can only add a name; for other models the list must have an allowed item, whose BusinessSet
// becomes the type. A refused phone keeps type 0 and the name "before", and is not asked for its
// IMEI.
TEST(SerialIdentify, SupportedDeviceList) {
  ProgramFolder folder;
  struct Case {
    const char* note;
    const char* list;
    const char* model;
    _MEC_ERROR rc;
    int type;
    const char* name;
  };
  const char* forbiddenOnly = "<L><Item Forbidden=\"1\"><DeviceName>Off</DeviceName><BusinessSet>3</BusinessSet></Item></L>";
  // The forbidden item has no model and comes first, yet it must not stop the search: the allowed
  // item after it is taken. Its empty DeviceModel counts as no model, so it fits phones of any
  // model.
  const char* setFour =
      "<L><Item Forbidden=\"1\"><DeviceName>Off</DeviceName></Item>"
      "<Item><DeviceModel></DeviceModel><DeviceName>Four</DeviceName><BusinessSet>4</BusinessSet></Item></L>";
  // The order of the items matters to the test: TD_T80_ stands before TD_T80_V2, so taking the
  // first prefix that fits would give "Eighty" and type 4 to a TD_T80_V2 phone, where "Eighty two"
  // and type 3 are expected. The first item has a model, so it must not serve as a default for
  // unlisted phones such as XY_1.
  const char* byModel =
      "<L><Item><DeviceModel>TD_T70_</DeviceModel><DeviceName>Seventy</DeviceName><BusinessSet>3</BusinessSet></Item>"
      "<Item><DeviceModel>TD_T80_</DeviceModel><DeviceName>Eighty</DeviceName><BusinessSet>4</BusinessSet></Item>"
      "<Item><DeviceModel>TD_T80_V2</DeviceModel><DeviceName>Eighty two</DeviceName><BusinessSet>3</BusinessSet></Item>"
      "<Item Forbidden=\"1\"><DeviceModel>TD_T90_</DeviceModel><DeviceName>Ninety</DeviceName><BusinessSet>3</BusinessSet></Item></L>";
  // The last three rows keep two kinds of failure apart: a missing or empty list is reported as
  // unreadable, while one that breaks off in the middle is a plain failure, even though its first
  // item is complete and would have fitted.
  const Case cases[] = {
      {"forbidden only, prefix type", forbiddenOnly, "WCDMA_T62_V1", MEC_ERROR_SUCCESS, 1, "before"},
      {"forbidden only, other type", forbiddenOnly, "TD_T70_V1", MEC_ERROR_DEVICE_NOT_SUPPORTED, 0, "before"},
      {"type 4 from the list", setFour, "TD_T70_V1", MEC_ERROR_SUCCESS, 4, "Four"},
      {"the prefix type stays", setFour, "WCDMA_T63_", MEC_ERROR_SUCCESS, 2, "Four"},
      {"matched by model prefix", byModel, "TD_T80_V1", MEC_ERROR_SUCCESS, 4, "Eighty"},
      {"an exact model before a prefix", byModel, "TD_T80_V2", MEC_ERROR_SUCCESS, 3, "Eighty two"},
      {"first item only by its model", byModel, "TD_T70_V9", MEC_ERROR_SUCCESS, 3, "Seventy"},
      {"forbidden model", byModel, "TD_T90_V1", MEC_ERROR_DEVICE_NOT_SUPPORTED, 0, "before"},
      {"unlisted model", byModel, "XY_1", MEC_ERROR_DEVICE_NOT_SUPPORTED, 0, "before"},
      {"unlisted, prefix type", byModel, "WCDMA_T62_V1", MEC_ERROR_SUCCESS, 1, "before"},
      {"no list", nullptr, "TD_T70_V1", MEC_ERROR_DEVICE_LIST_UNREADABLE, 0, "before"},
      {"empty list", "", "TD_T70_V1", MEC_ERROR_DEVICE_LIST_UNREADABLE, 0, "before"},
      {"list breaks off", "<L><Item><DeviceName>A</DeviceName></Item><Item><Devi", "TD_T70_V1", MEC_ERROR_FAILURE, 0,
       "before"},
  };
  for (const Case& c : cases) {
    // The folder is shared by all cases, so a case without a list has to delete the file the case
    // before it wrote.
    if (c.list) folder.Write("dev.xml", c.list);
    else fs::remove(folder.path() / "dev.xml");
    // A new simulator for each case starts the command counts at zero, which the exact count of
    // IMEI reads below relies on.
    phonesim::PhoneSim sim(SerialPhone(c.model));
    Identified r = Identify(sim);
    EXPECT_EQ(r.rc, c.rc) << c.note;
    EXPECT_EQ(r.info.nDeviceType, c.type) << c.note;
    EXPECT_EQ(DeviceNameText(r.info), c.name) << c.note;
    // The IMEI read comes after the decision on the model: one read for an accepted phone, none
    // for a refused one.
    EXPECT_EQ(sim.CommandsReceived(BK_CMD_NV_ITEM_READ), c.rc == MEC_ERROR_SUCCESS ? 1u : 0u) << c.note;
  }
}

// The shipped list, as a user's phones meet it.
TEST(SerialIdentify, ShippedListNamesTheProductLines) {
  // Uses the dev.xml from the source tree instead of a list made for the test, so a change to the
  // names or sets of these product lines shows up here. OTHER_1 must stay refused, which means the
  // shipped list cannot hold an allowed item without a model: such an item would fit every phone.
  ProgramFolder folder;
  fs::copy_file(velmar::test::SourceDir().string() + "/resources/dev.xml", folder.path() / "dev.xml");
  struct Case {
    const char* model;
    int type;
    const char* name;
  };
  for (const Case& c : {Case{"WCDMA_T62_V100", 1, "Velmar T62"}, Case{"WCDMA_T63_", 2, "Velmar T63"},
                        Case{"TD_T70_V3", 3, "Velmar T70"}, Case{"TD_T80_V1", 4, "Velmar T80"}}) {
    phonesim::PhoneSim sim(SerialPhone(c.model));
    Identified r = Identify(sim);
    EXPECT_EQ(r.rc, MEC_ERROR_SUCCESS) << c.model;
    EXPECT_EQ(r.info.nDeviceType, c.type) << c.model;
    EXPECT_EQ(DeviceNameText(r.info), c.name) << c.model;
  }
  phonesim::PhoneSim unknown(SerialPhone("OTHER_1"));
  EXPECT_EQ(Identify(unknown).rc, MEC_ERROR_DEVICE_NOT_SUPPORTED);
}

// The list is read without its document type: no entity is expanded, and
// a long name is cut whole characters short of the field.
TEST(SerialIdentify, ListTextIsTakenAsItStands) {
  // The secret file really exists, so an external entity that was expanded would put its text into
  // the device name. The first list also shows that an item matching by model wins over an earlier
  // item without one, because the name comes from the second item.
  ProgramFolder folder;
  folder.Write("secret.txt", "secret");
  std::string longName;
  // The 31 two-byte characters take 62 bytes. The three-byte character after them would end at
  // byte 65, beyond the 63 bytes the name field can hold before its terminator, so the cut falls
  // at 62 and not inside that character.
  for (int i = 0; i < 31; ++i) longName += "\xC3\xA9";  // 62 bytes
  longName += "\xE4\xB8\xAD";                             // a 3-byte character: 65 bytes
  folder.Write("dev.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE L [<!ENTITY x SYSTEM \"file://" +
                            (folder.path() / "secret.txt").string() +
                            "\"><!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
                            "<L><Item><DeviceName>&x;&b;</DeviceName></Item>"
                            "<Item><DeviceModel>TD_T7</DeviceModel><DeviceName>" +
                            longName + "</DeviceName><BusinessSet>3</BusinessSet></Item></L>");
  phonesim::PhoneSim sim(SerialPhone("TD_T7_V1"));
  Identified r = Identify(sim);
  ASSERT_EQ(r.rc, MEC_ERROR_SUCCESS);
  EXPECT_EQ(DeviceNameText(r.info), longName.substr(0, 62)) << "cut before the character that does not fit";

  fs::remove(folder.path() / "dev.xml");
  folder.Write("dev.xml", "<!DOCTYPE L [<!ENTITY x SYSTEM \"file://" + (folder.path() / "secret.txt").string() +
                            "\">]><L><Item><DeviceName>&x;</DeviceName></Item></L>");
  // No item names this model, so the item without a model applies and its unexpanded entity
  // reference becomes the name, character for character.
  phonesim::PhoneSim other(SerialPhone("TD_T7_V1"));
  r = Identify(other);
  ASSERT_EQ(r.rc, MEC_ERROR_SUCCESS);
  EXPECT_EQ(DeviceNameText(r.info), "&x;");
}

// The list is matched against the whole model the phone gives (less its
// control characters), also where the record keeps only 40 bytes of it.
TEST(SerialIdentify, ListMatchesTheWholeModel) {
  ProgramFolder folder;
  // The model is 7 + 40 = 47 bytes. The first item holds its first 40 bytes, exactly what the
  // record keeps, so matching against the record would pick "Cut" and type 3. Matching the whole
  // text finds the second item.
  const std::string model = "TD_T80_" + std::string(40, 'L');
  folder.Write("dev.xml", "<L><Item><DeviceModel>" + model.substr(0, 40) +
                              "</DeviceModel><DeviceName>Cut</DeviceName><BusinessSet>3</BusinessSet></Item>"
                              "<Item><DeviceModel>" + model +
                              "</DeviceModel><DeviceName>Who\tle</DeviceName><BusinessSet>4</BusinessSet></Item></L>");
  // The escape character after the seventh byte and the line end must be removed before the
  // comparison, or neither item would match. The tab in the list's own name is dropped in the same
  // way, which turns it into "Whole".
  phonesim::PhoneSim sim(SerialPhone(model.substr(0, 7) + "\x1b" + model.substr(7) + "\r\n"));
  Identified r = Identify(sim);
  ASSERT_EQ(r.rc, MEC_ERROR_SUCCESS);
  EXPECT_EQ(DeviceNameText(r.info), "Whole");
  EXPECT_EQ(r.info.nDeviceType, 4);
  EXPECT_EQ(DeviceModelText(r.info), model.substr(0, 40));
}

// Three outcomes of the IMEI read: a value, a phone that reports the item as missing, and a phone
// that refuses the command. Only the missing item makes the whole identification fail; a refused
// command still gives success.
TEST(SerialIdentify, ImeiRead) {
  ProgramFolder folder;
  folder.Write("dev.xml", kNeutralList);
  {
    phonesim::PhoneSim sim(SerialPhone("WCDMA_T62_V1"));
    EXPECT_EQ(Identify(sim).rc, MEC_ERROR_SUCCESS);
    auto nv = sim.LastCommand(BK_CMD_NV_ITEM_READ);
    ASSERT_TRUE(nv);
    EXPECT_EQ(nv->header.cls, BK_CLASS_NV_ITEM);
    EXPECT_EQ(nv->payload.size(), 133u);
    // The item number follows the first payload byte, low byte first: 550 is 0x0226, sent as 0x26
    // and 0x02.
    EXPECT_EQ(nv->payload[1] | (nv->payload[2] << 8), 550);
    EXPECT_TRUE(fs::exists(folder.path() / "Database" / "user.db")) << "the users database was opened";
  }
  {
    phonesim::PhoneModel m = SerialPhone("WCDMA_T62_V1");
    // Both the IMEI and item 550 are taken away, so the simulator has no source left for an answer
    // to this read.
    m.imei.clear();
    m.nvItems.erase(550);
    phonesim::PhoneSim sim(m);
    EXPECT_EQ(Identify(sim).rc, MEC_ERROR_ITEM_READ_REFUSED) << "the phone's status 5: no such item";
  }
  {
    phonesim::PhoneSim sim(SerialPhone("WCDMA_T62_V1"));
    sim.Refuse(BK_CMD_NV_ITEM_READ);
    EXPECT_EQ(Identify(sim).rc, MEC_ERROR_SUCCESS) << "a refused read counts as read without a value";
  }
}

// The port name is written into the record even when the port cannot be opened. "ADB" is a name of
// its own: it succeeds with type 5 although this test sets up no phone, so no device is contacted
// for it. The record is still required.
TEST(SerialIdentify, PortThatDoesNotOpen) {
  ProgramFolder folder;
  _MEC_DEVICE_INFO d{};
  EXPECT_EQ(GetDevInfoFromPort("/dev/no-such-port", &d), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(DevicePortText(d), "/dev/no-such-port");
  EXPECT_EQ(GetDevInfoFromPort(nullptr, &d), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(GetDevInfoFromPort("ADB", nullptr), MEC_ERROR_MISSING_ARGUMENT);
  _MEC_DEVICE_INFO adb{};
  EXPECT_EQ(GetDevInfoFromPort("ADB", &adb), MEC_ERROR_SUCCESS);
  EXPECT_EQ(adb.nDeviceType, 5);
  EXPECT_EQ(DevicePortText(adb), "ADB");
}

// ---- registry

namespace {

// The service's Enum key lists instance paths, and each path leads to a Device Parameters key with
// the port name. Instance 0 has no such key on purpose, instance 1 gets a usable port and instance
// 2 a very long one. The last two services have a count of zero and no count at all. Backslashes
// inside values are doubled again because the .reg format escapes them; those in key names are
// not.
const char kRegistry[] =
    "REGEDIT4\n\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\usbser\\Enum]\n"
    "\"Count\"=dword:00000003\n"
    "\"0\"=\"USB\\\\VID_1782&PID_4D00&MI_01\\\\6&1\"\n"
    "\"1\"=\"USB\\\\VID_1782&PID_4D00&MI_02\\\\6&2\"\n"
    "\"2\"=\"USB\\\\VID_1782&PID_4D00&MI_03\\\\6&3\"\n\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1782&PID_4D00&MI_02\\6&2\\Device Parameters]\n"
    "\"PortName\"=\"%PORT%\"\n\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1782&PID_4D00&MI_03\\6&3\\Device Parameters]\n"
    "\"PortName\"=\"%LONG%\"\n\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\empty\\Enum]\n"
    "\"Count\"=dword:00000000\n\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\nocount\\Enum]\n"
    "\"0\"=\"USB\\\\x\"\n";

// Both placeholders are six characters long, hence the fixed length. If one were missing from the
// template, find would return npos and replace would throw, so a broken template cannot pass
// unnoticed.
std::string RegistryText(const std::string& port, const std::string& longName) {
  std::string t = kRegistry;
  t.replace(t.find("%PORT%"), 6, port);
  t.replace(t.find("%LONG%"), 6, longName);
  return t;
}

}  // namespace

// The walk the dial-up side makes: the driver's instances, the first one
// with a port name, and the phone identified on that port.
TEST(RegistryLookup, DriverListToPhone) {
  ProgramFolder folder;
  folder.Write("dev.xml", kNeutralList);
  phonesim::PhoneSim sim(SerialPhone("WCDMA_T62_V7"));
  std::string pty = sim.OpenPty();
  // 259 characters and the terminator: the 520 bytes the read takes.
  folder.Write("Data/Registry.reg", RegistryText(pty, std::string(259, 'p')));

  HKEY key = nullptr;
  int count = 0;
  // The path ends in a backslash here and has none in the test of missing keys; both forms must be
  // accepted.
  ASSERT_EQ(OpenRegKeyCount(u"SYSTEM\\CurrentControlSet\\Services\\usbser\\Enum\\", &key, &count), MEC_ERROR_SUCCESS);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(count, 3);
  std::string port;
  // The loop ends as soon as a port is found. Instance 0 gives no name, instance 1 gives the
  // pseudo-terminal, and instance 2 is not visited; its long name is read separately at the end.
  for (int i = 0; i < count && port.empty(); ++i) {
    WCHAR instance[130] = {};
    ASSERT_TRUE(QueryRegIndexValue(key, i, instance)) << i;
    char name[255];
    // The buffer is filled with a visible character, so a port name written without its terminator
    // would make the later comparison fail.
    std::memset(name, 'Z', sizeof name);
    _MEC_ERROR rc = GetPortNameFromRegistry(instance, name);
    EXPECT_EQ(rc, i == 0 ? MEC_ERROR_REGISTRY_MISSING : MEC_ERROR_SUCCESS) << i;
    if (rc == MEC_ERROR_SUCCESS) port = name;
  }
  // With a count of 3 the valid indexes are 0 to 2. Index 3 and index -1 must both be turned down,
  // and a null buffer must not crash the call.
  EXPECT_FALSE(QueryRegIndexValue(key, 3, nullptr));
  WCHAR none[130];
  EXPECT_FALSE(QueryRegIndexValue(key, 3, none));
  EXPECT_FALSE(QueryRegIndexValue(key, -1, none));
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS) << "the key was left open for the caller";
  ASSERT_EQ(port, pty);

  _MEC_DEVICE_INFO d{};
  EXPECT_EQ(GetDevInfoFromPort(port.c_str(), &d), MEC_ERROR_SUCCESS);
  EXPECT_EQ(DeviceModelText(d), "WCDMA_T62_V7");

  char name[255];
  // The registry value has 259 characters and is read in full, but the caller's buffer holds 255
  // bytes, so the name is cut to 254 and still terminated.
  ASSERT_EQ(GetPortNameFromRegistry(u"USB\\VID_1782&PID_4D00&MI_03\\6&3", name), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::string(name), std::string(254, 'p')) << "254 bytes and the terminator";
}

TEST(RegistryLookup, MissingKeysAndEmptyLists) {
  ProgramFolder folder;
  // With its terminator, the 300-character name takes 301 * 2 = 602 bytes, more than the 520 the
  // read accepts. It is then reported as missing, unlike the 259-character name, which is read and
  // cut.
  folder.Write("Data/Registry.reg", RegistryText("/dev/ttyACM0", std::string(300, 'q')));
  // Both outputs start with values that are clearly not results, so the check for a null key
  // proves that the call cleared it. An existing key with a count of zero is told apart from a
  // missing key or a missing count by its error code.
  HKEY key = reinterpret_cast<HKEY>(1);
  int count = -1;
  EXPECT_EQ(OpenRegKeyCount(u"SYSTEM\\CurrentControlSet\\Services\\empty\\Enum", &key, &count),
            MEC_ERROR_NOTHING_OBTAINED);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(OpenRegKeyCount(u"SYSTEM\\CurrentControlSet\\Services\\nocount\\Enum", &key, &count),
            MEC_ERROR_REGISTRY_MISSING);
  EXPECT_EQ(OpenRegKeyCount(u"SYSTEM\\CurrentControlSet\\Services\\none\\Enum", &key, &count),
            MEC_ERROR_REGISTRY_MISSING);
  EXPECT_EQ(OpenRegKeyCount(nullptr, &key, &count), MEC_ERROR_MISSING_ARGUMENT);
  char name[255];
  EXPECT_EQ(GetPortNameFromRegistry(u"USB\\NONE\\1", name), MEC_ERROR_REGISTRY_MISSING);
  EXPECT_EQ(GetPortNameFromRegistry(nullptr, name), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(GetPortNameFromRegistry(u"USB\\VID_1782&PID_4D00&MI_03\\6&3", name), MEC_ERROR_REGISTRY_MISSING)
      << "a port name longer than 520 bytes is not read";
}

// ---- the adb device search

namespace {

// Filled by the search callback and read by the tests without a lock. That holds as long as the
// callback runs on the thread that called the search, which the first test checks through the
// recorded thread id.
struct Found {
  int calls = 0;
  std::vector<_MEC_DEVICE_INFO> devices;
  std::thread::id thread;
} g_found;

// Copies the records, so the tests can look at them after the search has returned. A count of zero
// gives an empty list but still counts as a call.
void OnDevicesFound(const _MEC_DEVICE_INFO* devices, int count) {
  ++g_found.calls;
  g_found.devices.assign(devices, devices + count);
  g_found.thread = std::this_thread::get_id();
}

// The callback and the current channel are global to the process, so each test registers the
// callback afresh and TearDown removes it and closes the channel the search left behind; otherwise
// one test's phone would stay current in the next.
class AdbSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    g_found = Found{};
    SetCallBackDeviceFound(OnDevicesFound, 0);
  }
  void TearDown() override {
    SetCallBackDeviceFound(nullptr, 1);
    CloseComPort();
  }
  // The phone's serial: "<host>:<port>".
  std::string Connect(phonesim::PhoneSim& sim, const std::string& host = "127.0.0.1") {
    int port = sim.ListenAdb();
    EXPECT_GT(port, 0);
    std::string why;
    EXPECT_TRUE(server_.Connect(port, &why, host)) << why;
    return host + ":" + std::to_string(port);
  }

  // Must be declared before folder_: members are built in declaration order, and the folder's
  // settings are made from this server's ConfigSection().
  phonesim::AdbTestServer server_;
  ProgramFolder folder_{server_.ConfigSection()};
};

}  // namespace

TEST_F(AdbSearch, PhonesInStateDeviceAreListed) {
  ASSERT_TRUE(server_.Start());
  phonesim::PhoneSim phone(phonesim::Fixture("android.phone"));
  std::string serial = Connect(phone);
  phonesim::PhoneSim offline(phonesim::Fixture("android.phone"));
  // Has to be set before the connection, so that the phone never completes the adb handshake and
  // stays offline. This is also why the connection is made without waiting for it.
  offline.Adb().SetSilent(true);
  int offlinePort = offline.ListenAdb();
  server_.ConnectWithoutWaiting(offlinePort);
  // Makes sure adb really lists the second phone. Without this, a search that finds one device
  // could simply mean the second had never been connected.
  ASSERT_EQ(server_.StateOf("127.0.0.1:" + std::to_string(offlinePort)), "offline");

  ASSERT_EQ(SearchDevice(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_found.calls, 1);
  EXPECT_EQ(g_found.thread, std::this_thread::get_id());
  ASSERT_EQ(g_found.devices.size(), 1u);
  const _MEC_DEVICE_INFO& d = g_found.devices[0];
  EXPECT_EQ(d.uSize, 240u);
  EXPECT_EQ(DeviceNameText(d), serial);
  EXPECT_EQ(DevicePortText(d), "ADB");
  EXPECT_EQ(d.nDeviceType, 5);
  EXPECT_EQ(d.nCmdVersion, 0);
  EXPECT_EQ(DeviceModelText(d), "QA8_CN1") << "ro.product.model, whole";
  EXPECT_EQ(DeviceIdText(d), "864211030455551");

  // The search left the phone as the adb device: a pull reaches it, byte
  // for byte.
  auto reply = std::make_unique<_BK_RES_T>();
  // The phone path contains a blank, so both paths go into the request in double quotes; without
  // them the blank would split the path in two.
  fs::path copy = folder_.path() / "photo.jpg";
  ASSERT_EQ(phonetransport::SendAdbRequest(jobrunner::ADB_PULL,
                                           velmar::Utf8ToUtf16("\"/sdcard/DCIM/photo one.jpg\" \"" + copy.string() + "\""),
                                           0, *reply),
            MEC_ERROR_SUCCESS);
  EXPECT_EQ(reply->byResult, 1);
  EXPECT_EQ(velmar::test::ReadFile(copy), phone.Adb().State().ReadFile("/sdcard/DCIM/photo one.jpg")->bytes);
}

// Start() is deliberately not called, so the search itself has to bring the server up. Having no
// callback is an error, but only after the list was read; having no phone is a success, reported
// by one call with a count of zero.
TEST_F(AdbSearch, ServerNotRunningIsStartedAndNoPhoneGivesCountZero) {
  SetCallBackDeviceFound(nullptr, 1);
  EXPECT_EQ(SearchAdbDevice(), MEC_ERROR_NOT_SUPPORTED) << "the list was read, but nobody takes it";
  EXPECT_EQ(server_.Run({"-H", "127.0.0.1", "devices"}).exitCode, 0) << "the server runs now";
  SetCallBackDeviceFound(OnDevicesFound, 0);
  EXPECT_EQ(SearchAdbDevice(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_found.calls, 1);
  EXPECT_TRUE(g_found.devices.empty());
}

// A client that cannot be run must not look like an empty list: the callback stays silent, whereas
// a list without phones calls it once.
TEST_F(AdbSearch, ListThatCannotBeReadGivesTwo) {
  folder_.Write("App.Config.ini", "[ADB_SECTION]\nADB_PATH=/no/such/adb\n");
  EXPECT_EQ(SearchDevice(), MEC_ERROR_NOTHING_OBTAINED);
  EXPECT_EQ(g_found.calls, 0);
}

// The device id comes from the phone: one printable line of at most 39
// characters, stored as it stands.
TEST_F(AdbSearch, DeviceIdIsBoundedAndStoredAsItStands) {
  ASSERT_TRUE(server_.Start());
  phonesim::PhoneModel m = phonesim::Fixture("android.phone");
  // Without its control characters the first line reads up to "--" in 30 characters, "[2J" brings
  // it to 33 and "end of" to 39, where it is cut. The quote and the SQL text stay in, and the
  // second line is dropped.
  m.files["/data/oma/did"] = "86'); DROP TABLE deviceInfo;--\x01\x1b[2J\tend of a very long id\r\nsecond line\n";
  m.properties["ro.product.model"] = "AB";
  phonesim::PhoneSim phone(m);
  Connect(phone);
  ASSERT_EQ(SearchDevice(), MEC_ERROR_SUCCESS);
  ASSERT_EQ(g_found.devices.size(), 1u);
  const _MEC_DEVICE_INFO& d = g_found.devices[0];
  std::string id = DeviceIdText(d);
  EXPECT_EQ(id, "86'); DROP TABLE deviceInfo;--[2Jend of");
  EXPECT_EQ(id.size(), 39u);
  EXPECT_EQ(DeviceModelText(d), "AB") << "a short model, whole";

  CBI_DBOP store;
  ASSERT_EQ(store.OpenDB(MEC_MODULE_USERS), MEC_ERROR_SUCCESS);
  _MEC_IMEI_INFO link{};
  // The structure is zeroed and the copy leaves out the last byte, so the text is always
  // terminated. The store gives back 31 of the 39 characters; had the id been run as SQL, the
  // table would be gone and reading it back would fail.
  std::strncpy(link.IMEI, id.c_str(), sizeof link.IMEI - 1);
  std::strcpy(link.deviceName, DeviceNameText(d).c_str());
  ASSERT_EQ(store.AddDeviceInfo(&link), MEC_ERROR_SUCCESS);
  _MEC_IMEI_INFO back{};
  ASSERT_EQ(store.GetFirstDevice("", &back), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::string(back.IMEI), id.substr(0, 31));
  store.CloseDB(MEC_MODULE_USERS);
}

// A device id of many bytes stays in its own field, cut at a character:
// what follows it is the related user's name, which the main program keeps.
TEST_F(AdbSearch, ALongDeviceIdNeverReachesTheRelatedUsersName) {
  ASSERT_TRUE(server_.Start());
  phonesim::PhoneModel m = phonesim::Fixture("android.phone");
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "\xc3\xa9";  // 30 characters, 60 bytes
  m.files["/data/oma/did"] = wide + "\n";
  phonesim::PhoneSim phone(m);
  Connect(phone);
  ASSERT_EQ(SearchDevice(), MEC_ERROR_SUCCESS);
  ASSERT_EQ(g_found.devices.size(), 1u);
  const _MEC_DEVICE_INFO& d = g_found.devices[0];
  // The field takes at most 39 bytes of text, but byte 39 is the first half of the twentieth
  // character, so the cut falls at 38 bytes, or 19 whole characters.
  EXPECT_EQ(DeviceIdText(d), wide.substr(0, 38));
  // Compares the field's full size, zeros included, because a comparison as a C string would miss
  // bytes written after the first zero.
  EXPECT_EQ(std::string(d.szRelatedUser, sizeof d.szRelatedUser), std::string(sizeof d.szRelatedUser, '\0'));
}

// Texts a phone gives are shown as they stand, less their control
// characters; a serial is used whole, and one the record cannot hold whole
// leaves its phone out of the list rather than naming another device.
TEST_F(AdbSearch, PhoneTextsAreShownWholeAndSerialsKeptWhole) {
  ASSERT_TRUE(server_.Start());
  phonesim::PhoneModel m = phonesim::Fixture("android.phone");
  m.properties["ro.product.model"] = "ABC\x1b[2J_X1\x07\t\r\r";
  phonesim::PhoneSim wireless(m);
  std::string serial = Connect(wireless, phonesim::AdbTestServer::LongLoopbackHost(50));
  // The two bounds keep the case meaningful: the serial is too long for a 40-byte buffer but still
  // fits the 64-byte name field. The second phone's longer host takes its serial past that limit,
  // so it is left out.
  ASSERT_GT(serial.size(), 39u);
  ASSERT_LT(serial.size(), 64u);
  phonesim::PhoneSim tooLong(phonesim::Fixture("android.phone"));
  Connect(tooLong, phonesim::AdbTestServer::LongLoopbackHost(60));

  ASSERT_EQ(SearchDevice(), MEC_ERROR_SUCCESS);
  ASSERT_EQ(g_found.devices.size(), 1u) << "a serial of more than 63 bytes does not fit the record";
  const _MEC_DEVICE_INFO& d = g_found.devices[0];
  EXPECT_EQ(DeviceNameText(d), serial);
  EXPECT_EQ(DeviceModelText(d), "ABC[2J_X1") << "read from the phone its whole serial names";
  EXPECT_EQ(DeviceIdText(d), "864211030455551");

  // The serial as the facade hands it on when the user picks the phone.
  SetGlableDevice(serial.c_str());
  WCHAR value[40] = {};
  // The property can only come back if the full serial reaches adb, since a shortened one would
  // name no connected device.
  EXPECT_EQ(AdbReadProperty(1, value), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(value), u"Velmar Test");
}
