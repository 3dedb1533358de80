// A small tag scanner for the SMIL part of received messages: enough of the
// layout to show slides, tolerant of elements and attributes it does not
// know, and never reading outside the part.
#include <climits>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "mms/codec/MmsTrace.h"
#include "mms/codec/SmilView.h"

namespace {

// Folds only the letters A to Z, whatever the locale; other bytes must be equal.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// Leading decimal digits (an optional sign before them), 0 when there are
// none; values beyond an int are held at its limit.
long long LeadingNumber(std::string_view v, bool* hadDigits = nullptr) {
  size_t i = 0;
  while (i < v.size() && IsSpace(v[i])) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  long long n = 0;
  bool digits = false;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    digits = true;
    // Growth stops once the limit is reached, while the remaining digits are still read past.
    // Before each step n is below INT_MAX, so the product stays far inside a long long.
    if (n < INT_MAX) n = n * 10 + (v[i] - '0');
  }
  if (n > INT_MAX) n = INT_MAX;
  if (hadDigits) *hadDigits = digits;
  return negative ? -n : n;
}

// The cast loses nothing, as the number lies between -INT_MAX and INT_MAX. What follows the digits
// is ignored: "50%" gives 50.
int ParseInt(std::string_view v) { return static_cast<int>(LeadingNumber(v)); }

// Empty is a tag closed in itself, so no closing tag is expected for it. Skip marks comments and
// declarations, which NextTag passes over.
enum class TagKind { Open, Close, Empty, Skip };

// The views point into the SMIL text and not into this object, so a value taken from a tag stays
// good after the next tag is parsed over it, as long as the text lives.
struct SmilTag {
  TagKind kind = TagKind::Skip;
  std::string_view name;
  std::vector<std::pair<std::string_view, std::string_view>> attributes;

  bool Is(std::string_view n) const { return EqualNoCase(name, n); }
  bool IsOpen(std::string_view n) const { return kind == TagKind::Open && Is(n); }
  bool Has(std::string_view attr) const {
    for (const auto& [k, v] : attributes)
      if (EqualNoCase(k, attr)) return true;
    return false;
  }
  // Gives the first attribute of that name. A missing attribute and an empty value look alike
  // here; Has tells them apart.
  std::string_view Attr(std::string_view attr) const {
    for (const auto& [k, v] : attributes)
      if (EqualNoCase(k, attr)) return v;
    return {};
  }
};

// The tag's kind, name and attributes. Values stand in double quotes or, as
// some phones write them, in single quotes; an attribute without a quoted
// value is passed over.
void SmilParseTag(std::string_view t, SmilTag& tag) {
  tag = SmilTag{};
  // The tag was reset just before, so returning here leaves its kind at Skip.
  if (t.size() < 2 || t[1] == '!' || t[1] == '?') return;
  size_t i = 1;
  if (t[1] == '/') {
    tag.kind = TagKind::Close;
    i = 2;
  } else {
    // The slash must stand directly before the ">". For a text element this decides whether
    // SmilParsePar goes on to read the tags inside it.
    tag.kind = (t.size() >= 3 && t[t.size() - 2] == '/') ? TagKind::Empty : TagKind::Open;
  }
  const size_t nameStart = i;
  while (i < t.size() && !IsSpace(t[i]) && t[i] != '/' && t[i] != '>') ++i;
  tag.name = t.substr(nameStart, i - nameStart);
  while (i < t.size()) {
    while (i < t.size() && (IsSpace(t[i]) || t[i] == '/')) ++i;
    if (i >= t.size() || t[i] == '>') break;
    const size_t keyStart = i;
    while (i < t.size() && !IsSpace(t[i]) && t[i] != '=' && t[i] != '>' && t[i] != '/') ++i;
    const std::string_view key = t.substr(keyStart, i - keyStart);
    while (i < t.size() && IsSpace(t[i])) ++i;
    // A key without "=" is dropped. The position already stands at what follows, so the loop goes
    // on from there.
    if (i >= t.size() || t[i] != '=') continue;
    ++i;
    while (i < t.size() && IsSpace(t[i])) ++i;
    if (i < t.size() && (t[i] == '"' || t[i] == '\'')) {
      const char quote = t[i++];
      const size_t end = t.find(quote, i);
      // Without the closing quote the value has no end; the attributes found so far are kept.
      if (end == std::string_view::npos) break;
      tag.attributes.emplace_back(key, t.substr(i, end - i));
      i = end + 1;
    } else {
      while (i < t.size() && !IsSpace(t[i]) && t[i] != '>') ++i;
    }
  }
}

