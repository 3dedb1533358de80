/*
 * Holds the decisions of a send that need no window. Before it, PlanSend or PlanResendSms turns
 * receiver texts into numbers and refuses none or too many, while ReadSimChoice and BoxesOfStore
 * settle the SIM and the target boxes. Afterwards a record goes through FileSendOutcome if it was
 * handed to the device layer, or FileNotTried if it was not. Both return whether the record is
 * stored, which callers need before they give up the source message.
 */
#include "plugins/messages/MessagesSend.h"

#include <algorithm>
#include <ctime>

#include "plugins/messages/MessagesDevice.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/smsshared/ReceiversRules.h"
#include "ui/smsshared/SmsText.h"

using namespace sms;

namespace messages {

namespace {
std::u16string Decimal(int n) {
  const std::string s = std::to_string(n);
  // Digits and the minus sign are ASCII, so each byte widens to one UTF-16 unit unchanged.
  return std::u16string(s.begin(), s.end());
}
}  // namespace

std::u16string SendReportText(int total, int current, int result) {
  // Record 2 of 3 sent successfully gives "3:2:1".
  return Decimal(total) + u":" + Decimal(current) + u":" + Decimal(result);
}

int SendOutcome(bool tried, _MEC_ERROR result) {
  // Tested first, because `result` means nothing for a record that was never handed over.
  if (!tried) return kSendNotTried;
  if (result == MEC_ERROR_SUCCESS) return kSendDone;
  return result == MEC_ERROR_SEND_NOT_KNOWN ? kSendNotKnown : kSendFailed;
}

std::u16string CommasToSemicolons(const std::u16string& text) {
  std::u16string out = text;
  for (char16_t& c : out) {
    if (c == u',') c = u';';
  }
  return out;
}

std::u16string NumberAfterFirstMark(const std::u16string& entry) {
  const size_t mark = entry.find(u'>');
  return mark == std::u16string::npos ? entry : entry.substr(mark + 1);
}

SimChoice ReadSimChoice() {
  SimChoice choice;
  SetIniFileName(u"\\App.Config.ini");
  // Keys are looked up without regard to blanks around them, so these are
  // also the keys other programs write with a trailing blank.
  if (GetIniInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 0) != 1) return choice;
  choice.sim = 1;
  // A non-zero USIM_USE_SELECT wins over the remembered SIM, and any such value but 2 means SIM 1.
  // The user is asked only when both settings are 0; `sim` is then 1 until the answer replaces it.
  if (const int use = GetIniInt(u"USIM_SECTION", u"USIM_USE_SELECT", 0)) {
    if (use == 2) choice.sim = 2;
  } else if (const int remembered = GetIniInt(u"USIM_SECTION", u"USIM_MESSAGE_SELECT", 0)) {
    if (remembered == 2) choice.sim = 2;
  } else {
    choice.ask = true;
  }
  return choice;
}

SendBoxes BoxesOfStore(const uint32_t (&boxIds)[8], int store) {
  // Slots 5 to 7 serve every store but the PC's, a SIM's included, and are taken as they are, even
  // when 0. Only the PC's slots fall back to fixed boxes.
  if (store != MEC_LOCATION_PC) return {boxIds[5], boxIds[6], boxIds[7]};
  return {boxIds[1] ? boxIds[1] : kFixedPcBoxes.draft, boxIds[2] ? boxIds[2] : kFixedPcBoxes.sent,
          boxIds[3] ? boxIds[3] : kFixedPcBoxes.outbox};
}

bool FileSendOutcome(StoredMessage& record, _MEC_ERROR result, const SendBoxes& boxes, int store) {
  // Kept by the device layer as a draft of the PC, where it stays: neither
  // the sent box nor the outbox says the truth of it.
  if (result == MEC_ERROR_SEND_NOT_KNOWN) return true;
  // Must be read before the status is overwritten below, since it decides whether the record still
  // has to be saved here.
  const bool filedByDevice = record.Status() == MEC_MSG_SENT || record.Status() == MEC_MSG_UNSENT;
  // One the phone did not send from another store is in the PC's outbox,
  // where the device layer kept it (the phone keeps nothing of it).
  if (filedByDevice && store != MEC_LOCATION_PC && record.Location() == MEC_LOCATION_PC) return true;
  const bool sent = result == MEC_ERROR_SUCCESS;
  record.fields.uBoxID = sent ? boxes.sent : boxes.outbox;
  record.fields.eStatus = sent ? MEC_MSG_SENT : MEC_MSG_UNSENT;
  if (filedByDevice) return true;
  return Device().SaveMessage(record) == MEC_ERROR_SUCCESS;
}

