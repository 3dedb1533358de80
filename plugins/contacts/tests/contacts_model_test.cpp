// The contacts window's rules without a window: what a selection enables,
// what a relayed key does, how a group is named and drawn, the name order,
// what a SIM card keeps of a pasted contact.
#include <gtest/gtest.h>

#include "platform/controls/paint.h"
#include "platform/core/utf.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsModel.h"

using namespace contacts;

// Checks the window's decisions as plain functions, without creating a window or a device. Most
// tests walk a table whose rows carry the complete input and the expected result, so a new rule
// usually needs only a new row. The results are what the window acts on: a set of command flags,
// an action for a key, a kind and a text key for a node, or the copy of a contact as a SIM card
// would keep it. Boundary rows sit next to ordinary ones, because the rules turn on exact counts,
// id ranges and lengths.
TEST(ContactsCommandState, FollowsTheSelectionAndTheCopyList) {
  struct Case {
    int rows, selected;
    CopyMode mode;
    size_t copied;
    unsigned flags;
  };
  // These two depend only on the list having rows, not on what is selected.
  const unsigned all = kCanDeleteAll | kCanSelectAll;
  // Edit needs exactly one selected row. Select none appears only when every row is selected, so 2
  // of 2 has it and 2 of 3 does not. Paste needs both a mode and a copied contact, and works on an
  // empty list.
  const Case cases[] = {
      {0, 0, CopyMode::None, 0, 0},
      {3, 0, CopyMode::None, 0, all},
      {3, 1, CopyMode::None, 0, all | kCanDelete | kCanCut | kCanCopy | kCanEdit},
      {3, 2, CopyMode::None, 0, all | kCanDelete | kCanCut | kCanCopy},
      {2, 2, CopyMode::None, 0, all | kCanSelectNone | kCanDelete | kCanCut | kCanCopy},
      {1, 1, CopyMode::None, 0, all | kCanSelectNone | kCanDelete | kCanCut | kCanCopy | kCanEdit},
      {0, 0, CopyMode::Copy, 2, kCanPaste},
      {0, 0, CopyMode::Cut, 1, kCanPaste},
      {0, 0, CopyMode::Copy, 0, 0},   // an emptied copy list pastes nothing
      {0, 0, CopyMode::None, 4, 0},   // nor does a list without a mode
  };
  for (const Case& c : cases) {
    // The whole flag set is compared, so a command enabled by mistake fails as well as a missing
    // one.
    EXPECT_EQ(CommandState({c.rows, c.selected, c.mode, c.copied}), c.flags)
        << c.rows << " rows, " << c.selected << " selected, " << c.copied << " copied";
  }
}

TEST(ContactsKeys, RelayedKeysAsTheWindowActsOnThem) {
  struct Case {
    UINT message, key;
    bool ctrl, copyListEmpty;
    KeyAction action;
  };
  // The letters are virtual key codes, which equal the capital letters whatever the Shift state.
  // Arrow keys act with or without Ctrl. The last row has all that Paste needs except the message,
  // which shows that the message is checked too.
  const Case cases[] = {
      {WM_KEYDOWN, VK_UP, false, true, KeyAction::FollowSelection},
      {WM_KEYDOWN, VK_DOWN, true, true, KeyAction::FollowSelection},
      {WM_KEYDOWN, VK_DELETE, false, true, KeyAction::DeleteSelected},
      {WM_KEYDOWN, 'A', true, true, KeyAction::SelectAll},
      {WM_KEYDOWN, 'C', true, true, KeyAction::Copy},
      {WM_KEYDOWN, 'X', true, true, KeyAction::Cut},
      {WM_KEYDOWN, 'V', true, false, KeyAction::Paste},
      {WM_KEYDOWN, 'V', true, true, KeyAction::None},  // nothing to paste
      {WM_KEYDOWN, 'E', true, true, KeyAction::Edit},
      {WM_KEYDOWN, 'N', true, true, KeyAction::New},
      {WM_KEYDOWN, 'A', false, true, KeyAction::None},  // letters need Ctrl
      {WM_KEYDOWN, 'Q', true, true, KeyAction::None},
      {WM_KEYUP, VK_DELETE, false, true, KeyAction::None},  // only a key press acts
      {WM_CHAR, 'V', true, false, KeyAction::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyCommand(c.message, c.key, c.ctrl, c.copyListEmpty), c.action)
        << "message " << c.message << " key " << c.key << " ctrl " << c.ctrl;
  }
}

