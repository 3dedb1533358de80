#pragma once
// The field lists the contact object hands out. Readers keep them in their
// caches and never free them, so they live as long as the process; a list
// of the same content as one already kept is not kept twice.
#include <string>

#include "device/types/ContactEntry.h"

namespace contacts {

// Takes `list` over and returns the list to hand out: `list` itself, or the
// kept list of equal content (`list` is released then). Null stays null.
TC_PBK_FIELD* KeepFieldList(TC_PBK_FIELD* list);
// How many lists are kept (for tests).
size_t KeptFieldLists();
// The content of a field list as one text: names, composite structure and
// texts, each length-prefixed, so that two lists give the same text exactly
// when they hold the same fields in the same order.
std::string FieldListKey(const TC_PBK_FIELD* list);

}  // namespace contacts