// Reads one SMIL text in a single forward pass. Each element has its method, which calls those for
// the elements inside it and returns at the tag that ends its own. All share pos_, which only
// moves forward, and tag_, which each NextTag overwrites, so attributes must be used before the
// next tag is fetched. Results go straight into the caller's view, and the parts referred to are
// marked in the caller's list; both must outlive the reader.
class SmilReader {
 public:
  SmilReader(std::string_view text, MmsPartList& parts, tSMIL_ViewStruct& view)
      : text_(text), parts_(parts), view_(view) {
    size_t messageBytes = text.size();
    // The budget for SharedText grows with the size of the message, so a short SMIL text that
    // names one long part many times cannot multiply it without limit. A negative length counts as
    // 0, since the cast would make it huge.
    for (const MmsPart& p : parts.parts) messageBytes += p.dataLength > 0 ? static_cast<size_t>(p.dataLength) : 0;
    textBudget_ = messageBytes * kSmilTextUnitsPerMessageByte;
  }

  // The second smil tag, normally the closing one, ends the reading with success. If the text ends
  // earlier, the answer is bodyResult_, which is 1 only when a body was met and no slide in it
  // failed.
  int SmilParseSmil() {
    int smilTags = 0;
    while (NextTag()) {
      if (tag_.Is("smil")) {
        if (++smilTags == 2) return 1;
      } else if (tag_.IsOpen("head")) {
        if (!SmilParseHead()) return 0;
      } else if (tag_.IsOpen("body")) {
        if (!SmilParseBody()) return 0;
      }
    }
    return bodyResult_;
  }

 private:
  // Everything from the next "<" up to and including the next ">".
  bool SmilGetTag(std::string_view& tag) {
    const size_t lt = text_.find('<', pos_);
    // Both failures leave pos_ where it was, so later calls fail as well and every enclosing loop
    // ends.
    if (lt == std::string_view::npos) return false;
    const size_t gt = text_.find('>', lt);
    if (gt == std::string_view::npos) return false;
    tag = text_.substr(lt, gt - lt + 1);
    pos_ = gt + 1;
    return true;
  }

  bool NextTag() {
    std::string_view t;
    while (SmilGetTag(t)) {
      SmilParseTag(t, tag_);
      if (tag_.kind != TagKind::Skip) return true;
    }
    return false;
  }

  // Opening and closing head tags both end it, and so does the end of the text. When a head is
  // never closed, the body is read from here and the closing smil tag passes by in this loop;
  // SmilParseSmil then answers from bodyResult_. Only a failed body gives false.
  bool SmilParseHead() {
    while (NextTag()) {
      if (tag_.Is("head")) return true;
      if (tag_.IsOpen("layout")) SmilParseLayout();
      else if (tag_.IsOpen("body") && !SmilParseBody()) return false;
    }
    return true;
  }

