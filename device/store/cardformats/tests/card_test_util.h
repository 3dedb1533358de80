#pragma once
// Helpers shared by the card-format tests: contacts built through the node
// builder and field lists written out as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/types/CardFormats.h"
#include "tools/testsupport/TestSupport.h"

namespace cardtest {

struct FieldSpec {
  int32_t kind;
  uint32_t bits;
  std::string text;
};

// A contact that owns its field list; fields stay in the order given.
class Contact : public PbkEntryHolder {
 public:
  explicit Contact(_MEC_LOCATION location = MEC_LOCATION_PC, std::vector<FieldSpec> fields = {})
      : PbkEntryHolder(location) {
    for (const FieldSpec& f : fields) EXPECT_TRUE(Append(f.kind, f.bits, f.text.c_str())) << f.text;
  }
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

using velmar::test::ReadFile;
using velmar::test::TempDir;
using velmar::test::WriteFile;

}  // namespace cardtest
