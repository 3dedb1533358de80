#include "plugins/contacts/ContactsModel.h"

#include "device/types/MecTypes.h"
#include "plugins/contacts/ContactsIds.h"
#include "platform/controls/paint.h"
#include "ui/toolkit/CommonConfig.h"

namespace contacts {

unsigned CommandState(const SelectionState& s) {
  unsigned flags = 0;
  if (s.rows > 0) flags |= kCanDeleteAll | kCanSelectAll;
  if (s.rows > 0 && s.selected == s.rows) flags |= kCanSelectNone;
  if (s.selected > 0) flags |= kCanDelete | kCanCut | kCanCopy;
  if (s.selected == 1) flags |= kCanEdit;
  if (s.copyMode != CopyMode::None && s.copyCount > 0) flags |= kCanPaste;
  return flags;
}

KeyAction KeyCommand(UINT message, UINT key, bool ctrl, bool copyListEmpty) {
  if (message != WM_KEYDOWN) return KeyAction::None;
  switch (key) {
    case VK_UP:
    case VK_DOWN: return KeyAction::FollowSelection;
    case VK_DELETE: return KeyAction::DeleteSelected;
    default: break;
  }
  if (!ctrl) return KeyAction::None;
  switch (key) {
    case 'A': return KeyAction::SelectAll;
    case 'C': return KeyAction::Copy;
    case 'X': return KeyAction::Cut;
    case 'V': return copyListEmpty ? KeyAction::None : KeyAction::Paste;
    case 'E': return KeyAction::Edit;
    case 'N': return KeyAction::New;
    default: return KeyAction::None;
  }
}

GroupKind KindOfGroup(uint32_t id) {
  const uint32_t standard = id >= 65281 && id <= 65285 ? id - 65280 : id;
  switch (standard) {
    case 1: return GroupKind::Friends;
    case 2: return GroupKind::Family;
    case 3: return GroupKind::Mates;
    case 4: return GroupKind::Vip;
    case 5: return GroupKind::Unclassified;
    default: return GroupKind::Own;
  }
}

const char16_t* GroupLabelKey(uint32_t id) {
  switch (KindOfGroup(id)) {
    case GroupKind::Friends: return u"STR_PB_TreeNode_FRIEND_GROUP";
    case GroupKind::Family: return u"STR_PB_TreeNode_FAMILY_GROUP";
    case GroupKind::Mates: return u"STR_PB_TreeNode_MATES_GROUP";
    case GroupKind::Vip: return u"STR_PB_TreeNode_VIP_GROUP";
    case GroupKind::Unclassified: return u"STR_PB_TreeNode_UNCLASSIFIED_GROUP";
    case GroupKind::Own: break;
  }
  return nullptr;
}

bool TwoSims() {
  SetIniFileName(u"\\App.Config.ini");
  return GetIniInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD ", 0) == 1;
}

const char16_t* StoreSummaryKey(uint32_t nodeId, bool twoSims) {
  switch (nodeId) {
    case kNodePc: return u"UI_PUBLIC_COMPUTER_STR";
    case kNodePhone: return u"UI_PUBLIC_ME_STR";
    case kNodeSim: return twoSims ? u"UI_PUBLIC_SIM1_STR" : u"UI_PUBLIC_SIM_STR";
    case kNodeSim2: return u"UI_PUBLIC_SIM2_STR";
    default: return nullptr;
  }
}

const char16_t* StoreLabelKey(int location) {
  switch (location) {
    case MEC_LOCATION_PC: return u"UI_PUBLIC_COMPUTER_STR";
    case MEC_LOCATION_PHONE: return u"UI_PUBLIC_ME_STR";
    case MEC_LOCATION_SIM: return u"UI_PUBLIC_SIM_STR";
    default: return u"UI_PUBLIC_SIM2_STR";
  }
}

bool GivenNameFirst(const CString& refreshCaption) { return refreshCaption != CString(u"刷新"); }

}  // namespace contacts
