/*
 * Calls emit_vcard_content with a field kind, a set of bits and a text, and checks the node that
 * comes back. Describe flattens a node into one string, so a table row can state name, text kind
 * and children in list order as a single literal. Built nodes belong to the caller and go back
 * through free_field_list. The last test repeats builds under a growing allocation limit, set
 * through FailAllocationsAfter and lifted with -1 after each call, to show that a failed build
 * hands out nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/types/CardFormats.h"
#include "device/store/cardformats/FieldNodeBuilder.h"

namespace {

// "NAME[textkind]:text" for a plain node, "NAME[textkind]{CHILD=text|...}"
// for a composite one, children in list order. Checks the value record's
// invariants on the way.
std::string Describe(const TC_PBK_FIELD* node) {
  std::string out = node->pszName;
  const TC_PBK_VALUE* v = node->pValue;
  out += "[" + std::to_string(v->nTextKind) + "]";
  EXPECT_EQ(v->nReserved, 0);
  // The builder returns one unlinked node; only the children of a composite node form a list.
  EXPECT_EQ(node->pNext, nullptr);
  if (!node->bComposite) {
    const char* text = static_cast<const char*>(v->pData);
    // nLength counts the bytes of the text without its terminator.
    EXPECT_EQ(v->nLength, static_cast<int32_t>(std::char_traits<char>::length(text)));
    return out + ":" + text;
  }
  // For a composite node nLength is 16 whatever the number of children, even with none as in the
  // ";" name row. It must not be read as a count or a text length.
  EXPECT_EQ(v->nLength, 16);
  out += "{";
  // pData has two meanings: bComposite decides whether it is the text or the head of the child
  // list, so the flag must be tested before the cast.
  for (auto* c = static_cast<const TC_PBK_FIELD*>(v->pData); c; c = c->pNext) {
    // Nesting stops at one level, and the children take over the text kind of their parent.
    EXPECT_FALSE(c->bComposite);
    EXPECT_EQ(c->pValue->nTextKind, v->nTextKind);
    EXPECT_EQ(c->pValue->nLength, static_cast<int32_t>(std::char_traits<char>::length(
                                      static_cast<const char*>(c->pValue->pData))));
    out += std::string(c->pszName) + "=" + static_cast<const char*>(c->pValue->pData);
    if (c->pNext) out += "|";
  }
  return out + "}";
}

struct BuildCase {
  int32_t kind;
  // 0x20 only turns text kind 8 into 5. The other bits are matched as one value: 0x2 is CELL, 0x4
  // is WORK and 0x6 is CELL;WORK, but 0x7 has no name and gives plain TEL. 0x100 and 0x2000 are
  // dropped beside another type: 0x2103 leaves 0x3, CELL;HOME, while 0x2110 leaves 0x10, which has
  // no name.
  uint32_t bits;
  // Must not be null, because the trace message appends it to a string.
  const char* text;
  const char* expected;  // null: result 0, nothing built
};

// Composite texts are split at unescaped semicolons and empty parts mostly give no child. In an
// address the first six parts have fixed places and the rest is the label, kept even when empty:
// "A;B" gives COUNTRY=A and LABEL=B, and an eighth part stays in the label as "g;h". Without a
// separator the whole text is the street, the given name or the organisation's name. A name part
// that is exactly "null" counts as empty, but only when there is a separator.
const BuildCase kCases[] = {
    // Telephone: the bits select a name only as a whole; the charset bit only marks the text.
    {2, 0x22, "123", "TEL;CELL[5]:123"},
    {2, 0x2, "123", "TEL;CELL[8]:123"},
    {2, 0x1, "1", "TEL;HOME[8]:1"},
    {2, 0x3, "1", "TEL;CELL;HOME[8]:1"},
    {2, 0x4, "1", "TEL;WORK[8]:1"},
    {2, 0x5, "1", "TEL;WORK;HOME[8]:1"},
    {2, 0x6, "1", "TEL;CELL;WORK[8]:1"},
    {2, 0x8, "1", "TEL;FAX[8]:1"},
    {2, 0x9, "1", "TEL;FAX;HOME[8]:1"},
    {2, 0xC, "1", "TEL;FAX;WORK[8]:1"},
    {2, 0x100, "1", "TEL;PREF[8]:1"},
    {2, 0x200, "1", "TEL;PAGER[8]:1"},
    {2, 0x204, "1", "TEL;PAGER;WORK[8]:1"},
    {2, 0x400, "1", "TEL;CAR[8]:1"},
    {2, 0x800, "1", "TEL;OTHER[8]:1"},
    {2, 0x1000, "1", "TEL;ASSISTANT[8]:1"},
    {2, 0x2000, "1", "TEL;VOICE[8]:1"},
    {2, 0x200000, "1", "TEL;MAIN[8]:1"},
    {2, 0x200004, "1", "TEL;MAIN;WORK[8]:1"},
    {2, 0x400000, "1", "TEL;ISDN[8]:1"},
    {2, 0x800000, "1", "TEL;RADIO[8]:1"},
    {2, 0x1000000, "1", "TEL;TELEX[8]:1"},
    {2, 0x2000000, "1", "TEL;TTYTDD[8]:1"},
    {2, 0x4000000, "1", "TEL;MMS[8]:1"},
    {2, 0x0, "", "TEL[8]:"},
    {2, 0x7, "1", "TEL[8]:1"},
    {2, 0xA, "1", "TEL[8]:1"},
    {2, 0x10, "1", "TEL[8]:1"},
    // PREF and VOICE beside another type give way to it.
    {2, 0x102, "1", "TEL;CELL[8]:1"},
    {2, 0x2004, "1", "TEL;WORK[8]:1"},
    {2, 0x2103, "1", "TEL;CELL;HOME[8]:1"},
    {2, 0x2100, "1", "TEL;VOICE[8]:1"},
    {2, 0x2110, "1", "TEL[8]:1"},
    {3, 0x8000100, "a@b", "EMAIL;INTERNET[8]:a@b"},
    {6, 0x104, "x", "ADR;WORK[8]{STREET=x}"},
    {2, 0x42, "1", "TEL[8]:1"},
    // E-mail, web, instant messaging.
    {3, 0x1, "a@b", "EMAIL;HOME[8]:a@b"},
    {3, 0x2, "a@b", "EMAIL;CELL[8]:a@b"},
    {3, 0x4, "a@b", "EMAIL;WORK[8]:a@b"},
    {3, 0x8000000, "a@b", "EMAIL;INTERNET[8]:a@b"},
    {3, 0x3, "a@b", "EMAIL[8]:a@b"},
    {3, 0x21, "a@b", "EMAIL;HOME[5]:a@b"},
    {4, 0x1, "u", "URL;HOME[8]:u"},
    {4, 0x4, "u", "URL;WORK[8]:u"},
    {4, 0x2, "u", "URL[8]:u"},
    {11, 0x4000, "q", "IM;QQ[8]:q"},
    {11, 0x8000, "q", "IM;MSN[8]:q"},
    {11, 0x10000, "q", "IM;AIM[8]:q"},
    {11, 0x20000, "q", "IM;SKYPE[8]:q"},
    {11, 0x40000, "q", "IM;GOOGLETALK[8]:q"},
    {11, 0x80000, "q", "IM;ICQ[8]:q"},
    {11, 0x100000, "q", "IM;JABBER[8]:q"},
    {11, 0x10000000, "q", "IM;YAHOO[8]:q"},
    {11, 0x4000 | 0x8000, "q", "IM[8]:q"},
    // Kinds that ignore the bits keep the text as given.
    {5, 0xFFFF, "1990-13-45", "BDAY[5]:1990-13-45"},
    {8, 0x4, "line", "NOTE[8]:line"},
    {9, 0x0, "Boss", "TITLE[8]:Boss"},
    {15, 0x1, "Bob", "NICKNAME[8]:Bob"},
    // Kinds that make no node.
    {0, 0, "x", nullptr},
    {10, 0, "x", nullptr},
    {12, 0, "x", nullptr},
    {13, 0, "x", nullptr},
    {14, 0, "x", nullptr},
    {16, 0, "x", nullptr},
    {-1, 0, "x", nullptr},
    // Name: family ";" given ";" ...
    {1, 0, "John", "N[8]{GIVENNAME=John}"},
    {1, 0x20, "Doe;John;;;", "N[5]{GIVENNAME=John|FAMILYNAME=Doe}"},
    {1, 0, "Doe;John;", "N[8]{GIVENNAME=John|FAMILYNAME=Doe}"},
    {1, 0, "Doe;John", "N[8]{GIVENNAME=John|FAMILYNAME=Doe}"},
    {1, 0, "Do\\;e;Jo\\;hn;x", "N[8]{GIVENNAME=Jo;hn|FAMILYNAME=Do;e}"},
    {1, 0, "Cher\\;", "N[8]{GIVENNAME=Cher;}"},
    {1, 0, "Doe;;John", "N[8]{FAMILYNAME=Doe}"},
    {1, 0, "null;John;", "N[8]{GIVENNAME=John}"},
    {1, 0, "Null;John;", "N[8]{GIVENNAME=John|FAMILYNAME=Null}"},
    {1, 0, "null", "N[8]{GIVENNAME=null}"},
    {1, 0, ";John;", "N[8]{GIVENNAME=John}"},
    {1, 0, ";", "N[8]{}"},
    {1, 0, "", "N[8]{GIVENNAME=}"},
    // Organisation: backslash, backslash, ";" is an escaped semicolon.
    {7, 0, "Acme;Sales", "ORG[8]{ORG;UNIT=Sales|ORG;NAME=Acme}"},
    {7, 0, "A\\\\;B", "ORG[8]{ORG;NAME=A;B}"},
    {7, 0, "A\\\\;B;C\\\\;D", "ORG[8]{ORG;UNIT=C;D|ORG;NAME=A;B}"},
    {7, 0, "A\\;B", "ORG[8]{ORG;NAME=A;B}"},
    {7, 0, "A\\;B;C\\\\;D", "ORG[8]{ORG;UNIT=C;D|ORG;NAME=A;B}"},
    {7, 0, ";Sales", "ORG[8]{ORG;UNIT=Sales}"},
    {7, 0, "Acme;Sales;East", "ORG[8]{ORG;UNIT=Sales;East|ORG;NAME=Acme}"},
    {7, 0, "Acme;", "ORG[8]{ORG;UNIT=|ORG;NAME=Acme}"},
    {7, 0x24, "", "ORG[5]{ORG;NAME=}"},
    // Address: country, province, city, street, post box, post code, label.
    {6, 0x1, "C;P;Ci;S;PB;PC;L",
     "ADR;HOME[8]{LABEL=L|POSTCODE=PC|POSTBOX=PB|STREET=S|CITY=Ci|PROVINCE=P|COUNTRY=C}"},
    {6, 0x4, ";;;Main St;;;", "ADR;WORK[8]{LABEL=|STREET=Main St}"},
    {6, 0x21, "Main St", "ADR;HOME[5]{STREET=Main St}"},
    {6, 0x5, "Main St", "ADR[8]{STREET=Main St}"},
    {6, 0, "A;B", "ADR[8]{LABEL=B|COUNTRY=A}"},
    {6, 0, "a;b;c;d;e;f;g;h", "ADR[8]{LABEL=g;h|POSTCODE=f|POSTBOX=e|STREET=d|CITY=c|PROVINCE=b|COUNTRY=a}"},
    {6, 0, ";;;;;;", "ADR[8]{LABEL=}"},
    {6, 0, "", "ADR[8]{STREET=}"},
};

TEST(FieldNodeBuilder, KindBitsAndTextGiveTheNode) {
  for (const BuildCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.bits) + " \"" + c.text + "\"");
    TC_PBK_FIELD sentinel{};
    // Starting from a real address tells an untouched output apart from one that was set to null.
    TC_PBK_FIELD* node = &sentinel;
    int32_t result = emit_vcard_content(c.kind, c.bits, c.text, &node);
    if (!c.expected) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(node, &sentinel);
      continue;
    }
    // Describe reads through the node, so a failed build must end the test here.
    ASSERT_EQ(result, 1);
    EXPECT_EQ(Describe(node), c.expected);
    free_field_list(node);
  }
}

TEST(FieldNodeBuilder, TextIsCopiedIntoABlockOfItsOwn) {
  char text[] = "0123";
  TC_PBK_FIELD* node = nullptr;
  ASSERT_EQ(emit_vcard_content(2, 0x2, text, &node), 1);
  // Changing the caller's buffer after the call would show in the node if it had kept the pointer.
  text[0] = 'X';
  EXPECT_STREQ(static_cast<const char*>(node->pValue->pData), "0123");
  // The name the builder picks for 0x2 is also one the id lookup knows.
  EXPECT_EQ(map_field_name_to_id(node->pszName), 0xFF06u);
  free_field_list(node);
}

TEST(FieldNodeBuilder, NullArgumentsBuildNothing) {
  TC_PBK_FIELD* node = nullptr;
  EXPECT_EQ(emit_vcard_content(2, 0, nullptr, &node), 0);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(emit_vcard_content(2, 0, "1", nullptr), 0);
  free_field_list(nullptr);
}

// Every allocation of the biggest node fails in turn: no result, no node and
// (LeakSanitizer checks at exit) nothing left allocated.
TEST(FieldNodeBuilder, FailedAllocationLeavesNoHalfBuiltNode) {
  // One text for each composite kind and one plain node. The expected string is not used here,
  // hence the null.
  const BuildCase fullCases[] = {{6, 0x1, "C;P;Ci;S;PB;PC;L", nullptr}, {1, 0, "Doe;John;", nullptr},
                                 {7, 0, "Acme;Sales", nullptr}, {2, 0x2, "123", nullptr}};
  for (const BuildCase& c : fullCases) {
    int budget = 0;
    // The limit grows by one until the build succeeds, so the failure moves one allocation further
    // each time.
    for (;; ++budget) {
      // Ends the loop if the build never succeeds. It stands before the limit is set, so leaving
      // the test here cannot leave allocations failing.
      ASSERT_LT(budget, 100);
      velmar::cards::testing::FailAllocationsAfter(budget);
      TC_PBK_FIELD sentinel{};
      TC_PBK_FIELD* node = &sentinel;
      int32_t result = emit_vcard_content(c.kind, c.bits, c.text, &node);
      // Lifted before the result is looked at, so that the checks and the release below run with
      // normal allocation.
      velmar::cards::testing::FailAllocationsAfter(-1);
      if (result == 1) {
        free_field_list(node);
        break;
      }
      EXPECT_EQ(result, 0) << c.text << " budget " << budget;
      EXPECT_EQ(node, &sentinel) << c.text << " budget " << budget;
    }
    EXPECT_GT(budget, 2) << c.text;  // every step of the build was made to fail once
  }
}

}  // namespace
