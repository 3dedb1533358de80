// The SMIL layout the composer writes: a fixed 176 x 220 screen with an image
// region above a text region, one par per page.
#include <algorithm>
#include <cstdio>
#include <new>

#include "mms/codec/MmsPageModel.h"

namespace {

// The region ids "Image" and "Text" are the ones BuildSmil names in its region attributes, so an
// id changes in both places. The image region takes rows 0 to 169 and the text region rows 170 to
// 199.
constexpr const char* kHead =
    "<smil>\r\n"
    "<head>\r\n"
    "<meta name=\"title\" content=\"mms info\" />\r\n"
    "<meta name=\"author\" content=\"Samplon System\" />\r\n"
    "<layout>\r\n"
    "<root-layout width=\"176\" height=\"220\"/>\r\n"
    "<region id=\"Image\" width=\"160\" height=\"170\" left=\"0\" top=\"0\" />\r\n"
    "<region id=\"Text\" width=\"160\" height=\"30\" left=\"0\" top=\"170\" />\r\n"
    "</layout>\r\n"
    "</head>\r\n"
    "<body>\r\n";

int Capped(int ms) { return std::min(ms, kMmsMaxTime); }

// An item's end never passes its page; a begin not before the end restarts
// it. The model keeps what is written.
void FitTimes(int duration, int& begin, int& end) {
  // The end is cut first because the begin is judged against the cut end. On a 5000 ms page an
  // item from 6000 to 8000 gets end 5000, then begin 0, and so shows for the whole page.
  if (end > duration) end = duration;
  if (begin >= end) begin = 0;
}

void Append(std::string& out, const char* format, auto... args) {
  char buf[256];
  const int n = std::snprintf(buf, sizeof buf, format, args...);
  // snprintf returns the length it wanted to write, which can exceed the buffer, so the count is
  // held to the 255 characters that are really there. Item names go straight to `out` and are not
  // bound by this limit.
  if (n > 0) out.append(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
}

void AppendTimes(std::string& out, int begin, int end) {
  Append(out, "begin=\"%dms\" end=\"%dms\"", Capped(begin), Capped(end));
}

}  // namespace

// The model is not const: default durations and fitted times are written back into it, and they
// stay there even when memory runs out and the result is an empty string.
std::string BuildSmil(MmsPageModel& model) {
  try {
    std::string out;
    out.reserve(1024 + 400 * static_cast<size_t>(std::max(model.pageCount, 1)));
    out += kHead;
    // The first page that is not open ends the layout, so an open page behind a gap is not
    // written.
    for (int i = 0; i < kMmsMaxPages && model.pages[i].open; ++i) {
      MmsPageEntry& entry = model.pages[i];
      MmsPage& page = entry.page;
      // Must come before the FitTimes calls: with a duration of 0 they would cut positive ends to
      // 0.
      if (entry.duration < 1) entry.duration = kMmsDefaultDuration;
      const int dur = entry.duration;
      Append(out, "<par dur=\"%dms\">\r\n", Capped(dur));
      if (page.hasBgColor) Append(out, " <param name=\"background-color\" value=\"#%x\" />\r\n ", page.bgColor);

      // A video takes the place of both image and audio; they are left out even if present.
      if (page.video.present) {
        FitTimes(dur, page.video.begin, page.video.end);
        out += "<video src=\"" + MmsPageModel::ItemName(page.video.contentType, i, 0) + "\" region=\"Image\" ";
        AppendTimes(out, page.video.begin, page.video.end);
        out += " />\r\n";
      } else {
        if (page.image.present) {
          FitTimes(dur, page.image.begin, page.image.end);
          out += "<img src=\"" + MmsPageModel::ItemName(page.image.contentType, i, 0) + "\" region=\"Image\" ";
          AppendTimes(out, page.image.begin, page.image.end);
          out += " />\r\n";
        }
        if (page.audio.present) {
          FitTimes(dur, page.audio.begin, page.audio.end);
          out += "<audio src=\"" + MmsPageModel::ItemName(page.audio.contentType, i, 1) + "\"  ";
          AppendTimes(out, page.audio.begin, page.audio.end);
          out += " />\r\n";
        }
      }
      if (page.text.present) {
        FitTimes(dur, page.text.begin, page.text.end);
        out += "<text src=\"" + MmsPageModel::ItemName("text/plain", i, 0) + "\" region=\"Text\" ";
        AppendTimes(out, page.text.begin, page.text.end);
        // A colour needs a param child, so the text element stays open for it; without one it
        // closes itself.
        if (page.hasTextColor) {
          out += " >\r\n";
          Append(out, " <param name=\"foreground-color\" value=\"#%x\" />\r\n </text>\r\n", page.textColor);
        } else {
          out += " />\r\n";
        }
      }
      out += "</par>\r\n";
    }
    out += "</body>\r\n</smil>";
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}
