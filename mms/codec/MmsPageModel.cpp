/*
 * Holds a message while it is composed and turns it into the list of parts to encode.
 * InitPageModel opens page 0, InsertPage opens and selects the page after the current one, and the
 * Add calls move an item's buffers into the selected page or the next free attachment slot while
 * totalSize keeps count. BuildPartList runs last: it checks the model, has BuildSmil write the
 * SMIL text and then lists the parts page by page. Media parts only point into the model, while
 * the SMIL and text parts carry converted bytes of their own.
 */
#include "mms/codec/MmsPageModel.h"

#include <algorithm>
#include <climits>
#include <new>

#include "mms/codec/MmsContentTypes.h"
#include "mms/codec/MmsTrace.h"
#include "platform/core/utf.h"

namespace {

// Sizes of zero or less leave the total as it is. The test subtracts from the limit because adding
// first could overflow a signed int: a total of 2147483000 plus 1000 is above 2147483647 - 1000,
// so INT_MAX is returned.
int AddClamped(int total, int add) {
  if (add <= 0) return total;
  return total > INT_MAX - add ? INT_MAX : total + add;
}

// Cuts a claimed size to what the buffer holds: 500 claimed over 300 stored bytes gives 300. Zero
// and negative sizes come back unchanged, so ValidatePageModel can refuse them, and they never
// reach the cast, which would make a negative one huge.
int UsableSize(int size, size_t available) {
  if (size <= 0) return size;
  return static_cast<int>(std::min<size_t>(static_cast<size_t>(size), available));
}

// An extension for a type the name table does not know: the subtype's last
// word without "x-", lower case, letters, digits and "-" only.
std::string ExtensionOf(std::string_view contentType) {
  const size_t slash = contentType.find('/');
  if (slash == std::string_view::npos) return {};
  std::string_view sub = contentType.substr(slash + 1);
  // Parameters and suffix go before the last dot is looked for, so a dot inside a parameter is not
  // taken for one. "application/vnd.example.x-Clip+xml" becomes "vnd.example.x-Clip", then
  // "x-Clip", "Clip" and at last "clip".
  sub = sub.substr(0, sub.find_first_of(";+ "));
  const size_t dot = sub.rfind('.');
  if (dot != std::string_view::npos) sub = sub.substr(dot + 1);
  if (sub.size() > 2 && (sub[0] == 'x' || sub[0] == 'X') && sub[1] == '-') sub = sub.substr(2);
  std::string ext;
  for (char c : sub) {
    // The limit counts characters kept, not characters read.
    if (ext.size() == 16) break;
    if (c >= 'A' && c <= 'Z') ext.push_back(static_cast<char>(c - 'A' + 'a'));
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') ext.push_back(c);
  }
  return ext;
}

// The bytes are not copied: the part points into `data`, so that vector must stay in place and
// unchanged while the part is used. A negative size becomes 0.
MmsPart MediaPart(const std::string& contentType, std::string name, const std::vector<BYTE>& data, int size) {
  MmsPart p;
  p.contentType = contentType;
  p.name = std::move(name);
  p.data = data.data();
  p.dataLength = std::max(0, UsableSize(size, data.size()));
  return p;
}

}  // namespace

// The fallback gives each page two numbers: page 3's image or video is Part6, its audio Part7, and
// page 4 starts at Part8. Image and video can share slot 0 because a valid page never holds both.
std::string MmsPageModel::ItemName(std::string_view contentType, int page, int slot) {
  std::string name = MakePartName(contentType, page);
  if (!name.empty()) return name;
  // Without a name the SMIL text could not point at the part, and two such
  // parts would share one Content-ID.
  name = "Part" + std::to_string(page * 2 + slot);
  const std::string ext = ExtensionOf(contentType);
  if (!ext.empty()) name += "." + ext;
  return name;
}

// Assigning fresh entries also drops the buffers of an earlier message. Page 0 is open at once, so
// items can be added before any InsertPage.
int MmsPageModel::InitPageModel() {
  for (MmsPageEntry& e : pages) e = MmsPageEntry{};
  for (MmsAttachmentSlot& a : attachments) a = MmsAttachmentSlot{};
  pages[0].open = 1;
  pageCount = 1;
  currentPage = 0;
  totalSize = 0;
  attachmentCount = 0;
  return kMmsOk;
}