TEST(ContactsGroups, StandardIdsInBothRangesShareLabelAndPictures) {
  struct Case {
    uint32_t id;
    GroupKind kind;
    // Null marks a group without a standard text.
    const char16_t* key;
  };
  // The standard ids are 1 to 5 and the same five counted from 65280: 65283 - 65280 = 3, so it is
  // Mates just like 3. The ids bordering both ranges, 0, 6, 65280 and 65286, belong to the user's
  // own groups.
  const Case cases[] = {
      {1, GroupKind::Friends, u"STR_PB_TreeNode_FRIEND_GROUP"},
      {65281, GroupKind::Friends, u"STR_PB_TreeNode_FRIEND_GROUP"},
      {2, GroupKind::Family, u"STR_PB_TreeNode_FAMILY_GROUP"},
      {3, GroupKind::Mates, u"STR_PB_TreeNode_MATES_GROUP"},
      {65283, GroupKind::Mates, u"STR_PB_TreeNode_MATES_GROUP"},
      {65284, GroupKind::Vip, u"STR_PB_TreeNode_VIP_GROUP"},
      {5, GroupKind::Unclassified, u"STR_PB_TreeNode_UNCLASSIFIED_GROUP"},
      {65285, GroupKind::Unclassified, u"STR_PB_TreeNode_UNCLASSIFIED_GROUP"},
      {0, GroupKind::Own, nullptr},
      {6, GroupKind::Own, nullptr},
      {65280, GroupKind::Own, nullptr},
      {65286, GroupKind::Own, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOfGroup(c.id), c.kind) << c.id;
    if (c.key) {
      // Wrapped in a string to compare the characters; two bare pointers would be compared by
      // address.
      EXPECT_EQ(std::u16string(GroupLabelKey(c.id)), c.key) << c.id;
    } else {
      // Null has its own branch because building a string from a null pointer is undefined.
      EXPECT_EQ(GroupLabelKey(c.id), nullptr) << c.id;
    }
  }
}

TEST(ContactsNames, OnlyTheExactRefreshCaptionPutsTheFamilyNameFirst) {
  // The caption of the Refresh button serves as the sign of the language. It has to match exactly:
  // a trailing blank or an empty caption already falls back to the given name first.
  EXPECT_FALSE(GivenNameFirst(CString(u"刷新")));
  EXPECT_TRUE(GivenNameFirst(CString(u"Refresh")));
  EXPECT_TRUE(GivenNameFirst(CString(u"刷新 ")));
  EXPECT_TRUE(GivenNameFirst(CString(u"")));
}

TEST(ContactsSummary, StoreNodesAreNamedByTheirIdAndTheSimSetting) {
  EXPECT_EQ(std::u16string(StoreSummaryKey(kNodePc, false)), u"UI_PUBLIC_COMPUTER_STR");
  // The flag is set here on purpose: it changes the text of the first SIM node but not that of the
  // phone.
  EXPECT_EQ(std::u16string(StoreSummaryKey(kNodePhone, true)), u"UI_PUBLIC_ME_STR");
  EXPECT_EQ(std::u16string(StoreSummaryKey(kNodeSim, false)), u"UI_PUBLIC_SIM_STR");
  EXPECT_EQ(std::u16string(StoreSummaryKey(kNodeSim, true)), u"UI_PUBLIC_SIM1_STR");
  EXPECT_EQ(std::u16string(StoreSummaryKey(kNodeSim2, true)), u"UI_PUBLIC_SIM2_STR");
  EXPECT_EQ(StoreSummaryKey(3, false), nullptr);  // a group: its label
}

