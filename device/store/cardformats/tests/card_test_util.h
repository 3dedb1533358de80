#pragma once
// Helpers shared by the card-format tests: contacts built through the node
// builder, field lists written out as text, and a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "device/store/cardformats/CardFormats.h"

namespace cardtest {

struct FieldSpec {
  int32_t kind;
  uint32_t bits;
  std::string text;
};

// A contact that owns its field list; fields stay in the order given.
class Contact {
 public:
  explicit Contact(_MEC_LOCATION location = MEC_LOCATION_PC, std::vector<FieldSpec> fields = {}) {
    entry.eLocation = location;
    TC_PBK_FIELD** tail = &entry.pFieldList;
    for (const FieldSpec& f : fields) {
      TC_PBK_FIELD* node = nullptr;
      EXPECT_EQ(emit_vcard_content(f.kind, f.bits, f.text.c_str(), &node), 1) << f.text;
      if (!node) continue;
      *tail = node;
      tail = &node->pNext;
    }
  }
  ~Contact() { free_field_list(entry.pFieldList); }
  Contact(const Contact&) = delete;
  Contact& operator=(const Contact&) = delete;

  TC_PBK_ENTRY entry{};
};

// One line per node in list order: "NAME:text" or "NAME{CHILD=text|...}".
inline std::vector<std::string> Describe(const TC_PBK_FIELD* list) {
  std::vector<std::string> out;
  for (const TC_PBK_FIELD* n = list; n; n = n->pNext) {
    std::string s = n->pszName;
    if (!n->bComposite) {
      s += ":" + std::string(static_cast<const char*>(n->pValue->pData));
    } else {
      s += "{";
      for (auto* c = static_cast<const TC_PBK_FIELD*>(n->pValue->pData); c; c = c->pNext) {
        s += std::string(c->pszName) + "=" + static_cast<const char*>(c->pValue->pData);
        if (c->pNext) s += "|";
      }
      s += "}";
    }
    out.push_back(s);
  }
  return out;
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("cardformats-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

}  // namespace cardtest
