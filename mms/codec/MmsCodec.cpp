/*
 * Turns a message body into a part list and a slide view, and hands out the view's attachments by
 * index. A body with a SMIL part is laid out from it, falling back to the plain layout when that
 * fails. The free functions run the same methods on one shared codec, each through a temporary
 * session.
 */
#include "mms/codec/MmsCodec.h"

#include "mms/codec/MmsTrace.h"

namespace {

// Recursive, so a thread already inside a session can call the free functions without blocking
// itself.
std::recursive_mutex& ProcessLock() {
  static std::recursive_mutex lock;
  return lock;
}

MmsCodec& ProcessCodec() {
  static MmsCodec codec;
  return codec;
}

}  // namespace

int MmsCodec::fnPAR_ParseMmsContent(const BYTE* body, int length) {
  // Both the view and the parts go before the checks, so a refused body leaves decoded_ empty.
  SmilFreeView(view_);
  SmilResetView(view_);
  decoded_.reset();
  if (!body || length <= 0) return 0;
  decoded_ = DecodeMultipartBody(body, length);
  if (!decoded_) return 0;
  for (MmsPart& p : decoded_->parts) p.IsSmil = 0;
  if (!decoded_->smil) return SmilParserNoSmilMMS(decoded_->parts, view_);
  if (SmilParserSmilMMS(*decoded_, view_)) return 1;
  // Unreadable layout: the message still shows, every part as an
  // attachment, those the layout had matched before it failed included.
  SmilFreeView(view_);
  SmilResetView(view_);
  for (MmsPart& p : decoded_->parts) p.IsSmil = 0;
  return SmilParserNoSmilMMS(decoded_->parts, view_) == 1 ? 1 : 0;
}

int MmsCodec::fnPAR_GetAttachment(int index, MmsAttachmentInfo* out) const {
  if (!out || index < 0 || static_cast<size_t>(index) >= view_.attachments.size()) return 0;
  const pAttachment& a = view_.attachments[static_cast<size_t>(index)];
  out->name = a.Name;
  out->contentType = a.Type;
  out->data = a.data;
  out->size = a.size;
  MmsTrace("end  fnPAR_GetAttachment");
  return 1;
}

// lock_ is declared before codec_ and so initialised first: ProcessCodec already runs under the
// lock.
MmsCodecSession::MmsCodecSession() : lock_(ProcessLock()), codec_(&ProcessCodec()) {}

// The temporary session lives until the full expression ends, so the lock covers the whole call.
int InitPageModel() { return MmsCodecSession()->InitPageModel(); }
void ResetPageModel() { MmsCodecSession()->ResetPageModel(); }
int InsertPage() { return MmsCodecSession()->InsertPage(); }
int AddPageImage(MmsMediaItem* item) { return MmsCodecSession()->AddPageImage(item); }
int AddPageText(MmsTextItem* item) { return MmsCodecSession()->AddPageText(item); }
int AddPageAudio(MmsMediaItem* item) { return MmsCodecSession()->AddPageAudio(item); }
int AddAttachment(MmsAttachmentItem* item) { return MmsCodecSession()->AddAttachment(item); }
std::string BuildSmil() { return MmsCodecSession()->BuildSmil(); }
MmsPartListPtr BuildPartList() { return MmsCodecSession()->BuildPartList(); }
int fnPAR_ParseMmsContent(const BYTE* body, int length) {
  return MmsCodecSession()->fnPAR_ParseMmsContent(body, length);
}
int fnPAR_GetAttachment(int index, MmsAttachmentInfo* out) {
  return MmsCodecSession()->fnPAR_GetAttachment(index, out);
}