void MmsPageModel::ResetPageModel() { InitPageModel(); }

int MmsPageModel::InsertPage() {
  if (pageCount >= kMmsMaxPages) return kMmsTableFull;
  // The upper bound keeps currentPage + 1 inside the table.
  if (currentPage < 0 || currentPage > kMmsMaxPages - 2) return kMmsPageNotOpen;
  const int at = currentPage + 1;
  // Open pages from the insertion point on move up by one. With pages 0 to 4 open and page 1
  // current, `at` is 2 and `last` is 4. If the last table entry is open there is no room to move,
  // whatever pageCount says.
  if (pages[at].open) {
    int last = at;
    for (int i = at; i < kMmsMaxPages; ++i)
      if (pages[i].open) last = i;
    if (last == kMmsMaxPages - 1) return kMmsTableFull;
    // Runs from the back so that no page is overwritten before it has moved: 4 to 5, 3 to 4, then
    // 2 to 3.
    for (int i = last; i >= at; --i) pages[i + 1] = std::move(pages[i]);
  }
  // A moved entry keeps its flags and numbers, since a move only copies plain ints, so the freed
  // place is reset before it is opened.
  pages[at] = MmsPageEntry{};
  pages[at].open = 1;
  ++pageCount;
  currentPage = at;
  return kMmsOk;
}

// Null stands for an index out of range as well as for a closed page; the Add calls report both as
// kMmsPageNotOpen. The range test must come first, as it guards the array access beside it.
MmsPage* MmsPageModel::CurrentOpenPage() {
  if (currentPage < 0 || currentPage >= kMmsMaxPages || !pages[currentPage].open) return nullptr;
  return &pages[currentPage].page;
}

int MmsPageModel::AddPageImage(MmsMediaItem* item) {
  if (!item) return kMmsNullItem;
  MmsPage* page = CurrentOpenPage();
  if (!page) return kMmsPageNotOpen;
  if (page->video.present) return kMmsPageHasVideo;
  if (page->image.present) return kMmsSlotUsed;
  MmsPage::Image& img = page->image;
  img.present = 1;
  // The size is worked out before the move: afterwards item->data is empty and UsableSize would
  // give 0.
  img.size = UsableSize(item->size, item->data.size());
  img.data = std::move(item->data);
  img.contentType = std::move(item->contentType);
  img.begin = item->begin;
  img.end = item->end;
  img.carried = item->carried;
  totalSize = AddClamped(totalSize, img.size);
  return kMmsOk;
}

int MmsPageModel::AddPageText(MmsTextItem* item) {
  if (!item) return kMmsNullItem;
  MmsPage* page = CurrentOpenPage();
  if (!page) return kMmsPageNotOpen;
  // A text may stand beside a video, so only its own slot is tested here, unlike for image and
  // audio.
  if (page->text.present) return kMmsSlotUsed;
  MmsPage::Text& t = page->text;
  t.present = 1;
  t.length = UsableSize(item->length, item->text.size());
  t.text = std::move(item->text);
  t.begin = item->begin;
  t.end = item->end;
  t.carried = item->carried;
  totalSize = AddClamped(totalSize, t.length);
  return kMmsOk;
}

int MmsPageModel::AddPageAudio(MmsMediaItem* item) {
  if (!item) return kMmsNullItem;
  MmsPage* page = CurrentOpenPage();
  if (!page) return kMmsPageNotOpen;
  if (page->video.present) return kMmsPageHasVideo;
  if (page->audio.present) return kMmsSlotUsed;
  MmsPage::Audio& a = page->audio;
  a.present = 1;
  a.size = UsableSize(item->size, item->data.size());
  a.data = std::move(item->data);
  a.contentType = std::move(item->contentType);
  a.begin = item->begin;
  a.end = item->end;
  totalSize = AddClamped(totalSize, a.size);
  return kMmsOk;
}

int MmsPageModel::AddAttachment(MmsAttachmentItem* item) {
  if (!item) return kMmsNullItem;
  // attachmentCount is both the number of slots in use and the index of the next free one, so it
  // goes up only after the slot is filled.
  if (attachmentCount < 0 || attachmentCount >= kMmsMaxAttachments) return kMmsTableFull;
  MmsAttachmentSlot& slot = attachments[attachmentCount];
  slot.size = UsableSize(item->size, item->data.size());
  slot.data = std::move(item->data);
  slot.name = std::move(item->name);
  slot.contentType = std::move(item->contentType);
  totalSize = AddClamped(totalSize, slot.size);
  ++attachmentCount;
  MmsTrace("attachments: %d", attachmentCount);
  return kMmsOk;
}

