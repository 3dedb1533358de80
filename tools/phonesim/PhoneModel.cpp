/*
 * Fixture text becomes a PhoneModel in two passes. The first cuts lines into sections and
 * key/value entries and keeps them in file order; the second goes over the sections and fills the
 * model's own fields from the names it knows. The file-system, message and record readers then
 * take their turn, and what is derived from several fields (device type, SIM presence, item 550)
 * is worked out last, when no section can change it any more. A failure comes back as false with a
 * reason in the error text, and the model may then be partly filled.
 */
#include "tools/phonesim/PhoneModel.h"

#include "tools/phonesim/FixtureValues.h"
#include "tools/phonesim/PhoneFileSystem.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace phonesim {

namespace {

// Blank input gives an empty string. The carriage return is in the set so that a fixture with CRLF
// line ends reads the same.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// A value without a known prefix is refused. A bare "hex:" or "text:" is valid and gives no bytes;
// after a bad hex group, `out` still holds the bytes before it.
bool ParseItemValue(const std::string& v, std::vector<uint8_t>& out) {
  out.clear();
  if (v.rfind("text:", 0) == 0) {
    std::string t = v.substr(5);
    out.assign(t.begin(), t.end());
    return true;
  }
  if (v.rfind("hex:", 0) == 0) {
    std::istringstream in(v.substr(4));
    std::string byte;
    while (in >> byte) {
      long long b = 0;
      // Each blank-separated group is one byte: "0a" is passed on as "0x0a" with the bounds 0 and
      // 255. Bytes must therefore stand apart, since "ffd8" would be one number far above 255.
      if (!ParseInt("0x" + byte, 0, 255, b)) return false;
      out.push_back(static_cast<uint8_t>(b));
    }
    return true;
  }
  return false;
}

bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

// Takes the prefixes that only files have and leaves "text:" and "hex:" to ParseItemValue.
// "line:abc" gives four bytes, the last a line feed.
bool ParseFileValue(const std::string& v, const std::string& baseDir, std::string& out) {
  std::vector<uint8_t> bytes;
  if (v.rfind("line:", 0) == 0) {
    out = v.substr(5) + "\n";
    return true;
  }
  if (v.rfind("zeros:", 0) == 0) {
    long long n = 0;
    // The limit of 64 << 20 is 67108864 bytes, so a mistyped count cannot ask for a huge buffer.
    if (!ParseInt(v.substr(6), 0, 64 << 20, n)) return false;
    out.assign(static_cast<size_t>(n), '\0');
    return true;
  }
  if (v.rfind("file:", 0) == 0) return ReadWhole(baseDir + "/" + v.substr(5), out);
  if (!ParseItemValue(v, bytes)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

// With a repeated key the first entry wins. The pointer refers into `entries` and holds only until
// they change.
const std::string* Section::Find(const std::string& key) const {
  for (const auto& [k, v] : entries)
    if (k == key) return &v;
  return nullptr;
}

bool ParsePhoneModel(const std::string& text, PhoneModel& model, std::string& error, const std::string& baseDir) {
  model = PhoneModel{};
  model.baseDir = baseDir;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  // Reads `lineNo` at the moment of the call, so a later pass can point it at an entry's own line
  // first.
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) return fail("malformed section header");
      model.sections.push_back(Section{Trim(line.substr(1, line.size() - 2)), lineNo, {}});
      continue;
    }
    // Only the first "=" splits, so "a = b=c" has the key "a" and the value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected key = value");
    if (model.sections.empty()) return fail("entry before the first section");
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    // A comment may follow a value after " #".
    size_t hash = value.find(" #");
    // A "#" without a blank before it stays: "a#b" is kept whole, while "a #b" becomes "a".
    if (hash != std::string::npos) value = Trim(value.substr(0, hash));
    model.sections.back().entries.emplace_back(key, value);
    // Grows in step with `entries`, so one index serves both lists.
    model.sections.back().entryLines.push_back(lineNo);
  }

