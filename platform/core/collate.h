#pragma once
// Comparing texts the way the user's language orders them (the locale of
// LC_ALL, LC_COLLATE or LANG), as lists sort their rows.
#include "platform/core/types.h"

// Negative, zero or positive as `a` sorts before, with or after `b`, by the
// user's locale rules; case-sensitive (lower case before upper case of the
// same letter). A null text sorts as an empty one.
int lstrcmpW(LPCWSTR a, LPCWSTR b);
#define lstrcmp lstrcmpW