// The open pages must run without a gap from page 0 and be as many as pageCount says. With pages
// 0, 1 and 3 open and a count of 3, the walk stops at 2 and the model is refused. BuildPartList
// relies on this when it visits every index below pageCount. Attachments are not checked here.
bool MmsPageModel::ValidatePageModel() const {
  auto mediaOk = [](BYTE present, const std::vector<BYTE>& data, const std::string& type, int size) {
    return !present || (!data.empty() && !type.empty() && size > 0);
  };
  int walked = 0;
  for (; walked < kMmsMaxPages && pages[walked].open; ++walked) {
    const MmsPage& p = pages[walked].page;
    if (p.text.present && (p.text.text.empty() || p.text.length <= 0)) return false;
    if (p.video.present) {
      if (p.image.present || p.audio.present) return false;
      if (!mediaOk(1, p.video.data, p.video.contentType, p.video.size)) return false;
    } else if (!mediaOk(p.image.present, p.image.data, p.image.contentType, p.image.size) ||
               !mediaOk(p.audio.present, p.audio.data, p.audio.contentType, p.audio.size)) {
      return false;
    }
  }
  return walked == pageCount;
}

MmsPartListPtr BuildPartList(MmsPageModel& model) {
  if (!model.ValidatePageModel()) return nullptr;
  try {
    MmsPartListPtr list(new MmsPartList);
    const std::string smilText = BuildSmil(model);
    if (smilText.empty()) return nullptr;
    MmsTraceSmil(smilText);
    MmsSmilPart smil;
    smil.contentType = "application/smil";
    smil.ownData.assign(smilText.begin(), smilText.end());
    // The pointer is taken after the buffer is filled, as filling may allocate. It stays good
    // through the move below because a moved vector hands over its storage; the text parts rely on
    // the same.
    smil.data = smil.ownData.data();
    smil.dataLength = static_cast<int>(smil.ownData.size());
    list->smil = std::move(smil);

    for (int i = 0; i < model.pageCount; ++i) {
      MmsPage& page = model.pages[i].page;
      if (page.text.present && page.text.length > 0) {
        MmsPart p;
        p.contentType = "text/plain";
        p.name = MakePartName(p.contentType, i);
        const std::u16string_view text(page.text.text.data(),
                                       static_cast<size_t>(UsableSize(page.text.length, page.text.text.size())));
        const std::string utf8 = velmar::Utf16ToUtf8(text);
        p.ownData.assign(utf8.begin(), utf8.end());
        p.data = p.ownData.data();
        p.dataLength = static_cast<int>(p.ownData.size());
        p.charset = kCharsetUtf8;
        p.hasCharset = 1;
        list->parts.push_back(std::move(p));
      }
      if (page.video.present) {
        list->parts.push_back(MediaPart(page.video.contentType, MmsPageModel::ItemName(page.video.contentType, i, 0),
                                        page.video.data, page.video.size));
        // Validation has ruled out an image or audio beside a video, so nothing is passed over.
        continue;
      }
      if (page.image.present)
        list->parts.push_back(MediaPart(page.image.contentType, MmsPageModel::ItemName(page.image.contentType, i, 0),
                                        page.image.data, page.image.size));
      if (page.audio.present)
        list->parts.push_back(MediaPart(page.audio.contentType, MmsPageModel::ItemName(page.audio.contentType, i, 1),
                                        page.audio.data, page.audio.size));
    }
    // attachmentCount can be set from outside and validation does not look at it, so the table
    // size bounds the loop too.
    for (int n = 0; n < model.attachmentCount && n < kMmsMaxAttachments; ++n) {
      const MmsAttachmentSlot& a = model.attachments[n];
      list->parts.push_back(MediaPart(a.contentType, MakeAttachmentName(n, a.name), a.data, a.size));
    }
    return list;
  } catch (const std::bad_alloc&) {
    // A message missing one of its parts must not be written as if whole.
    return nullptr;
  }
}
