#include "plugins/messages/ComposedMms.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "mms/codec/MmsPdu.h"
#include "platform/core/filewrite.h"
#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "plugins/messages/MessagesBackup.h"
#include "ui/smsshared/ReceiversRules.h"

namespace messages {

namespace fs = std::filesystem;

namespace {

// The first byte of the body the composer writes: its Content-Type field.
constexpr uint8_t kContentTypeField = 0x84;

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::FILE* in = velmar::OpenRegularFileForRead(path);
  if (!in) return false;
  char block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0) bytes.append(block, n);
  const bool ok = !std::ferror(in);
  std::fclose(in);
  return ok;
}

}  // namespace

void ComposedMms::ComposerStarted(int pid) {
  if (pid <= 0) return;
  std::erase_if(m_composers, [](int started) { return !velmar::launch::ChildRunning(started); });
  std::erase_if(m_taken, [this](const auto& taken) { return !FromComposer(taken.first); });
  // A new run, whatever an ended one of the same process id handed over.
  m_taken.erase(static_cast<uint32_t>(pid));
  m_composers.push_back(pid);
  // The edits of ended runs go; the new run's own is set by its starter.
  std::erase_if(m_edits, [this](const auto& edit) { return !FromComposer(edit.first); });
}

bool ComposedMms::TakenFrom(uint32_t pid, uint32_t& number) const {
  const auto it = m_taken.find(pid);
  if (it == m_taken.end()) return false;
  number = it->second;
  return true;
}

const StoredMessage* ComposedMms::EditOf(uint32_t composer) const {
  const auto it = m_edits.find(composer);
  // A process that no longer runs the composer is no run an edit was
  // opened for.
  return it == m_edits.end() || !FromComposer(composer) ? nullptr : &it->second;
}

void ComposedMms::Queue(HandOver handOver) {
  if (!handOver.copy.empty()) {
    m_taken[handOver.composer] = handOver.texts.handOver;
    // The hand-over carries the edit now; the run ends.
    m_edits.erase(handOver.composer);
  }
  if (!handOver.record.empty()) m_ownRecords.insert(handOver.record);
  m_handOvers.push_back(std::move(handOver));
}

std::optional<ComposedMms::HandOver> ComposedMms::NextHandOver() {
  if (m_handOvers.empty()) return std::nullopt;
  HandOver next = std::move(m_handOvers.front());
  m_handOvers.pop_front();
  TakeTexts(next.texts);
  return next;
}

bool ComposedMms::FromComposer(uint32_t senderPid) const {
  if (std::find(m_composers.begin(), m_composers.end(), static_cast<int>(senderPid)) != m_composers.end()) return true;
  return !m_composerProgram.empty() && velmar::launch::ProcessRuns(static_cast<pid_t>(senderPid), m_composerProgram);
}

int ComposedMms::TargetStore(int currentStore) {
  return currentStore == MEC_LOCATION_PC ? MEC_LOCATION_PC : MEC_LOCATION_PHONE;
}

const char16_t* ComposedMms::SendRefusal(const std::u16string& receivers) {
  const int count = sms::CountEntries(receivers);
  if (count > kMaxMmsReceivers) return u"SMS_CONTENT_ALL_NUM";
  if (count == 0) return u"SMS_CONTACT_NULL";
  return nullptr;
}

ComposedMms::DraftPlan ComposedMms::PlanDraft(int currentStore, bool edit) {
  DraftPlan plan;
  plan.edit = edit;
  // An edit takes no more room than the message it came from; a SIM shown
  // means the phone memory, which is not counted here.
  if (!plan.edit && (currentStore == MEC_LOCATION_PC || currentStore == MEC_LOCATION_PHONE)) {
    plan.roomStore = currentStore;
    plan.fullKey = currentStore == MEC_LOCATION_PC ? u"SMS_COUNT_FULL_PC" : u"SMS_COUNT_FULL_ME";
  }
  return plan;
}

