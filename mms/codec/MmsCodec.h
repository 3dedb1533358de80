#pragma once
// Entry points of the MMS codec for the composer, the preview and the
// messages plug-in.
//
// A `MmsCodec` object holds one message under construction (the page model)
// and one decoded message (its parts and the slide view). A caller may keep
// its own object; the free functions below work on one object per process
// (per shared object, as the library is linked statically with hidden
// symbols) behind a lock, so two threads never see it half-changed. Reading
// the view or setting page-model fields directly is done inside a
// `MmsCodecSession`, which holds that lock while it lives.
//
// Reading side contract: fnPAR_ParseMmsContent does not copy the body it is
// given. The decoded parts, the view's items and the attachments point into
// it, so the body must stay in memory, unchanged, until the next
// fnPAR_ParseMmsContent or the codec's end.
//
// Part names, Content-Locations and attachment names come out of the message
// unchanged: they are outside input, and a caller that uses one as a file
// name must confine it to its folder first.
#include <mutex>
#include <string>

#include "mms/codec/MmsMultipart.h"
#include "mms/codec/MmsPageModel.h"
#include "mms/codec/MmsPdu.h"
#include "mms/codec/SmilView.h"

// Result of fnPAR_GetAttachment. `data` belongs to the decoded message.
struct MmsAttachmentInfo {
  std::string name;
  std::string contentType;
  const BYTE* data = nullptr;
  int size = 0;
};

class MmsCodec {
 public:
  MmsCodec() = default;
  MmsCodec(const MmsCodec&) = delete;
  MmsCodec& operator=(const MmsCodec&) = delete;

  // --- writing side (see MmsPageModel.h for the results)
  int InitPageModel() { return model_.InitPageModel(); }
  void ResetPageModel() { model_.ResetPageModel(); }
  int InsertPage() { return model_.InsertPage(); }
  int AddPageImage(MmsMediaItem* item) { return model_.AddPageImage(item); }
  int AddPageText(MmsTextItem* item) { return model_.AddPageText(item); }
  int AddPageAudio(MmsMediaItem* item) { return model_.AddPageAudio(item); }
  int AddAttachment(MmsAttachmentItem* item) { return model_.AddAttachment(item); }
  bool ValidatePageModel() const { return model_.ValidatePageModel(); }
  std::string BuildSmil() { return ::BuildSmil(model_); }
  // The list's media data point into the page model: release the list
  // before the model changes.
  MmsPartListPtr BuildPartList() { return ::BuildPartList(model_); }
  MmsPageModel& PageModel() { return model_; }

  // --- reading side
  // Nonzero on success. `body` is the record's body (from its Content-Type
  // byte on) and must outlive the view (see above).
  int fnPAR_ParseMmsContent(const BYTE* body, int length);
  // 1 and `out` filled when attachment `index` (from 0) exists, else 0.
  int fnPAR_GetAttachment(int index, MmsAttachmentInfo* out) const;
  const tSMIL_ViewStruct& View() const { return view_; }
  const MmsPartList* DecodedParts() const { return decoded_.get(); }

 private:
  MmsPageModel model_;
  MmsPartListPtr decoded_;
  tSMIL_ViewStruct view_;
};

// Holds the process-wide codec's lock; the free functions below may be
// called inside a session as well.
class MmsCodecSession {
 public:
  MmsCodecSession();
  MmsCodec& codec() { return *codec_; }
  MmsCodec* operator->() { return codec_; }

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  MmsCodec* codec_;
};

// The process-wide codec, each call under its lock.
int InitPageModel();
void ResetPageModel();
int InsertPage();
int AddPageImage(MmsMediaItem* item);
int AddPageText(MmsTextItem* item);
int AddPageAudio(MmsMediaItem* item);
int AddAttachment(MmsAttachmentItem* item);
std::string BuildSmil();
MmsPartListPtr BuildPartList();
int fnPAR_ParseMmsContent(const BYTE* body, int length);
int fnPAR_GetAttachment(int index, MmsAttachmentInfo* out);
