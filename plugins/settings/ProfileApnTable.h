#pragma once
// The APN table "ApnCfg.xml" of the host program's folder: one "IMSI"
// element per operator profile under the root, its attribute "CCMNC" the
// operator code, its child elements the values. The window's match
// (ProfileTransfer.cpp) finds the SIM's operator in it and writes what it
// found into the profile in use.
#include <string>
#include <vector>

#include "device/types/DialProfile.h"
#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "ui/toolkit/CommonConfig.h"

namespace profile {

inline constexpr LPCWSTR kApnTableFile = u"ApnCfg.xml";
// A list of alternatives: values each followed by ";", at most 255
// characters and the terminator.
inline constexpr size_t kAlternativesSize = 256;

// FindApnProfile's answer when the table cannot be loaded (nothing filled).
inline constexpr int kApnTableNotLoaded = 6;

// Reads the table at `path` for the operator `code` (the "CCMNC" values are
// compared as decimal numbers, so 046000 is 46000; the first equal one in
// document order is taken). The match fills the record's APN, CfgName,
// Number, UserName, PassWord and AuthType and the two lists ("APN1" to
// "APN3", "Profilename1" to "Profilename3", each run ending at the first
// one missing); the child elements are looked up in that order, each search
// going on after the one found last. A value longer than its field is cut at
// a character boundary; a list takes whole values only, as many as fit.
// Returns kApnTableNotLoaded, or 0 whether or not an entry matched;
// `matched` tells which.
int FindApnProfile(const std::string& path, int code, _TYPE_CFG_NETWORK* record, WCHAR* apnList, WCHAR* nameList,
                   bool* matched);

// The pieces of a list: as many as it holds ";", empty ones included.
std::vector<std::u16string> ListPieces(const WCHAR* list);

// What a match writes to the profile in use, and what it adds to the modem
// page's lists, in order.
struct MatchResult {
  std::vector<std::u16string> apns;   // the record's APN first, then the alternatives
  std::vector<std::u16string> names;  // the record's CfgName first, then the alternatives
};
// Writes the record's "APN", "Number", "CfgName", "UserName", "PassWord" and
// "AuthType", then each non-empty alternative k as "APN<k>" and
// "CfgName<k>", into [STR_NETWORK_CFG_DEFAULT] of `file` (kept owner-only);
// stops at the first write that fails (`written` false then). What the user
// set is never replaced: a profile the user stored (its "UserEdited" mark)
// is left alone while it has an APN, and without one only its empty keys
// are filled; a user name or password the record lacks never empties the
// stored one. Nothing written and nothing shown when the profile is left.
MatchResult WriteMatch(const CCommonConfig& file, const _TYPE_CFG_NETWORK& record, const WCHAR* apnList,
                       const WCHAR* nameList, bool& written);

}  // namespace profile
