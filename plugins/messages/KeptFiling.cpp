#include "plugins/messages/KeptFiling.h"

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "plugins/messages/ComposedMms.h"
#include "plugins/messages/MessagesBackup.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesSend.h"

namespace messages {

namespace {

// A copy is a composed message, at most a few hundred KB; the bound only
// keeps a stray file from being read whole.
constexpr size_t kMaxCopyBytes = 16u << 20;

bool Concerns(const KeptHandOver& k, int location) {
  return k.store == location || (k.edited && k.editLocation == location);
}

}  // namespace

MessagesModel::ReadList ReadStoreForHandOver(int location) { return MessagesModel::Read(location); }

bool SameReceivers(const std::u16string& a, const std::u16string& b) {
  return ReceiverNumbers(CommasToSemicolons(a)) == ReceiverNumbers(CommasToSemicolons(b));
}

bool NeedsPhone(const std::vector<KeptHandOver>& kept) {
  for (const KeptHandOver& k : kept)
    if (Concerns(k, MEC_LOCATION_PHONE)) return true;
  return false;
}

Held HeldAlready(const KeptHandOver& kept, const KeptTexts& texts, const FilingStores& stores,
                 std::set<uint32_t>& matchedOnPhone, const std::function<bool()>& stopping) {
  // The PC's store exactly: a message there names the copy (a draft
  // stored, a send filed).
  const std::u16string copy = velmar::Utf8ToUtf16(kept.copy);
  for (const std::vector<MessageRef>* list : {&stores.pc, &stores.phone})
    for (const MessageRef& m : *list)
      if (m->fields.eType == MEC_MSG_MMS && m->data == copy) return Held::Yes;
  if (kept.store != MEC_LOCATION_PHONE) {
    // A send from the PC leaves no copy on the phone: whether it went before
    // the program ended cannot be known.
    return kept.send ? Held::Unknown : Held::No;
  }
  if (!stores.phoneKnown) return Held::Unknown;
  // The phone's drafts and sent messages keep what the PC wrote of the
  // copy: its body, under its subject, to its receivers. A message of
  // another receiver is another message, however alike.
  std::string bytes;
  {
    const velmar::BoundedRead read = velmar::ReadRegularFile(kept.copy, kMaxCopyBytes);
    if (read.status != velmar::BoundedRead::kRead) return Held::Unknown;
    bytes = read.bytes;
  }
  const uint32_t offset = MmsBodyOffset(kept.copy, static_cast<uint32_t>(bytes.size()));
  if (offset == 0 || offset >= bytes.size()) return Held::Unknown;
  const std::string body = bytes.substr(offset);
  const SendBoxes boxes = BoxesOfStore(stores.boxIds, MEC_LOCATION_PHONE);
  bool unread = false;
  for (const MessageRef& m : stores.phone) {
    if (m->fields.eType != MEC_MSG_MMS || m->title != texts.subject || matchedOnPhone.count(m->fields.uIndex)) continue;
    if (m->fields.uBoxID != boxes.draft && m->fields.uBoxID != boxes.sent) continue;
    if (!SameReceivers(m->to, texts.receivers)) continue;
    // Each fetch waits for the phone: a window that closes is not held
    // for the ones after it.
    if (stopping()) return Held::Unknown;
    StoredMessage fetched = *m;
    fetched.data.clear();
    fetched.hasData = false;
    if (!MessagesModel::FetchMms(fetched) || fetched.data.empty()) {
      unread = true;
      continue;
    }
    const std::string path = velmar::Utf16ToUtf8(fetched.data);
    const velmar::BoundedRead read = velmar::ReadRegularFile(path, kMaxCopyBytes);
    // Fetched only to be compared.
    ComposedMms::RemoveCopy(path);
    if (read.status == velmar::BoundedRead::kRead && read.bytes == body) {
      matchedOnPhone.insert(m->fields.uIndex);
      return Held::Yes;
    }
  }
  return unread ? Held::Unknown : Held::No;
}

Filing FileKept(const std::vector<KeptHandOver>& kept, const FilingStores& stores,
                const std::function<bool()>& stopping) {
  Filing filing;
  std::set<uint32_t> matchedOnPhone;
  for (const KeptHandOver& k : kept) {
    if (stopping()) break;
    FiledHandOver one;
    one.file = k.file;
    one.copy = k.copy;
    if (!ReadKeptTexts(k.copy, one.texts)) {
      one.outcome = FiledHandOver::Outcome::Unreadable;
      filing.records.push_back(std::move(one));
      continue;
    }
    // The record goes only once a store or the phone holds the message,
    // so a program that ended in between left it with its message held.
    one.held = HeldAlready(k, one.texts, stores, matchedOnPhone, stopping);
    if (stopping()) break;
    if (one.held == Held::Yes) {
      ForgetHandOver(k.file);
      one.outcome = FiledHandOver::Outcome::Held;
      filing.records.push_back(std::move(one));
      continue;
    }
    // An edited draft is replaced by it, wherever the run before edited it
    // (the record says which), never another message.
    std::optional<StoredMessage> target;
    if (k.edited && k.editStatus == MEC_MSG_DRAFT && (k.editLocation == MEC_LOCATION_PC || stores.phoneKnown))
      for (const MessageRef& m : k.editLocation == MEC_LOCATION_PC ? stores.pc : stores.phone)
        if (IsEditTarget(k, *m)) target = *m;
    const bool phone = k.store == MEC_LOCATION_PHONE && stores.phoneKnown;
    const int location = target ? target->Location() : phone ? MEC_LOCATION_PHONE : MEC_LOCATION_PC;
    StoredMessage record =
        ComposedMms::MessageDraft(k.copy, one.texts.receivers, one.texts.subject, k.sim, location, stores.boxIds);
    if (target) {
      record = *target;
      ComposedMms::FillMessage(record, k.copy, one.texts.receivers, one.texts.subject);
    }
    const _MEC_ERROR saved = target ? MessagesModel::Replace(record) : MessagesModel::Save(record);
    if (saved == MEC_ERROR_SUCCESS) {
      ForgetHandOver(k.file);
      one.outcome = FiledHandOver::Outcome::Filed;
      one.stored = std::move(record);
      one.replaced = std::move(target);
    }
    filing.records.push_back(std::move(one));
  }
  return filing;
}

}  // namespace messages