bool FileNotTried(StoredMessage& record, const SendBoxes& boxes, int store, bool& full) {
  const int location = store == MEC_LOCATION_PC ? MEC_LOCATION_PC : MEC_LOCATION_PHONE;
  record.fields.eLocation = location;
  record.fields.uBoxID = boxes.draft;
  record.fields.eStatus = MEC_MSG_DRAFT;
  MessagesDevice& device = Device();
  const auto where = static_cast<_MEC_LOCATION>(location);
  const int used = device.GetMessageCount(MEC_MSG_BOX_ALL, 0, 0, 0, where, 1);
  // A message that was not split may carry a part count of 0, yet it takes one place.
  const int64_t parts = std::max<int64_t>(1, record.fields.uConcatSum);
  // Each part takes a place: with room for 200 and 198 used, two parts still fit and three set
  // `full`.
  full = static_cast<int64_t>(device.MessageCapacity(where)) < used + parts;
  // False with `full` unset means that the save itself failed.
  return !full && device.SaveMessage(record) == MEC_ERROR_SUCCESS;
}

std::vector<std::u16string> ReceiverNumbers(const std::u16string& text) {
  std::vector<std::u16string> numbers;
  // The added mark closes the last entry: "a;b" becomes "a;b;", whose two marks match entries 0
  // and 1. Empty entries that this or a doubled mark creates are skipped.
  const std::u16string closed = text + u";";
  const int n = CountChar(closed, u';');
  for (int i = 0; i < n; ++i) {
    const std::u16string entry = EntryAt(closed, i);
    if (!entry.empty()) numbers.push_back(NumberOf(entry));
  }
  return numbers;
}

const char16_t* PlanSend(const std::u16string& receiversText, const std::u16string& text, int parts,
                         const SendOrigin* origin, SendPlan& plan) {
  plan.numbers = ReceiverNumbers(receiversText);
  // A refusal leaves the plan with its numbers only, so it must not be sent.
  if (const char16_t* refusal = ReceiversRefusal(static_cast<int>(plan.numbers.size()))) return refusal;
  plan.text = text;
  plan.parts = parts;
  if (!origin) {
    plan.boxes = kFixedPcBoxes;
    return nullptr;
  }
  plan.store = origin->store;
  plan.boxes = BoxesOfStore(origin->boxIds, plan.store);
  const StoredMessage* from = origin->message;
  // Only a draft or unsent message becomes the source to delete; a received or sent one stays. It
  // is copied, so the plan does not depend on the origin's pointer.
  if (from && (from->Status() == MEC_MSG_DRAFT || from->Status() == MEC_MSG_UNSENT))
    plan.source = std::make_unique<StoredMessage>(*from);
  return nullptr;
}

const char16_t* ReceiversRefusal(int receivers) {
  if (receivers > kMaxReceivers) return u"SMS_CONTENT_ALL_NUM";
  if (receivers == 0) return u"SMS_CONTACT_NULL";
  return nullptr;
}

ResendPlan PlanResendSms(const std::vector<MessageRef>& messages) {
  ResendPlan plan;
  for (const MessageRef& m : messages) {
    ResendPlan::Entry entry{m, {}};
    const std::u16string& to = m->to;
    const int n = CountChar(to, u';');
    // No closing mark is added here, so n marks separate n + 1 fields and the loop includes n.
    for (int i = 0; i <= n; ++i) {
      const std::u16string field = EntryAt(to, i);
      if (!field.empty()) entry.numbers.push_back(NumberAfterFirstMark(field));
    }
    plan.total += static_cast<int>(entry.numbers.size());
    plan.entries.push_back(std::move(entry));
  }
  // The limit applies to the receivers of the whole selection: messages with 3 and 4 receivers
  // count as 7. A message without receivers adds nothing and is refused only if the total is 0.
  plan.refusal = ReceiversRefusal(plan.total);
  return plan;
}

StoredMessage ResendRecord(const StoredMessage& source, const std::u16string& number, int store, int sim) {
  // Starts from an empty record, so the source's other fields, such as its box, are not carried
  // over.
  StoredMessage record;
  record.fields.eType = MEC_MSG_SMS;
  record.to = number.substr(0, 1000);
  record.data = source.data;
  record.hasData = true;
  record.fields.uSizeofMsgData = static_cast<uint32_t>(record.data.size() + 1);
  record.fields.eLocation = store;
  record.fields.eStatus = MEC_MSG_DRAFT;
  record.fields.eSendKind = sim;
  record.fields.uConcatSum = source.fields.uConcatSum;
  record.fields.uIsConcat = source.fields.uIsConcat;
  return record;
}

const char16_t* StoreFullKey(int store) {
  return store == MEC_LOCATION_PC ? u"SMS_COUNT_FULL_PC" : u"SMS_COUNT_FULL_ME";
}

_MEC_DATE_TIME LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  _MEC_DATE_TIME now{};
  // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  now.uYear = static_cast<uint16_t>(local.tm_year + 1900);
  now.uMonth = static_cast<uint16_t>(local.tm_mon + 1);
  now.uDay = static_cast<uint16_t>(local.tm_mday);
  now.uHour = static_cast<uint16_t>(local.tm_hour);
  now.uMinute = static_cast<uint16_t>(local.tm_min);
  now.uSecond = static_cast<uint16_t>(local.tm_sec);
  return now;
}

}  // namespace messages
