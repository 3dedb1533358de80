// The conversation list with 10,000 messages of 2,000 numbers (half of them
// written with "+86", half without): the cache sorted and grouped, the row
// texts made (one contact look-up per number), and the two rows of each
// conversation put into a multi-line list of a headless window.
//
//   group    ConversationsModel::Build of the whole cache
//   rows     ConversationsModel::Rows of all conversations
//   fill     FillConversationRows into the list
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/window/mfc.h"
#include "plugins/conversations/ConversationRows.h"
#include "plugins/conversations/ConversationsDevice.h"
#include "plugins/conversations/ConversationsModel.h"

using namespace conversations;

namespace {

// Times the three steps from a message cache to a filled conversation list: grouping, making row
// texts and filling the control. Each benchmark prepares the results of the earlier steps before
// its loop, so only its own step is timed. NoDevice registers itself as the device while it lives,
// so it is declared ahead of the model, and one at a time, since its destructor clears the
// registration. It gives every number the same contact name, which leaves the cost of a real
// search out of the rows.
class NoDevice : public ConversationsDevice {
 public:
  NoDevice() { SetDevice(this); }
  ~NoDevice() override { SetDevice(nullptr); }
  _MEC_ERROR LoadMessages(_MEC_LOCATION, const Progress&) override { return MEC_ERROR_SUCCESS; }
  std::vector<ChatMessage> ReadMessages(_MEC_LOCATION) override { return {}; }
  ContactName FindContactByNumber(const std::u16string&) override { return {u"Wei", u"Lin"}; }
  _MEC_ERROR DeleteMessage(uint32_t, uint32_t, uint32_t, _MEC_LOCATION) override { return MEC_ERROR_SUCCESS; }
  _MEC_ERROR DeleteAllMessages(uint32_t, _MEC_LOCATION, _MEC_MSG_TYPE) override { return MEC_ERROR_SUCCESS; }
  _MEC_ERROR SendSms(_MEC_MSG_MESSAGE&) override { return MEC_ERROR_SUCCESS; }
};

std::vector<ChatMessage> Messages() {
  std::vector<ChatMessage> cache;
  for (int i = 0; i < 10000; ++i) {
    ChatMessage m;
    m.type = MEC_MSG_SMS;
    m.status = MEC_MSG_RECEIVED_READ;
    // Gives 1000 to 2999, always four digits, so each of the 2,000 numbers comes up five times.
    const std::string digits = std::to_string(1000 + i % 2000);
    const std::u16string number = u"1380013" + std::u16string(digits.begin(), digits.end());
    // As 2000 is even, a number keeps one spelling: i = 1 and i = 2001 both end in 1001 and both
    // get "+86".
    m.from = i % 2 ? u"+86" + number : number;
    // Days stop at 28, so the date exists in every month. The times jump back and forth, so the
    // cache is not in time order.
    m.time = {2026, static_cast<uint16_t>(1 + i % 12), static_cast<uint16_t>(1 + i % 28), static_cast<uint16_t>(i % 24),
              static_cast<uint16_t>(i % 60), static_cast<uint16_t>(i % 59), 0, 0, 0};
    m.text = u"Message number " + std::u16string(u"of a conversation that goes on for a while");
    m.hasText = true;
    cache.push_back(std::move(m));
  }
  return cache;
}

void BM_Group(benchmark::State& state) {
  NoDevice device;
  const std::vector<ChatMessage> cache = Messages();
  ConversationsModel model;
  for (auto _ : state) model.Build(cache);
  state.counters["conversations"] = static_cast<double>(model.Conversations().size());
}
BENCHMARK(BM_Group)->Unit(benchmark::kMillisecond);

void BM_Rows(benchmark::State& state) {
  NoDevice device;
  ConversationsModel model;
  model.Build(Messages());
  for (auto _ : state) benchmark::DoNotOptimize(model.Rows({}, Today()));
}
BENCHMARK(BM_Rows)->Unit(benchmark::kMillisecond);

void BM_Fill(benchmark::State& state) {
  NoDevice device;
  ConversationsModel model;
  model.Build(Messages());
  // Made once ahead of the loop, which keeps the contact look-ups out of the fill time.
  const std::vector<RowTexts> rows = model.Rows({}, Today());
  CWnd parent;
  parent.CreateEx(0, u"#32770", u"bench", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0);
  CMultiLineListCtrl list;
  list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER, CRect(0, 0, 600, 400), &parent, 1);
  list.InsertColumn(0, u"", LVCFMT_LEFT, 415);
  list.InsertColumn(1, u"", LVCFMT_LEFT, 95);
  // The same list is filled in every pass, so passes after the first meet the rows of the one
  // before.
  for (auto _ : state) FillConversationRows(list, rows);
  state.counters["rows"] = list.GetItemCount();
  // The child list goes before its parent window.
  list.DestroyWindow();
  parent.DestroyWindow();
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
