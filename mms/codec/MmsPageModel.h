#pragma once
// The message under construction: up to 40 pages, each with at most one image
// or video, one audio and one text, and up to 40 attachments. The composer
// fills it page by page and then asks for the part list to encode.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "mms/codec/MmsMultipart.h"
#include "platform/core/types.h"

inline constexpr int kMmsMaxPages = 40;
inline constexpr int kMmsMaxAttachments = 40;
inline constexpr int kMmsDefaultDuration = 3000;  // ms
inline constexpr int kMmsMaxTime = 120000;        // ms; longer times are written as this

// Results of the page-model operations.
enum : int {
  kMmsOk = 0,
  kMmsSlotUsed = -3,      // the page already has an item of that kind
  kMmsPageHasVideo = -4,  // the page holds a video
  kMmsTableFull = -6,     // 40 pages or 40 attachments
  kMmsPageNotOpen = -11,  // the current page is not open (or, for InsertPage, the index is above 38)
  kMmsNullItem = -12,
};

// The four integers carried with an item (its region as the composer laid it
// out); stored and moved with the item, used nowhere in the codec.
struct MmsCarried {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Caller records. An accepted item's buffers are moved into the page model
// (the caller's record is left empty); a refused one is left as it was.
struct MmsMediaItem {  // image or audio
  std::vector<BYTE> data;
  std::string contentType;
  int begin = 0;
  int end = kMmsDefaultDuration;
  int size = 0;  // bytes; more than data holds is cut to data's length
  MmsCarried carried;  // ignored for audio
};

struct MmsTextItem {
  std::u16string text;
  int begin = 0;
  int end = kMmsDefaultDuration;
  int length = 0;  // characters; more than text holds is cut to its length
  MmsCarried carried;
};

struct MmsAttachmentItem {
  std::string name;  // its file name; only the extension is kept in the message
  std::vector<BYTE> data;
  std::string contentType;
  int size = 0;
};

// One page. Every buffer in it is the page's own.
struct MmsPage {
  struct Image {
    BYTE present = 0;
    std::vector<BYTE> data;
    std::string contentType;
    int size = 0;
    int begin = 0;
    int end = kMmsDefaultDuration;
    MmsCarried carried;
  } image;
  struct Text {
    BYTE present = 0;
    std::u16string text;
    int length = 0;
    int begin = 0;
    int end = kMmsDefaultDuration;
    MmsCarried carried;
  } text;
  struct Audio {
    BYTE present = 0;
    std::vector<BYTE> data;
    int size = 0;
    std::string contentType;
    int begin = 0;
    int end = kMmsDefaultDuration;
  } audio;
  struct Video {
    BYTE present = 0;
    std::vector<BYTE> data;
    int size = 0;
    std::string contentType;
    int begin = 0;
    int end = kMmsDefaultDuration;
    MmsCarried carried;
  } video;
  int hasBgColor = 0;
  COLORREF bgColor = 0xffffff;
  int hasTextColor = 0;
  COLORREF textColor = 255;
};

struct MmsPageEntry {
  int open = 0;  // 1: the page exists
  int duration = kMmsDefaultDuration;  // ms
  MmsPage page;
};

struct MmsAttachmentSlot {
  std::vector<BYTE> data;
  std::string name;
  std::string contentType;
  int size = 0;
};

// The page model. The composer sets `currentPage` and the pages' `duration`
// directly and reads `attachmentCount`; every operation checks the index it
// is given, so a value out of range is refused, never used.
class MmsPageModel {
 public:
  MmsPageModel() { InitPageModel(); }

  std::array<MmsPageEntry, kMmsMaxPages> pages;
  int currentPage = 0;
  int pageCount = 0;
  int totalSize = 0;  // bytes of media and attachments plus the characters of texts
  int attachmentCount = 0;
  std::array<MmsAttachmentSlot, kMmsMaxAttachments> attachments;

  int InitPageModel();
  void ResetPageModel();
  int InsertPage();
  int AddPageImage(MmsMediaItem* item);
  int AddPageText(MmsTextItem* item);
  int AddPageAudio(MmsMediaItem* item);
  int AddAttachment(MmsAttachmentItem* item);
  bool ValidatePageModel() const;

  // Name of page `page`'s image or video (slot 0) or audio (slot 1) or text
  // part, as both the SMIL text and the part list use it.
  static std::string ItemName(std::string_view contentType, int page, int slot);

 private:
  MmsPage* CurrentOpenPage();
};

// The SMIL text of the model's pages; empty only when memory runs out. Page
// durations below 1 and item times outside their page are corrected in the
// model as they are written.
std::string BuildSmil(MmsPageModel& model);

// The SMIL part, then per page the text (UTF-8, charset 106), the video or
// else the image and the audio, then the attachments. Null when the model
// does not validate or memory runs out. Media data point into the model,
// which must not change while the list is used.
MmsPartListPtr BuildPartList(MmsPageModel& model);