  void SmilParseLayout() {
    while (NextTag()) {
      if (tag_.kind == TagKind::Close && tag_.Is("layout")) return;
      if (tag_.Is("region")) {
        SmilRegion r;
        r.id = tag_.Attr("id");
        r.rect.left = ParseInt(tag_.Attr("left"));
        r.rect.top = ParseInt(tag_.Attr("top"));
        r.rect.width = ParseInt(tag_.Attr("width"));
        r.rect.height = ParseInt(tag_.Attr("height"));
        r.fit = tag_.Attr("fit");
        // The newest region goes to the front, where RegionRect starts looking, so of two regions
        // with the same id the later one counts.
        view_.regions.push_front(std::move(r));
      } else if (tag_.Is("root-layout")) {
        view_.width = ParseInt(tag_.Attr("width"));
        view_.height = ParseInt(tag_.Attr("height"));
        // Both spellings are tried; if a tag has both, the second one listed here wins.
        for (const char* key : {"background-color", "backgroundcolor"}) {
          if (!tag_.Has(key)) continue;
          view_.bgColor = SmilParseColor(tag_.Attr(key));
          view_.hasBgColor = 1;
        }
      }
    }
  }

  bool SmilParseBody() {
    // Set before any slide is read, so that a body without slides still counts as read; a failing
    // slide sets it back to 0.
    bodyResult_ = 1;
    while (NextTag()) {
      if (tag_.Is("body")) return true;
      if (!tag_.IsOpen("par")) continue;
      SmilSlide& slide = view_.slides.emplace_back();
      slide.duration = SmilParseTime(tag_.Attr("dur"));
      // SmilParsePar and SmilParseText write through CurPar. Neither adds a slide, so the pointer
      // and the reference hold until they return.
      view_.CurPar = &slide;
      if (!SmilParsePar()) {
        MmsTrace("SmilParsePar error");
        bodyResult_ = 0;
        return false;
      }
    }
    return true;
  }

  // Reads one slide up to the next par tag or the end of the text. A media element whose src
  // matches no part makes it fail, and with it the whole SMIL text.
  bool SmilParsePar() {
    while (NextTag()) {
      if (tag_.Is("par")) return true;
      const bool text = tag_.Is("text"), img = tag_.Is("img"), audio = tag_.Is("audio"), video = tag_.Is("video");
      if (tag_.Is("param")) {
        if (view_.CurPar && tag_.Attr("name") == "background-color") {
          view_.CurPar->bgColor = SmilParseColor(tag_.Attr("value"));
          view_.CurPar->hasBgColor = 1;
        }
        continue;
      }
      // Closing tags are passed over here, or an image written as an opening and a closing tag
      // would be looked up a second time without its src.
      if (!(text || img || audio || video) || tag_.kind == TagKind::Close) continue;
      if (!view_.CurPar) return false;
      MmsPart* part = SmilFindPart(tag_.Attr("src"));
      if (!part) return false;
      const int begin = SmilParseTime(tag_.Attr("begin"));
      const int end = SmilParseTime(tag_.Attr("end"));
      SmilSlide& slide = *view_.CurPar;
      if (text) {
        SmilTextItem item;
        item.text = SharedText(*part);
        item.region = RegionRect(tag_.Attr("region"));
        item.begin = begin;
        item.end = end;
        slide.texts.push_front(std::move(item));
        // Comes after the attributes have been used, since it overwrites tag_. A text closed in
        // itself has nothing inside; reading on for it would swallow the elements up to the next
        // text tag.
        if (tag_.kind == TagKind::Open && !SmilParseText()) {
          MmsTrace("SmilParseText error");
          return false;
        }
      } else if (img) {
        SmilImageItem item;
        item.data = part->data;
        item.contentType = part->contentType;
        item.name = part->name;
        item.size = part->dataLength;
        item.begin = begin;
        item.end = end;
        item.region = RegionRect(tag_.Attr("region"));
        // Items go in at the front, as for the other kinds, so a slide with two images lists the
        // second one first.
        slide.images.push_front(std::move(item));
      } else if (audio) {
        SmilAudioItem item;
        item.data = part->data;
        item.contentType = part->contentType;
        item.name = part->name;
        item.size = part->dataLength;
        item.begin = begin;
        item.end = end;
        slide.audios.push_front(std::move(item));
      } else {
        SmilVideoItem item;
        item.data = part->data;
        item.contentType = part->contentType;
        item.size = part->dataLength;
        item.begin = begin;
        item.end = end;
        item.region = RegionRect(tag_.Attr("region"));
        slide.videos.push_front(std::move(item));
      }
    }
    return true;
  }