ComposedMms::DraftStore ComposedMms::DraftRecord(const StoredMessage* edit, int currentStore,
                                                 const uint32_t (&boxIds)[8], const std::string& copy,
                                                 const EditorTexts& texts, StoredMessage& record) {
  if (!edit) {
    const int target = TargetStore(currentStore);
    record = StoredMessage();
    record.fields.eLocation = target;
    record.fields.uBoxID = BoxesOfStore(boxIds, target).draft;
    record.fields.eStatus = MEC_MSG_DRAFT;
    record.fields.uConcatSum = 1;
    FillMessage(record, copy, texts.receivers, texts.subject);
    return DraftStore::New;
  }
  record = *edit;
  FillMessage(record, copy, texts.receivers, texts.subject);
  // A draft edited in place replaces its stored self, in its store and box:
  // moved to the store shown, its index would name another message there.
  const int status = record.Status();
  if (status == MEC_MSG_DRAFT) return DraftStore::Replace;
  if (currentStore == MEC_LOCATION_PC || currentStore == MEC_LOCATION_PHONE) {
    record.fields.eLocation = currentStore;
    record.fields.uBoxID = BoxesOfStore(boxIds, currentStore).draft;
  }
  // A received, sent or unsent message stays beside the new draft made of
  // it, which takes nothing of its place, time or numbers: a store gives it
  // its own, and a forward saved before a receiver is typed has none (not
  // the sender's).
  if (status >= MEC_MSG_RECEIVED_READ && status <= MEC_MSG_UNSENT) {
    record.fields.eStatus = MEC_MSG_DRAFT;
    record.fields.uIndex = 0;
    record.fields.time = _MEC_DATE_TIME{};
    record.from.clear();
    record.sca.clear();
    return DraftStore::New;
  }
  return DraftStore::None;
}

StoredMessage ComposedMms::SendRecord(int currentStore, const uint32_t (&boxIds)[8], int sim, const std::string& copy,
                                      const EditorTexts& texts) {
  return MessageDraft(copy, texts.receivers, texts.subject, sim, TargetStore(currentStore), boxIds);
}

std::optional<StoredMessage> ComposedMms::ReplacedDraft(const StoredMessage* edit) {
  if (edit && edit->Status() == MEC_MSG_DRAFT) return *edit;
  return std::nullopt;
}

std::string ComposedMms::CopyComposedFile(const EditorTexts& notice) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // Beside every other MMS of the suite, in the user's private folder, where
  // a backup's restore takes MMS contents from; owner-only, never in place
  // of a file there.
  std::string body;
  if (!ReadWholeFile(velmar::Utf16ToUtf8(notice.path), body)) return {};
  // The composer writes the body alone, its Content-Type first: the copy
  // keeps the receivers and the subject in front of it, so the file alone
  // is the whole message wherever it is kept or named.
  std::string bytes;
  if (!body.empty() && static_cast<uint8_t>(body[0]) == kContentTypeField) {
    std::vector<std::string> to;
    for (const std::u16string& number : ReceiverNumbers(notice.receivers)) to.push_back(velmar::Utf16ToUtf8(number));
    const std::vector<BYTE> headers = EncodeSendHeaders(MmsCopyName(local, 0), to, notice.subject);
    bytes.assign(headers.begin(), headers.end());
  }
  bytes += body;
  return velmar::WriteNewFile(MmsDataFolder(), [&local](int n) { return MmsCopyName(local, n); }, bytes.data(),
                              bytes.size());
}

void ComposedMms::RemoveCopy(const std::string& copy) {
  std::error_code ec;
  if (!copy.empty()) fs::remove(copy, ec);
}

void ComposedMms::FillMessage(StoredMessage& record, const std::string& copy, const std::u16string& receivers,
                              const std::u16string& subject) {
  std::error_code ec;
  const auto size = fs::file_size(copy, ec);
  record.fields.eType = MEC_MSG_MMS;
  record.to = receivers.substr(0, 999);
  record.data = velmar::Utf8ToUtf16(copy);
  record.hasData = true;
  record.fields.uSizeofMsgData = ec ? 0 : static_cast<uint32_t>(size);
  record.title = subject;
  record.hasTitle = true;
  if (record.fields.uSizeofMsgData) record.fields.uMmsOffset = MmsBodyOffset(copy, record.fields.uSizeofMsgData);
}

StoredMessage ComposedMms::MessageDraft(const std::string& copy, const std::u16string& receivers,
                                        const std::u16string& subject, int sim, int location,
                                        const uint32_t (&boxIds)[8]) {
  StoredMessage record;
  record.fields.eLocation = location;
  record.fields.uBoxID = BoxesOfStore(boxIds, location).draft;
  record.fields.eStatus = MEC_MSG_DRAFT;
  record.fields.uConcatSum = 1;
  record.fields.eSendKind = sim;
  FillMessage(record, copy, receivers, subject);
  return record;
}

}  // namespace messages