  // Unknown section names pass without an error here, as they stay in `sections` for other
  // readers. When a section repeats, later values replace earlier ones.
  for (const auto& s : model.sections) {
    if (s.name == "phone") {
      for (size_t e = 0; e < s.entries.size(); ++e) {
        const auto& [k, v] = s.entries[e];
        lineNo = s.entryLines[e];
        long long n = 0;
        if (k == "model") model.model = v;
        else if (k == "command_set") {
          if (!ParseInt(v, 0, 2, n)) return fail("command_set must be 0, 1 or 2");
          model.commandSet = static_cast<int>(n);
        } else if (k == "imei") model.imei = v;
        else if (k == "imsi") model.imsi = v;
        else if (k == "sim1") model.sim1 = v;
        else if (k == "sim2") model.sim2 = v;
        else if (k == "network") {
          if (!ParseInt(v, 0, 255, n)) return fail("network must be a number");
          model.network = static_cast<int>(n);
        } else {
          return fail("unknown key '" + k + "' in [phone]");
        }
      }
    } else if (s.name == "nv") {
      for (size_t e = 0; e < s.entries.size(); ++e) {
        const auto& [k, v] = s.entries[e];
        lineNo = s.entryLines[e];
        long long item = 0;
        std::vector<uint8_t> bytes;
        if (!ParseInt(k, 0, 0xFFFF, item)) return fail("item number expected");
        if (!ParseItemValue(v, bytes) || bytes.size() > 128) return fail("item value must be text:... or hex:..., at most 128 bytes");
        model.nvItems[static_cast<uint16_t>(item)] = bytes;
      }
    } else if (s.name == "adb") {
      for (const auto& [k, v] : s.entries) {
        long long n = 0;
        if (k != "broadcast_result") return fail("unknown key '" + k + "' in [adb]");
        if (!ParseInt(v, INT32_MIN, INT32_MAX, n)) return fail("broadcast_result must be a number");
        model.broadcastResult = static_cast<int>(n);
      }
    } else if (s.name == "properties") {
      for (const auto& [k, v] : s.entries) model.properties[k] = v;
    } else if (s.name == "files") {
      for (const auto& [k, v] : s.entries) {
        if (k.empty() || k[0] != '/') return fail("file paths start with /");
        if (!ParseFileValue(v, baseDir, model.files[k]))
          return fail("file content must be line:, text:, hex:, zeros:N or file:NAME (readable)");
      }
    }
  }
  // Parsed only to report mistakes while the fixture loads; the settings themselves are dropped on
  // return.
  FileSystemSettings fileSystem;
  if (!ReadFileSystemSettings(model, fileSystem, error)) return false;
  if (!ParseMessageSections(model.sections, baseDir, model.messageStore, error)) return false;
  if (!ParseRecordSections(model.sections, baseDir, model.recordStore, error)) return false;
  // Has to follow the loop above, because DeviceType and HasSim read the model text, the SIM
  // states and the properties it fills in.
  model.recordStore.ownFieldSizes = TypeFieldSizes(DeviceType(model), HasSim(model, 1), HasSim(model, 2));
  // An item 550 given under [nv] wins over the imei, whichever section comes first. The item holds
  // the digits as text, one byte each.
  if (!model.imei.empty() && !model.nvItems.count(550))
    model.nvItems[550] = std::vector<uint8_t>(model.imei.begin(), model.imei.end());
  return true;
}

// The sections are asked before the model text, so even an empty [adb] makes an Android phone.
// "WCDMA_T62_V100" matches by prefix and gives 1; "WCDMA_T63_" must match exactly, so with
// anything after it the answer is 3.
int DeviceType(const PhoneModel& model) {
  for (const Section& s : model.sections)
    if (s.name == "adb" || s.name == "properties") return 5;
  if (model.model.rfind("WCDMA_T62_", 0) == 0) return 1;
  if (model.model == "WCDMA_T63_") return 2;
  return 3;
}

// An Android phone's sim1 and sim2 are ignored in favour of its properties, and a missing property
// means no card. Any state other than empty or "ABSENT" counts as a card, and a slot other than 1
// is read as the second.
bool HasSim(const PhoneModel& model, int slot) {
  std::string state = slot == 1 ? model.sim1 : model.sim2;
  if (DeviceType(model) == 5) {
    auto it = model.properties.find(slot == 1 ? "gsm.sim.state" : "gsm.sim.state_2");
    state = it == model.properties.end() ? std::string() : it->second;
  }
  return !state.empty() && state != "ABSENT";
}

bool LoadPhoneModel(const std::string& path, PhoneModel& model, std::string& error) {
  std::string text;
  if (!ReadWhole(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  // "dir/a.phone" gives "dir" and a bare name gives "."; for "/a.phone" the folder is empty, which
  // still works because "/" is put before each "file:" name.
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  if (!ParsePhoneModel(text, model, error, dir)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

PhoneModel Fixture(const std::string& name) {
  PhoneModel model;
  std::string error;
  if (!LoadPhoneModel(std::string(PHONESIM_FIXTURE_DIR) + "/" + name, model, error)) {
    fprintf(stderr, "phonesim: %s\n", error.c_str());
    abort();
  }
  return model;
}

}  // namespace phonesim