// A SIM card of 14 name characters and 20 number characters that keeps no
// other kind of field: a contact pasted there takes one name, joined in the
// window's order, and is whole only when every field fits.
TEST(ContactsSimCopy, TheNameIsJoinedAndWholeOnlyWhatTheCardHolds) {
  FieldLimits sim;
  // Lengths count characters, and a field of exactly this length still fits.
  sim.lengths[MEC_FIELD_KIND_NAME] = 14;
  sim.lengths[MEC_FIELD_KIND_NUMBER] = 20;
  // Marks every kind but name and number as one the card cannot keep, so a single such field makes
  // the copy incomplete.
  for (int kind = 0; kind < MEC_FIELD_KIND_COUNT; ++kind)
    sim.keepsNone[kind] = kind != MEC_FIELD_KIND_NAME && kind != MEC_FIELD_KIND_NUMBER;
  auto contact = [](std::vector<std::pair<uint32_t, std::u16string>> fields) {
    StoredContact c;
    for (auto& [id, text] : fields) c.fields.push_back({id, "", text});
    return c;
  };
  // The joined name goes into the second part of the name field, leaving the first empty, while
  // shown is the same name without semicolons. Nothing is shortened; whole only reports the
  // misfit. "Ann Lüdenscheid" has 3 + 1 + 11 = 15 characters and misses the limit of 14 by one.
  // The seven letters beyond 16 bits give 3 + 1 + 7 = 11 and fit, though they take 18 UTF-16
  // units. The long number has 21 characters against 20.
  const struct Case {
    const char* what;
    StoredContact contact;
    bool givenFirst;
    std::u16string name, shown;
    bool whole;
  } cases[] = {
      {"given and family longer than the card's name", contact({{FIELD_ID_N, u"Müller-Lüdenscheidt;Jürgen;;;"},
                                                               {FIELD_ID_TEL_CELL, u"+4930123456"}}),
       true, u";Jürgen Müller-Lüdenscheidt;;;", u"Jürgen Müller-Lüdenscheidt", false},
      {"the family name first where the language asks", contact({{FIELD_ID_N, u"Ito;Ken;;;"}}), false,
       u";Ito Ken;;;", u"Ito Ken", true},
      {"one character more than the card's name", contact({{FIELD_ID_N, u"Lüdenscheid;Ann;;;"}}), true,
       u";Ann Lüdenscheid;;;", u"Ann Lüdenscheid", false},
      {"exactly as long as the card's name", contact({{FIELD_ID_N, u"Lüdenschei;Ann;;;"}}), true,
       u";Ann Lüdenschei;;;", u"Ann Lüdenschei", true},
      {"a character beyond the 16 bits counts once", contact({{FIELD_ID_N, u"𝔄𝔅𝔇𝔈𝔉𝔊𝔍;Ann;;;"}}), true,
       u";Ann 𝔄𝔅𝔇𝔈𝔉𝔊𝔍;;;", u"Ann 𝔄𝔅𝔇𝔈𝔉𝔊𝔍", true},
      {"a single name", contact({{FIELD_ID_N, u";Cid;;;"}, {FIELD_ID_TEL_WORK, u"0301234"}}), true, u";Cid;;;",
       u"Cid", true},
      {"a number longer than the card's", contact({{FIELD_ID_N, u"B;Bo;;;"}, {FIELD_ID_TEL_CELL, u"+49301234567890123456"}}),
       true, u";Bo B;;;", u"Bo B", false},
      {"an e-mail the card keeps none of", contact({{FIELD_ID_N, u"B;Bo;;;"}, {FIELD_ID_EMAIL_HOME, u"bo@x"}}), true,
       u";Bo B;;;", u"Bo B", false},
      {"a note the card keeps none of", contact({{FIELD_ID_N, u"B;Bo;;;"}, {FIELD_ID_NOTE, u"n"}}), true, u";Bo B;;;",
       u"Bo B", false},
      {"no name: named by its number", contact({{FIELD_ID_TEL_CELL, u"0171"}}), true, u"", u"0171", true},
      {"a name of blanks keeps its own field", contact({{FIELD_ID_N, u" ; ;;;"}, {FIELD_ID_TEL_CELL, u"0171"}}), true,
       u"", u"0171", true},
  };
  for (const Case& c : cases) {
    // Names the case in the message of each check below it.
    SCOPED_TRACE(c.what);
    const SimCopy copy = CopyForSim(c.contact, sim, c.givenFirst);
    EXPECT_EQ(velmar::Utf16ToUtf8(copy.name), velmar::Utf16ToUtf8(c.name));
    EXPECT_EQ(velmar::Utf16ToUtf8(copy.shown), velmar::Utf16ToUtf8(c.shown));
    EXPECT_EQ(copy.whole, c.whole);
  }
  // A store that reports no limits holds everything whole.
  EXPECT_TRUE(CopyForSim(cases[0].contact, FieldLimits{}, true).whole);
}
