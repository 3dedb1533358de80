#pragma once
// The slides of a decoded message as its SMIL part lays them out, and the
// parts that the SMIL does not use, as attachments.
//
// Every `data` pointer here points into the message body that was given to
// fnPAR_ParseMmsContent: that body must stay in memory, unchanged, for as
// long as the view is used. The texts are the view's own: each text part is
// decoded once into `textStore`, and every item that shows it looks at that
// one copy.
//
// Names (`name`, `Name`) come from the message: outside input, passed on
// unchanged. A caller that writes a part to a file must confine the name to
// its folder first (no path separators, no "..").
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "mms/codec/MmsMultipart.h"
#include "platform/core/types.h"

struct SmilRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct SmilRegion {
  std::string id;
  SmilRect rect;
  std::string fit;
};

struct SmilTextItem {
  std::u16string_view text;  // into the view's textStore
  SmilRect region;
  int begin = 0;
  int end = 0;
};

struct SmilImageItem {
  const BYTE* data = nullptr;
  std::string contentType;
  std::string name;
  int size = 0;
  int begin = 0;
  int end = 0;
  SmilRect region;
};

struct SmilAudioItem {
  const BYTE* data = nullptr;
  std::string contentType;
  std::string name;
  int size = 0;
  int begin = 0;
  int end = 0;
};

struct SmilVideoItem {
  const BYTE* data = nullptr;
  std::string contentType;
  int size = 0;
  int begin = 0;
  int end = 0;
  SmilRect region;
};

// One par. Items of a kind are kept newest first.
struct SmilSlide {
  int duration = 0;  // ms
  std::deque<SmilTextItem> texts;
  std::deque<SmilImageItem> images;
  std::deque<SmilAudioItem> audios;
  std::deque<SmilVideoItem> videos;
  int hasBgColor = 0;
  uint32_t bgColor = 0;
  int hasForeColor = 0;
  uint32_t foreColor = 0;
};

// The name of an attachment whose part carries neither a name nor a
// Content-ID.
inline constexpr const char* kUnnamedAttachment = "unKnown";

struct pAttachment {
  const BYTE* data = nullptr;
  std::string Name;
  std::string Type;
  std::string Alt;  // never set by this reader
  int size = 0;
};

struct tSMIL_ViewStruct {
  int width = 0;  // root layout
  int height = 0;
  int hasBgColor = 0;
  uint32_t bgColor = 0;
  std::deque<SmilRegion> regions;  // newest first
  std::list<SmilSlide> slides;     // document order
  SmilSlide* CurPar = nullptr;     // the slide being read
  std::vector<pAttachment> attachments;  // part order
  // The decoded text parts the text items look at. A deque, so a text keeps
  // its place as more are added; a moved view keeps them too.
  std::deque<std::u16string> textStore;

  tSMIL_ViewStruct() = default;
  tSMIL_ViewStruct(tSMIL_ViewStruct&&) = default;
  tSMIL_ViewStruct& operator=(tSMIL_ViewStruct&&) = default;
  // A copy's items would look at the original's texts and slide.
  tSMIL_ViewStruct(const tSMIL_ViewStruct&) = delete;
  tSMIL_ViewStruct& operator=(const tSMIL_ViewStruct&) = delete;
};

// All text items of a view together show at most this many UTF-16 units per
// byte of the message; items past it show no text. A layout that names one
// large text part thousands of times stays within a small multiple of the
// message.
inline constexpr size_t kSmilTextUnitsPerMessageByte = 4;

// Releases regions, slides, items and attachments.
void SmilFreeView(tSMIL_ViewStruct& view);
// Clears the root-layout size and the background flag.
void SmilResetView(tSMIL_ViewStruct& view);

// "#rrggbb" as hexadecimal (no alpha added); the upper-case colour names of
// SMIL as opaque colours; anything else opaque white.
uint32_t SmilParseColor(std::string_view value);
// "5s" 5000, "5000ms" and "5000" 5000, "2.5s" 2000: the leading digits, in
// seconds when the value has an "s" but no "ms".
int SmilParseTime(std::string_view value);

// Reads the SMIL part of `parts` into `view`, marks every part it uses
// (IsSmil) and makes the others attachments. 1 on success, 0 when the SMIL
// cannot be read (the view is then partly filled).
int SmilParserSmilMMS(MmsPartList& parts, tSMIL_ViewStruct& view);
// Makes an attachment of every part whose IsSmil is 0. Returns 1.
int SmilParserNoSmilMMS(const std::vector<MmsPart>& parts, tSMIL_ViewStruct& view);