  // Here the end of the text before a text tag is a failure, unlike in the other elements. The
  // colour belongs to the slide and not to the single text, so the last one read counts.
  bool SmilParseText() {
    while (NextTag()) {
      if (tag_.Is("text")) return true;
      if (tag_.Is("param") && tag_.Attr("name") == "foreground-color") {
        view_.CurPar->foreColor = SmilParseColor(tag_.Attr("value"));
        view_.CurPar->hasForeColor = 1;
      }
    }
    return false;
  }

  // The text of a part, decoded at its first use and shared by every later
  // one; empty once the items together have shown the view's budget.
  std::u16string_view SharedText(const MmsPart& part) {
    // Parts are told apart by address, which holds because the part list does not grow or shrink
    // while the reader works.
    auto [it, isNew] = decoded_.try_emplace(&part);
    if (isNew) {
      view_.textStore.push_back(DecodeTextByCharset(part.data, part.dataLength, part.charset, part.hasCharset != 0));
      // The view points at the string inside textStore, so that container must leave its strings
      // in place as it grows.
      it->second = view_.textStore.back();
    }
    // Every use is charged, not only the first. With 1000 units left, a text of 400 is shown twice
    // and comes out empty the third time, while one of 200 would still fit.
    if (it->second.size() > textBudget_) return {};
    textBudget_ -= it->second.size();
    return it->second;
  }

  // Looks only at the regions read so far, so the layout has to come before the slides that use
  // it. An id without a region gives the default rectangle; case matters here.
  SmilRect RegionRect(std::string_view id) const {
    for (const SmilRegion& r : view_.regions)
      if (r.id == id) return r.rect;
    return {};
  }

  // A named part (Content-Location or Name) by its name; a part without name
  // by its Content-ID. A "cid:" reference names the Content-ID of any part:
  // phones write it for parts that also carry a Content-Location. Case does
  // not matter.
  MmsPart* SmilFindPart(std::string_view src) {
    if (src.empty()) return nullptr;
    const size_t cid = src.find("cid:");
    const bool byCid = cid != std::string_view::npos;
    const std::string_view afterCid = byCid ? src.substr(cid + 4) : std::string_view();
    for (MmsPart& p : parts_.parts) {
      // The test for an empty Content-ID is needed because a bare "cid:" leaves nothing after it
      // and would otherwise match the first part without an ID.
      bool match = byCid && !p.contentId.empty() && EqualNoCase(p.contentId, afterCid);
      if (!p.name.empty()) match = match || EqualNoCase(p.name, src);
      else match = match || EqualNoCase(p.contentId, src);
      if (match) {
        // The mark keeps the part out of the attachments that SmilParserNoSmilMMS lists
        // afterwards. The first match in list order is taken.
        p.IsSmil = 1;
        return &p;
      }
    }
    return nullptr;
  }

  std::string_view text_;
  size_t pos_ = 0;
  SmilTag tag_;
  MmsPartList& parts_;
  tSMIL_ViewStruct& view_;
  int bodyResult_ = 0;
  std::unordered_map<const MmsPart*, std::u16string_view> decoded_;
  // In UTF-16 units, used up by all the texts together.
  size_t textBudget_ = 0;
};

struct NamedColor {
  const char* name;
  uint32_t value;
};
// Each value has 0xff in its top byte, then red, green and blue: RED is 0xffff0000.
constexpr NamedColor kColors[] = {
    {"AQUA", 0xff00ffff},   {"GRAY", 0xff808080},  {"NAVY", 0xff000080},    {"SILVER", 0xffc0c0c0},
    {"BLACK", 0xff000000},  {"GREEN", 0xff008000}, {"OLIVE", 0xff808000},   {"TEAL", 0xff008080},
    {"BLUE", 0xff0000ff},   {"LIME", 0xff00ff00},  {"PURPLE", 0xff800080},  {"YELLOW", 0xffffff00},
    {"FUCHSIA", 0xffff00ff}, {"MAROON", 0xff800000}, {"RED", 0xffff0000},
};

}  // namespace

