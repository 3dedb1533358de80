// The list view's items, columns and groups: the LVM_ messages and the
// state changes they make, with their notifications.
#include <algorithm>
#include <numeric>

#include "platform/controls/listview.h"
#include "platform/core/utf.h"
#include "platform/gdi/imagelist.h"

namespace velmar::ctl::lv {

// item must be a valid index, which the callers check. A sub-item beyond the stored texts reads as
// empty, so items needn't hold a text for every column.
std::u16string ItemText(HWND hwnd, ListState& s, int item, int sub) {
  LvItem& it = s.items[static_cast<size_t>(item)];
  if ((it.textCallback && sub == 0) || OwnerData(hwnd)) {
    // A parent that fills this buffer has room for 511 characters and the terminator.
    char16_t buf[512] = {0};
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = item;
    info.item.iSubItem = sub;
    info.item.pszText = buf;
    info.item.cchTextMax = 512;
    info.item.lParam = it.param;
    // The owner writes into the buffer, or points the text at its own.
    SendNotify(hwnd, LVN_GETDISPINFOW, &info.hdr);
    // The pointer is read again after the notification because the parent may have replaced it.
    // The text is copied into the result, so it doesn't depend on the parent's buffer afterwards.
    return std::u16string(info.item.pszText ? info.item.pszText : u"");
  }
  return static_cast<size_t>(sub) < it.text.size() ? it.text[static_cast<size_t>(sub)] : std::u16string();
}

// In an owner-data list the stored image goes out as the starting value, so it stands if the
// parent leaves iImage alone.
int ItemImage(HWND hwnd, ListState& s, int item) {
  const LvItem& it = s.items[static_cast<size_t>(item)];
  if (!OwnerData(hwnd)) return it.image;
  NMLVDISPINFOW info{};
  info.item.mask = LVIF_IMAGE;
  info.item.iItem = item;
  info.item.iImage = it.image;
  SendNotify(hwnd, LVN_GETDISPINFOW, &info.hdr);
  return info.item.iImage;
}

// Changes an item's state with the notifications; false when the parent refused.
bool SetState(HWND hwnd, ListState& s, int item, UINT state, UINT mask) {
  if (item < 0 || item >= static_cast<int>(s.items.size())) return false;
  UINT old = s.items[static_cast<size_t>(item)].state;
  // Only bits in mask can change. If an item is focused and selected, state 0 with mask
  // LVIS_SELECTED clears the selection and keeps the focus.
  UINT now = (old & ~mask) | (state & mask);
  // An unchanged state counts as success without any notice. That lets callers loop over all items
  // while the parent hears only of real changes.
  if (now == old) return true;
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = s.items[static_cast<size_t>(item)].param;
  // A nonzero answer to LVN_ITEMCHANGING vetoes the change, and the old state stays.
  if (SendNotify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return false;
  // The handler may have removed items, so the index is checked again before the state is written.
  if (item >= static_cast<int>(s.items.size())) return false;
  s.items[static_cast<size_t>(item)].state = now;
  nm = NMLISTVIEW{};
  nm.iItem = item;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = s.items[static_cast<size_t>(item)].param;
  SendNotify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// State changes that keep the list's rules: one selection in single-selection
// lists, one focused item.
void ApplyState(HWND hwnd, ListState& s, int item, UINT state, UINT mask) {
  // A negative index stands for all items. The focus bit is masked out, because only one item may
  // hold it.
  if (item < 0) {
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i) SetState(hwnd, s, i, state, mask & ~LVIS_FOCUSED);
    return;
  }
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (StyleOf(hwnd) & LVS_SINGLESEL)) {
    // The others are cleared before the item itself is set, so the parent hears of the old
    // selection going before the new one comes.
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
      if (i != item) SetState(hwnd, s, i, 0, LVIS_SELECTED);
  }
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
      if (i != item) SetState(hwnd, s, i, 0, LVIS_FOCUSED);
  }
  SetState(hwnd, s, item, state, mask);
  // The selection mark follows the item last selected here; a later Shift press takes it as one
  // end of its range.
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED)) s.selectionMark = item;
}

// With item -1 this clears the selection and leaves the focus where it is. Rows already unselected
// cause no notices, since SetState skips them.
void SelectOnly(HWND hwnd, ListState& s, int item) {
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
    if (i != item) SetState(hwnd, s, i, 0, LVIS_SELECTED);
  if (item >= 0) ApplyState(hwnd, s, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// index must be valid and in.iSubItem not negative. State isn't handled here: callers store it
// themselves or go through ApplyState, which sends the notices.
void FillItem(HWND hwnd, ListState& s, int index, const LVITEMW& in) {
  LvItem& it = s.items[static_cast<size_t>(index)];
  int sub = in.iSubItem;
  if (in.mask & LVIF_TEXT) {
    // Missing texts in between are filled with empty ones: an item with 1 text that receives
    // sub-item 3 ends up with 4, of which 1 and 2 are empty.
    if (static_cast<size_t>(sub) >= it.text.size()) it.text.resize(static_cast<size_t>(sub) + 1);
    // LPSTR_TEXTCALLBACKW is a marker value, not a string, so it must be recognized before pszText
    // is read. For sub-item 0 it makes ItemText ask the parent from then on; a real text ends
    // that.
    if (in.pszText == LPSTR_TEXTCALLBACKW) {
      if (sub == 0) it.textCallback = true;
      it.text[static_cast<size_t>(sub)].clear();
    } else {
      if (sub == 0) it.textCallback = false;
      it.text[static_cast<size_t>(sub)] = in.pszText ? std::u16string(in.pszText) : std::u16string();
    }
  }
  // Image, parameter, indent and group belong to the whole item, so they are taken only with
  // sub-item 0.
  if (sub != 0) return;
  if (in.mask & LVIF_IMAGE) it.image = in.iImage;
  if (in.mask & LVIF_PARAM) it.param = in.lParam;
  if (in.mask & LVIF_INDENT) it.indent = in.iIndent;
  if (in.mask & LVIF_GROUPID) it.group = in.iGroupId;
  (void)hwnd;
}

// Finds the place before the first item that sorts after the text. Equal texts go behind those
// present: "b" into "a", "b", "c" gives 2. The result is meaningful only if the items are already
// in that order.
int SortedPosition(const ListState& s, const std::u16string& text, bool descending) {
  for (size_t i = 0; i < s.items.size(); ++i) {
    const std::u16string& other = s.items[i].text.empty() ? std::u16string() : s.items[i].text[0];
    int cmp = WCompareNoCase(text, other);
    if (descending ? cmp > 0 : cmp < 0) return static_cast<int>(i);
  }
  return static_cast<int>(s.items.size());
}

void DeleteItemAt(HWND hwnd, ListState& s, int index, bool notify) {
  // The parent is told while the item still exists, so it can read the item and release what its
  // parameter refers to.
  if (notify) {
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.lParam = s.items[static_cast<size_t>(index)].param;
    SendNotify(hwnd, LVN_DELETEITEM, &nm.hdr);
  }
  // The handler may itself have removed items; an index now past the end is left alone.
  if (index >= static_cast<int>(s.items.size())) return;
  s.items.erase(s.items.begin() + index);
  // The mark stays on the same item: with the mark at 5, deleting item 3 moves it to 4, while
  // deleting item 5 resets it to -1.
  if (s.selectionMark == index) s.selectionMark = -1;
  else if (s.selectionMark > index) --s.selectionMark;
}

void DeleteAll(HWND hwnd, ListState& s) {
  if (s.items.empty()) return;
  // Item -1 stands for the whole list. A nonzero answer to this notice spares the parent the
  // separate notice for each item.
  NMLISTVIEW nm{};
  nm.iItem = -1;
  // The rows of an owner-data list are its owner's: nothing to report per row.
  bool each = !SendNotify(hwnd, LVN_DELETEALLITEMS, &nm.hdr) && !OwnerData(hwnd);
  if (each) {
    // Each item is reported before it goes; a handler may look at the others meanwhile.
    while (!s.items.empty()) DeleteItemAt(hwnd, s, 0, true);
  }
  // Removes the items when no single notices were wanted; after the loop above the list is already
  // empty.
  s.items.clear();
  s.selectionMark = -1;
  s.scroll = 0;
}

// Returns an empty optional for messages it doesn't take. InputMessage also calls it directly, so
// keys and double clicks share the code behind the messages. count is the number of items on entry
// and doesn't follow later insertions or deletions.
std::optional<LRESULT> ItemMessage(HWND hwnd, const std::shared_ptr<ListState>& s, UINT msg, WPARAM wParam,
                                   LPARAM lParam) {
  int count = static_cast<int>(s->items.size());
  switch (msg) {
    // --- items
    case LVM_GETITEMCOUNT: return count;
    case LVM_SETITEMCOUNT: {
      if (!OwnerData(hwnd)) {
        // In an ordinary list this only reserves memory; the number of items doesn't change.
        s->items.reserve(static_cast<size_t>(wParam));
        return TRUE;
      }
      // An owner-data list keeps only the rows' states; the rest is asked for.
      LvItem blank;
      // Only rows added by the resize get this state, so with check boxes they start unchecked
      // while existing rows keep their own. A smaller count drops rows from the end.
      if (s->exStyle & LVS_EX_CHECKBOXES) blank.state = INDEXTOSTATEIMAGEMASK(1);
      s->items.resize(static_cast<size_t>(wParam), blank);
      // Mark and hot item must not point past the end: a mark at 9 becomes -1 when the count drops
      // to 5.
      if (s->selectionMark >= static_cast<int>(wParam)) s->selectionMark = -1;
      if (s->hot >= static_cast<int>(wParam)) s->hot = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_INSERTITEMW: {
      auto* in = reinterpret_cast<LVITEMW*>(lParam);
      // An insertion creates a whole item, so sub-items are refused; an owner-data list gets its
      // rows through LVM_SETITEMCOUNT instead.
      if (!in || in->iSubItem != 0 || OwnerData(hwnd)) return -1;
      // An index past the end appends: 99 in a list of 3 becomes 3. A negative one inserts at the
      // front.
      int at = std::clamp(in->iItem, 0, count);
      DWORD style = StyleOf(hwnd);
      // A sorted list overrides the requested position, but only when there is a real text to
      // compare; callback items stay where the caller put them.
      if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && (in->mask & LVIF_TEXT) && in->pszText &&
          in->pszText != LPSTR_TEXTCALLBACKW)
        at = SortedPosition(*s, in->pszText, (style & LVS_SORTDESCENDING) != 0);
      s->items.insert(s->items.begin() + at, LvItem{});
      // The mark moves along with its item when the new one lands at or before it.
      if (s->selectionMark >= at) ++s->selectionMark;
      LVITEMW copy = *in;
      copy.iSubItem = 0;
      FillItem(hwnd, *s, at, copy);
      // The first state is written directly, without the changing and changed notices. The parent
      // hears of the item through LVN_INSERTITEM, sent once all its fields are in place.
      if (in->mask & LVIF_STATE) s->items[static_cast<size_t>(at)].state = in->state & in->stateMask;
      // With check boxes every item needs a state image, so one without it starts as unchecked.
      if ((s->exStyle & LVS_EX_CHECKBOXES) && !(s->items[static_cast<size_t>(at)].state & LVIS_STATEIMAGEMASK))
        s->items[static_cast<size_t>(at)].state |= INDEXTOSTATEIMAGEMASK(1);
      NMLISTVIEW nm{};
      nm.iItem = at;
      nm.lParam = s->items[static_cast<size_t>(at)].param;
      SendNotify(hwnd, LVN_INSERTITEM, &nm.hdr);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_SETITEMW: {
      auto* in = reinterpret_cast<LVITEMW*>(lParam);
      if (!in || in->iItem < 0 || in->iItem >= count || in->iSubItem < 0) return FALSE;
      // An owner-data list keeps no texts or images, so of this request only the state below takes
      // effect.
      if (!OwnerData(hwnd)) FillItem(hwnd, *s, in->iItem, *in);
      // A change of state goes through ApplyState, so single selection and single focus hold and
      // the parent is notified.
      if ((in->mask & LVIF_STATE) && in->iSubItem == 0) ApplyState(hwnd, *s, in->iItem, in->state, in->stateMask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      auto* in = reinterpret_cast<LVITEMW*>(lParam);
      int i = static_cast<int>(wParam);
      if (!in || i < 0 || i >= count || in->iSubItem < 0 || OwnerData(hwnd)) return FALSE;
      // The message concerns text alone, so the mask is set on a copy: whatever the caller's mask
      // holds is ignored and its structure stays unchanged.
      LVITEMW copy = *in;
      copy.mask = LVIF_TEXT;
      FillItem(hwnd, *s, i, copy);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMW: {
      auto* out = reinterpret_cast<LVITEMW*>(lParam);
      if (!out || out->iItem < 0 || out->iItem >= count || out->iSubItem < 0) return FALSE;
      const LvItem& it = s->items[static_cast<size_t>(out->iItem)];
      // The text comes through ItemText, so callback and owner-data items ask the parent here.
      if (out->mask & LVIF_TEXT) CopyOut(ItemText(hwnd, *s, out->iItem, out->iSubItem), out->pszText, out->cchTextMax);
      if (out->mask & LVIF_IMAGE) out->iImage = ItemImage(hwnd, *s, out->iItem);
      if (out->mask & LVIF_PARAM) out->lParam = it.param;
      // Only the state bits asked for in stateMask are reported; the others read as 0.
      if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
      if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
      if (out->mask & LVIF_GROUPID) out->iGroupId = it.group;
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* out = reinterpret_cast<LVITEMW*>(lParam);
      int i = static_cast<int>(wParam);
      if (!out || i < 0 || i >= count) return 0;
      std::u16string t = ItemText(hwnd, *s, i, out->iSubItem);
      CopyOut(t, out->pszText, out->cchTextMax);
      // The length returned is what fits beside the terminator: a text of 10 characters and a
      // buffer of 8 give 7.
      return out->cchTextMax > 0 ? static_cast<LRESULT>(std::min<size_t>(t.size(), static_cast<size_t>(out->cchTextMax - 1))) : 0;
    }
    case LVM_SETITEMSTATE: {
      auto* in = reinterpret_cast<LVITEMW*>(lParam);
      // The sign matters: -1 passes the check below and reaches ApplyState, which then changes all
      // items.
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (!in || i >= count) return FALSE;
      ApplyState(hwnd, *s, i, in->state, in->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return 0;
      // lParam is the mask of the state bits the caller wants to see.
      return s->items[static_cast<size_t>(i)].state & static_cast<UINT>(lParam);
    }
    case LVM_GETNEXTITEM: {
      int start = static_cast<int>(static_cast<INT_PTR>(wParam));
      UINT flags = LOWORD(lParam);
      UINT need = flags & (LVNI_SELECTED | LVNI_FOCUSED);
      // An item must have all the requested bits. With none requested every item matches, so the
      // message simply steps to the neighbouring index.
      auto matches = [&](int i) { return (s->items[static_cast<size_t>(i)].state & need) == need; };
      if (flags & LVNI_ABOVE) {
        // Searches upwards, beginning just before start: 4 tries 3, 2, 1 and 0, and a negative
        // start begins at the last item.
        for (int i = (start < 0 ? count : start) - 1; i >= 0; --i)
          if (matches(i)) return i;
        return -1;
      }
      // The start item itself isn't tested, so passing each result back in walks through all
      // matches. A start of -1 includes item 0.
      for (int i = start + 1; i < count; ++i)
        if (matches(i)) return i;
      return -1;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s->items.begin(), s->items.end(), [](const LvItem& it) { return (it.state & LVIS_SELECTED) != 0; });
    case LVM_GETSELECTIONMARK: return s->selectionMark;
    case LVM_SETSELECTIONMARK: {
      int old = s->selectionMark;
      // The value is stored without a range check, so code that uses the mark as an index must
      // check it first.
      s->selectionMark = static_cast<int>(lParam);
      return old;
    }
    case LVM_SETHOTITEM: {
      int old = s->hot;
      s->hot = static_cast<int>(wParam);
      return old;
    }
    case LVM_GETHOTITEM: return s->hot;
    case LVM_DELETEITEM: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return FALSE;
      DeleteItemAt(hwnd, *s, i, true);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      DeleteAll(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX: {
      auto fn = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!fn || OwnerData(hwnd)) return FALSE;
      // Sorts a list of positions instead of the items. s->items stays in its old order while the
      // callback runs, so a callback that reads items by index finds them where it expects.
      std::vector<int> order(s->items.size());
      std::iota(order.begin(), order.end(), 0);
      std::vector<LvItem> before = s->items;
      LPARAM sortParam = static_cast<LPARAM>(wParam);
      bool byIndex = msg == LVM_SORTITEMSEX;
      // Items the callback calls equal keep their order, so sorting by one column and then by
      // another keeps the first order within equal rows.
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // LVM_SORTITEMSEX hands the callback item positions from before the sort; LVM_SORTITEMS
        // hands it the items' parameters.
        LPARAM x = byIndex ? a : before[static_cast<size_t>(a)].param;
        LPARAM y = byIndex ? b : before[static_cast<size_t>(b)].param;
        return fn(x, y, sortParam) < 0;
      });
      std::vector<LvItem> sorted;
      sorted.reserve(before.size());
      for (int k : order) sorted.push_back(before[static_cast<size_t>(k)]);
      s->items = std::move(sorted);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_FINDITEMW: {
      auto* info = reinterpret_cast<LVFINDINFOW*>(lParam);
      if (!info || count == 0) return -1;
      int start = static_cast<int>(static_cast<INT_PTR>(wParam));
      for (int k = 0; k < count; ++k) {
        // The search begins after start. With 5 items, start 2 and LVFI_WRAP it tries 3, 4, 0, 1
        // and finally 2 itself. A start of -1 covers the whole list without wrapping.
        int i = start + 1 + k;
        if (i >= count) {
          if (!(info->flags & LVFI_WRAP) && start >= 0) break;
          i -= count;
        }
        const LvItem& it = s->items[static_cast<size_t>(i)];
        // A search by parameter ignores the text, even if one is given.
        if (info->flags & LVFI_PARAM) {
          if (it.param == info->lParam) return i;
          continue;
        }
        if (info->psz) {
          std::u16string want(info->psz);
          std::u16string have = OwnerData(hwnd) ? ItemText(hwnd, *s, i, 0) : it.text.empty() ? std::u16string() : it.text[0];
          // The item's text is cut to the length searched for, so the full comparison below
          // becomes a prefix test: "ab" finds "Abacus", because "Ab" is equal apart from case.
          if (info->flags & LVFI_PARTIAL) have = have.substr(0, want.size());
          if (WCompareNoCase(want, have) == 0) return i;
        }
      }
      return -1;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = s->exStyle;
      // wParam names the style bits to change; 0 means all of them, so lParam then replaces the
      // whole style.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      s->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      // Items inserted before check boxes were turned on have no state image yet and get the
      // unchecked one; those that have one keep it.
      if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (auto& it : s->items)
          if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->exStyle;
    case LVM_SETIMAGELIST: {
      // Kinds other than small and state go to the normal slot. The previous list is handed back
      // to the caller and not destroyed here.
      HIMAGELIST* slot = wParam == LVSIL_SMALL ? &s->small : wParam == LVSIL_STATE ? &s->stateImages : &s->normal;
      HIMAGELIST old = *slot;
      *slot = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? s->small : wParam == LVSIL_STATE ? s->stateImages : s->normal);

    // --- columns
    case LVM_INSERTCOLUMNW: {
      auto* in = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!in || !s->header) return -1;
      HDITEMW h{};
      // Fields the caller leaves out get defaults: left-aligned, 100 wide, with an empty title.
      // The header stores the columns; the list keeps no copy of them.
      h.mask = HDI_FORMAT | HDI_WIDTH | HDI_TEXT;
      int fmt = (in->mask & LVCF_FMT) ? in->fmt : LVCFMT_LEFT;
      h.fmt = HDF_STRING | (fmt & LVCFMT_JUSTIFYMASK);
      h.cxy = (in->mask & LVCF_WIDTH) ? in->cx : 100;
      h.pszText = (in->mask & LVCF_TEXT) ? in->pszText : const_cast<char16_t*>(u"");
      if (in->mask & LVCF_IMAGE) {
        h.mask |= HDI_IMAGE;
        h.iImage = in->iImage;
      }
      int at = static_cast<int>(SendMessageW(s->header, HDM_INSERTITEMW, wParam, reinterpret_cast<LPARAM>(&h)));
      // An item with texts "a", "b" becomes "a", "", "b" when a column goes in at 1. Shorter items
      // need no entry, because ItemText reads missing ones as empty. A column inserted at 0 leaves
      // the texts as they are.
      if (at >= 0) {
        // Sub-item texts follow their columns.
        for (auto& it : s->items)
          if (at > 0 && static_cast<size_t>(at) <= it.text.size()) it.text.insert(it.text.begin() + at, std::u16string());
        PositionHeader(hwnd, *s);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return at;
    }
    case LVM_DELETECOLUMN: {
      int col = static_cast<int>(wParam);
      // The header removes the column first; if it refuses, the texts stay untouched and still
      // match their columns.
      if (!s->header || !SendMessageW(s->header, HDM_DELETEITEM, wParam, 0)) return FALSE;
      for (auto& it : s->items)
        if (col > 0 && static_cast<size_t>(col) < it.text.size()) it.text.erase(it.text.begin() + col);
      PositionHeader(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW: {
      auto* c = reinterpret_cast<LVCOLUMNW*>(lParam);
      int col = static_cast<int>(wParam);
      if (!c || !s->header || col < 0 || col >= Columns(*s)) return FALSE;
      HDITEMW h{};
      if (msg == LVM_GETCOLUMNW) {
        // The text is requested only when the caller asked for it, since only then are pszText and
        // cchTextMax meant to be valid.
        h.mask = HDI_FORMAT | HDI_WIDTH | HDI_IMAGE | ((c->mask & LVCF_TEXT) ? HDI_TEXT : 0u);
        h.pszText = c->pszText;
        h.cchTextMax = c->cchTextMax;
        SendMessageW(s->header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&h));
        if (c->mask & LVCF_FMT) c->fmt = h.fmt & HDF_JUSTIFYMASK;
        if (c->mask & LVCF_WIDTH) c->cx = h.cxy;
        if (c->mask & LVCF_SUBITEM) c->iSubItem = col;
        if (c->mask & LVCF_IMAGE) c->iImage = h.iImage;
        // The order reported is the column's own index.
        if (c->mask & LVCF_ORDER) c->iOrder = col;
        return TRUE;
      }
      // The mask grows with each field the caller set, so the header keeps its present values for
      // the others.
      if (c->mask & LVCF_FMT) {
        h.mask |= HDI_FORMAT;
        // Only the alignment is replaced. The column's other format bits are read back and kept,
        // so a sort arrow, for instance, survives a change of alignment.
        h.fmt = HDF_STRING | (ColumnInfo(*s, col, HDI_FORMAT).fmt & ~HDF_JUSTIFYMASK & ~HDF_STRING) | (c->fmt & LVCFMT_JUSTIFYMASK);
      }
      if (c->mask & LVCF_WIDTH) {
        h.mask |= HDI_WIDTH;
        h.cxy = c->cx;
      }
      if (c->mask & LVCF_TEXT) {
        h.mask |= HDI_TEXT;
        h.pszText = c->pszText;
      }
      if (c->mask & LVCF_IMAGE) {
        h.mask |= HDI_IMAGE;
        h.iImage = c->iImage;
      }
      SendMessageW(s->header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&h));
      PositionHeader(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      int col = static_cast<int>(wParam);
      if (col < 0 || col >= Columns(*s)) return 0;
      return ColumnInfo(*s, col, HDI_WIDTH).cxy;
    }
    case LVM_SETCOLUMNWIDTH: {
      int col = static_cast<int>(wParam);
      if (col < 0 || col >= Columns(*s)) return FALSE;
      // The special widths are negative and arrive in the low word, so it is read as a signed
      // 16-bit number: 0xFFFF becomes -1, LVSCW_AUTOSIZE.
      int cx = static_cast<SHORT>(LOWORD(lParam));
      if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, FontOf(hwnd));
        int widest = 0;
        auto measure = [&](const std::u16string& t) {
          SIZE sz{};
          GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &sz);
          widest = std::max<int>(widest, sz.cx);
        };
        // Measures the text of every item, visible or not. In an owner-data list that is one
        // LVN_GETDISPINFO per row, so the cost grows with the row count.
        for (int i = 0; i < count; ++i) measure(ItemText(hwnd, *s, i, col));
        if (cx == LVSCW_AUTOSIZE_USEHEADER) {
          char16_t buf[260] = {0};
          ColumnInfo(*s, col, HDI_TEXT, buf, 260);
          measure(buf);
        }
        DeleteDC(dc);
        // The 12 is padding around the text, and column 0 also needs room for its images: a text
        // 60 wide with check boxes and images 16 wide gives 60 + 12 + 16 + 18 = 106.
        cx = widest + 12 + (col == 0 ? StateImageWidth(*s) + SmallImageWidth(*s) : 0);
        // Exactly 12 means that nothing had any width. The last column then takes the rest of the
        // client area: with a right edge of 400 and the column starting at 250 it becomes 150
        // wide.
        if (cx == 12 && LOWORD(lParam) == static_cast<WORD>(LVSCW_AUTOSIZE_USEHEADER) && col == Columns(*s) - 1)
          cx = std::max<int>(cx, ClientRect(hwnd).right - ColumnSpan(*s, col).first);
      }
      HDITEMW h{};
      h.mask = HDI_WIDTH;
      // Any other negative width becomes 0.
      h.cxy = std::max(0, cx);
      SendMessageW(s->header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&h));
      PositionHeader(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(s->header);

    // --- geometry
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      int i = static_cast<int>(wParam);
      if (!r || i < 0 || i >= count) return FALSE;
      // The caller passes the wanted part in r->left, so it must be read before the rectangle is
      // overwritten.
      UINT code = static_cast<UINT>(r->left);
      RECT b{};
      // Fails for an item without a row, for example one in a collapsed or hidden group.
      if (!ItemBounds(hwnd, *s, i, b)) return FALSE;
      if (code == LVIR_BOUNDS) {
        *r = b;
        return TRUE;
      }
      auto [l, rr] = ColumnSpan(*s, 0);
      // Outside report view there are no columns to end the label, so it runs to the end of the
      // row.
      if (!IsReport(hwnd)) rr = b.right;
      // These offsets are the ones HitTest uses; change both together, or clicks will miss the
      // parts reported here.
      int x = l + s->items[static_cast<size_t>(i)].indent * 16 + StateImageWidth(*s);
      RECT icon{x, b.top, x + SmallImageWidth(*s), b.bottom};
      RECT label{icon.right, b.top, rr, b.bottom};
      // Any other code gets the image and label together, or the whole row with full-row select.
      if (code == LVIR_ICON) *r = icon;
      else if (code == LVIR_LABEL) *r = label;
      else *r = (s->exStyle & LVS_EX_FULLROWSELECT) ? b : RECT{icon.left, b.top, label.right, b.bottom};
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      int i = static_cast<int>(wParam);
      if (!r || i < 0 || i >= count) return FALSE;
      // The column comes in through r->top, so it too is read before the result is written.
      int col = r->top;
      RECT b{};
      if (!ItemBounds(hwnd, *s, i, b)) return FALSE;
      // Column 0 stands for the item itself and gives the bounds of the whole row, not just the
      // first cell.
      if (col == 0) {
        *r = b;
        return TRUE;
      }
      if (col < 0 || col >= Columns(*s)) return FALSE;
      auto [l, rr] = ColumnSpan(*s, col);
      *r = RECT{l, b.top, rr, b.bottom};
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      int sub = -1;
      info->iItem = HitTest(hwnd, *s, info->pt, &info->flags, &sub);
      // The extended test (wParam -1) also names the group whose header is
      // under the point, by its position among the groups.
      const bool extended = msg == LVM_HITTEST && wParam == static_cast<WPARAM>(-1);
      if (extended) {
        info->iGroup = -1;
        const int top = ContentTop(hwnd, *s);
        // Headings are looked for only when no item was hit and the point lies between the header
        // and the bottom of the view, so rows scrolled out of sight aren't found.
        if (info->iItem < 0 && s->groupView && info->pt.y >= HeaderShown(hwnd) &&
            info->pt.y < PartsOf(hwnd, *s).view.bottom) {
          for (const LvRow& r : Layout(hwnd, *s)) {
            if (r.group && info->pt.y >= top + r.y && info->pt.y < top + r.y + r.h) {
              info->iGroup = r.index;
              info->flags = LVHT_EX_GROUP_HEADER;
              break;
            }
          }
        }
      }
      // On an item the sub-item is at least 0. Off an item the plain test reports 0, while the
      // sub-item test passes on what HitTest found, possibly -1.
      info->iSubItem = info->iItem >= 0 ? std::max(0, sub) : (msg == LVM_SUBITEMHITTEST ? sub : 0);
      // HitTest returns -1 with the column set when the point is on a later column without
      // full-row select. The row is then looked up again by its height alone.
      if (msg == LVM_SUBITEMHITTEST && info->iItem < 0 && sub >= 0) {
        // The sub-item test finds cells of rows that a plain test would not select.
        for (const LvRow& r : Layout(hwnd, *s)) {
          int top = ContentTop(hwnd, *s) + r.y;
          if (!r.group && info->pt.y >= top && info->pt.y < top + r.h) {
            info->iItem = r.index;
            info->flags = LVHT_ONITEMLABEL;
          }
        }
      }
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE: EnsureVisible(hwnd, *s, static_cast<int>(wParam)); return TRUE;
    // A row partly scrolled off still counts: with rows 20 high and a scroll of 45, item 2 from 40
    // to 60 is the top one. Group headings are skipped, and 0 is returned when no row qualifies.
    case LVM_GETTOPINDEX: {
      for (const LvRow& r : Layout(hwnd, *s))
        if (!r.group && r.y + r.h > s->scroll) return r.index;
      return 0;
    }
    case LVM_GETCOUNTPERPAGE: {
      RECT view = PartsOf(hwnd, *s).view;
      // Counts whole rows only: a view 205 high with rows of 20 gives 10. Group headings aren't
      // taken into account.
      return std::max<LONG>(0, (view.bottom - view.top) / RowHeight(hwnd, *s));
    }
    case LVM_REDRAWITEMS: InvalidateRect(hwnd, nullptr, TRUE); return TRUE;

    // --- colours and background
    case LVM_SETBKCOLOR: s->bk = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETBKCOLOR: return s->bk;
    case LVM_SETTEXTCOLOR: s->text = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return s->text;
    case LVM_SETTEXTBKCOLOR: s->textBk = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTBKCOLOR: return s->textBk;
    case LVM_SETBKIMAGEW: {
      auto* in = reinterpret_cast<LVBKIMAGEW*>(lParam);
      if (!in) return FALSE;
      // The list owns its background bitmap, so the old one is freed before the handle is
      // replaced; the last one goes with the state's destructor.
      if (s->bkImage) DeleteObject(s->bkImage);
      s->bkImage = nullptr;
      // The low two bits of the flags choose the source. For the URL kind the string is opened as
      // a bitmap file.
      if ((in->ulFlags & 0x3) == LVBKIF_SOURCE_URL && in->pszImage) {
        s->bkImage = static_cast<HBITMAP>(LoadImageW(nullptr, in->pszImage, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
      } else if ((in->ulFlags & 0x3) == LVBKIF_SOURCE_HBITMAP && in->hbm) {
        BITMAP bm{};
        if (GetObjectW(in->hbm, sizeof bm, &bm)) {
          // The list keeps a copy; the caller's bitmap stays the caller's.
          HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
          s->bkImage = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 24, nullptr);
          HGDIOBJ oa = SelectObject(a, in->hbm), ob = SelectObject(b, s->bkImage);
          BitBlt(b, 0, 0, bm.bmWidth, bm.bmHeight, a, 0, 0, SRCCOPY);
          // The earlier objects go back before the DCs are deleted, so neither bitmap stays
          // selected in a DC: the list's copy can be drawn from later and the caller gets its own
          // back free.
          SelectObject(a, oa);
          SelectObject(b, ob);
          DeleteDC(a);
          DeleteDC(b);
        }
      }
      s->bkTile = (in->ulFlags & LVBKIF_STYLE_TILE) != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      // Succeeds when a bitmap is now held, or when the caller asked for none; a file that fails
      // to load leaves no background and returns 0.
      return s->bkImage != nullptr || (in->ulFlags & 0x3) == LVBKIF_SOURCE_NONE;
    }

    // --- groups
    case LVM_ENABLEGROUPVIEW: {
      bool on = wParam != 0;
      // 0 means the view was already in the requested mode, 1 that it was switched.
      if (on == s->groupView) return 0;
      s->groupView = on;
      // The same offset would show other rows in the new layout, so the list starts again at the
      // top.
      s->scroll = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    }
    case LVM_ISGROUPVIEWENABLED: return s->groupView;
    case LVM_INSERTGROUP: {
      auto* g = reinterpret_cast<LVGROUP*>(lParam);
      if (!g || !(g->mask & LVGF_GROUPID)) return -1;
      // Ids must be unique, because items name their group by id: with two groups of one id,
      // Layout would give each of their items two rows.
      for (const auto& existing : s->groups)
        if (existing.id == g->iGroupId) return -1;
      LvGroup grp;
      grp.id = g->iGroupId;
      if ((g->mask & LVGF_HEADER) && g->pszHeader) grp.header = g->pszHeader;
      if (g->mask & LVGF_STATE) grp.state = g->state & g->stateMask;
      if (g->mask & LVGF_ALIGN) grp.align = g->uAlign;
      int at = static_cast<int>(static_cast<INT_PTR>(wParam));
      // A position out of range, such as -1, appends the group.
      if (at < 0 || at > static_cast<int>(s->groups.size())) at = static_cast<int>(s->groups.size());
      s->groups.insert(s->groups.begin() + at, grp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_GETGROUPCOUNT: return static_cast<LRESULT>(s->groups.size());
    case LVM_SORTGROUPS: {
      // The callback arrives in wParam and its context in lParam, the reverse of LVM_SORTITEMS. It
      // receives group ids, not positions.
      auto fn = reinterpret_cast<PFNLVGROUPCOMPARE>(wParam);
      if (!fn) return FALSE;
      void* context = reinterpret_cast<void*>(lParam);
      // The groups stay in place while the callback runs: it may read them.
      std::vector<LvGroup> sorted = s->groups;
      std::stable_sort(sorted.begin(), sorted.end(),
                       [&](const LvGroup& a, const LvGroup& b) { return fn(a.id, b.id, context) < 0; });
      s->groups = std::move(sorted);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETGROUPINFO:
    case LVM_GETGROUPINFO:
    case LVM_GETGROUPINFOBYINDEX: {
      auto* g = reinterpret_cast<LVGROUP*>(lParam);
      auto it = s->groups.end();
      // This message finds the group by its position, the other two by its id.
      if (msg == LVM_GETGROUPINFOBYINDEX) {
        if (wParam < s->groups.size()) it = s->groups.begin() + static_cast<std::ptrdiff_t>(wParam);
      } else {
        int id = static_cast<int>(wParam);
        it = std::find_if(s->groups.begin(), s->groups.end(), [id](const LvGroup& x) { return x.id == id; });
      }
      // The messages report failure differently: the one by index returns FALSE, the other two -1.
      // On success they return TRUE and the group's id.
      if (!g || it == s->groups.end()) return msg == LVM_GETGROUPINFOBYINDEX ? FALSE : -1;
      const int id = it->id;
      if (msg != LVM_SETGROUPINFO) {
        if (g->mask & LVGF_HEADER) CopyOut(it->header, g->pszHeader, g->cchHeader);
        if (g->mask & LVGF_STATE) g->state = it->state & g->stateMask;
        if (g->mask & LVGF_ALIGN) g->uAlign = it->align;
        if (g->mask & LVGF_GROUPID) g->iGroupId = it->id;
        return msg == LVM_GETGROUPINFOBYINDEX ? TRUE : id;
      }
      if ((g->mask & LVGF_HEADER) && g->pszHeader) it->header = g->pszHeader;
      // Only bits in stateMask change, so a group can be collapsed or expanded without disturbing
      // its other states. On insertion the masked bits replace the default state instead.
      if (g->mask & LVGF_STATE) it->state = (it->state & ~g->stateMask) | (g->state & g->stateMask);
      if (g->mask & LVGF_ALIGN) it->align = g->uAlign;
      InvalidateRect(hwnd, nullptr, TRUE);
      return id;
    }
    // Returns the position the group had. Its items keep the group id: in group view they lose
    // their rows until a group with that id is inserted again.
    case LVM_REMOVEGROUP: {
      int id = static_cast<int>(wParam);
      auto it = std::find_if(s->groups.begin(), s->groups.end(), [id](const LvGroup& x) { return x.id == id; });
      if (it == s->groups.end()) return -1;
      int at = static_cast<int>(it - s->groups.begin());
      s->groups.erase(it);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_REMOVEALLGROUPS: s->groups.clear(); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case LVM_HASGROUP: {
      int id = static_cast<int>(wParam);
      return std::any_of(s->groups.begin(), s->groups.end(), [id](const LvGroup& x) { return x.id == id; });
    }

    // Hands the message back to ListProc, which offers it to InputMessage next.
    default: return std::nullopt;
  }
}

}  // namespace velmar::ctl::lv