// CurPar points at one of the slides and must be cleared with them. Size and background are left
// alone; SmilResetView sees to those.
void SmilFreeView(tSMIL_ViewStruct& view) {
  view.regions.clear();
  view.slides.clear();
  view.CurPar = nullptr;
  view.attachments.clear();
  view.textStore.clear();
}

// bgColor keeps its old value, which does not count while hasBgColor is 0.
void SmilResetView(tSMIL_ViewStruct& view) {
  view.width = 0;
  view.height = 0;
  view.hasBgColor = 0;
}

// After "#" the hex digits are taken up to the first other character, and the top byte is not
// filled in: "#FF0000" gives 0x00ff0000, while the name RED gives 0xffff0000. Names match in
// capitals only, and whatever is not recognised gives 0xffffffff.
uint32_t SmilParseColor(std::string_view value) {
  if (!value.empty() && value[0] == '#') {
    uint32_t v = 0;
    for (size_t i = 1; i < value.size(); ++i) {
      const char c = value[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
  }
  for (const NamedColor& c : kColors)
    if (value == c.name) return c.value;
  return 0xffffffff;
}

// Gives milliseconds: "3s" is 3000, while "2500ms" and "2500" are both 2500. Since "ms" also
// contains an "s", seconds are assumed only when no "ms" was found. Without leading digits the
// result is 0.
int SmilParseTime(std::string_view value) {
  const bool ms = value.find("ms") != std::string_view::npos || value.find("MS") != std::string_view::npos;
  const bool s = value.find_first_of("sS") != std::string_view::npos;
  long long n = 0;
  for (size_t i = 0; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    if (n < INT_MAX) n = n * 10 + (value[i] - '0');
  // The product is made in a long long and limited afterwards: "3000000s" comes to 3000000000 and
  // is returned as INT_MAX.
  if (!ms && s) n *= 1000;
  return static_cast<int>(n > INT_MAX ? INT_MAX : n);
}

// Lists the parts that no SMIL element has claimed, so after a SMIL text it must run once the
// reader has set the marks. In a list that was never read that way it takes every part. The name
// falls back to the Content-ID and then to a fixed one.
int SmilParserNoSmilMMS(const std::vector<MmsPart>& parts, tSMIL_ViewStruct& view) {
  for (const MmsPart& p : parts) {
    if (p.IsSmil) continue;
    pAttachment a;
    a.data = p.data;
    a.size = p.dataLength;
    a.Type = p.contentType;
    if (!p.name.empty()) a.Name = p.name;
    else if (!p.contentId.empty()) a.Name = p.contentId;
    else a.Name = kUnnamedAttachment;
    view.attachments.push_back(std::move(a));
  }
  return 1;
}

// Needs a SMIL part with data, else it returns 0 with the view untouched. If reading fails, the
// view keeps the regions and slides found until then but gets no attachments, and parts already
// matched stay marked.
int SmilParserSmilMMS(MmsPartList& parts, tSMIL_ViewStruct& view) {
  if (!parts.smil || parts.smil->dataLength <= 0 || !parts.smil->data) return 0;
  std::string_view text(reinterpret_cast<const char*>(parts.smil->data), static_cast<size_t>(parts.smil->dataLength));
  // Some phones end the part with a zero byte; the text ends there.
  text = text.substr(0, text.find('\0'));
  MmsTraceSmil(text);
  SmilReader reader(text, parts, view);
  if (!reader.SmilParseSmil()) {
    MmsTrace("SmilParseSmil error");
    return 0;
  }
  const int r = SmilParserNoSmilMMS(parts.parts, view);
  MmsTrace(r == 1 ? "SmilParserNoSmilMMS return TRUE" : "SmilParserNoSmilMMS return FALSE");
  return r == 1 ? 1 : 0;
}
