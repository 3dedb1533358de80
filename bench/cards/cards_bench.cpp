// Reads and writes 5,000 typical contacts (name, three numbers, e-mail,
// address, note) in memory, beside a plain scan for line ends over the same
// bytes: the floor any line-based reader stands on. Rates are cards per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/types/CardFormats.h"
#include "device/store/cardformats/VcardText.h"

namespace {

// Builds one set of contacts on first use and keeps it in two forms: the field lists and the vCard
// text written from them. The write benchmark goes from lists to text, the read benchmark from
// text back to lists, and the line scan walks the same text. Those three report bytes from that
// text's size, so their rates compare directly. The file round trip uses the first contact only.
constexpr int kCards = 5000;

class Contacts {
 public:
  Contacts() {
    for (int i = 0; i < kCards; ++i) {
      TC_PBK_ENTRY e{MEC_LOCATION_PC, nullptr, static_cast<uint32_t>(i), 0};
      std::string n = std::to_string(i);
      Add(e, 1, 0x20, "Family" + n + ";Given" + n + ";;;");
      Add(e, 2, 0x2, "+86 138 0013 " + n);
      Add(e, 2, 0x4, "+86 755 2688 " + n);
      Add(e, 2, 0x1, "+86 20 8765 " + n);
      Add(e, 3, 0x8000000, "given" + n + ".family@example.com");
      Add(e, 6, 0x1, "China;Guangdong;Shenzhen;" + n + " Keji Road;;518057;Home");
      Add(e, 8, 0, "Met at the fair in spring " + n + "; call after six.");
      entries.push_back(e);
    }
    // WriteVcard appends, so text ends up with all cards one after another, the count BM_ReadCards
    // checks.
    for (const TC_PBK_ENTRY& e : entries) velmar::cards::WriteVcard(e, text);
  }
  ~Contacts() {
    // The entries hold their lists by plain pointer, so they are freed by hand here, and Data()
    // hands out a reference instead of a copy.
    for (TC_PBK_ENTRY& e : entries) free_field_list(e.pFieldList);
  }

  std::vector<TC_PBK_ENTRY> entries;
  std::string text;

 private:
  static void Add(TC_PBK_ENTRY& e, int32_t kind, uint32_t bits, const std::string& t) {
    TC_PBK_FIELD* node = nullptr;
    if (emit_vcard_content(kind, bits, t.c_str(), &node) != 1) std::abort();
    // Walking the links by address needs no special case for an empty list: tail then points at
    // the head itself. Fields keep the order of the Add calls.
    TC_PBK_FIELD** tail = &e.pFieldList;
    while (*tail) tail = &(*tail)->pNext;
    *tail = node;
  }
};

const Contacts& Data() {
  // Built by the first call, which each benchmark makes before its timed loop.
  static Contacts data;
  return data;
}

void BM_WriteCards(benchmark::State& state) {
  const Contacts& d = Data();
  std::string out;
  // Room for the whole text up front, so the passes do not pay for growing the string.
  out.reserve(d.text.size() + 1024);
  for (auto _ : state) {
    out.clear();
    for (const TC_PBK_ENTRY& e : d.entries) velmar::cards::WriteVcard(e, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kCards);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
}

// Reading includes building every node and releasing the lists again.
void BM_ReadCards(benchmark::State& state) {
  const Contacts& d = Data();
  for (auto _ : state) {
    velmar::cards::MemoryLineSource lines(d.text);
    int cards = 0;
    // The loop relies on ReadVcard moving the position past the card it read.
    while (lines.Position() < d.text.size()) {
      TC_PBK_FIELD* list = nullptr;
      velmar::cards::ReadVcard(lines, &list);
      benchmark::DoNotOptimize(list);
      free_field_list(list);
      ++cards;
    }
    // Catches cards that were split or run together, as ReadVcard's own result is not looked at.
    if (cards != kCards) state.SkipWithError("wrong card count");
  }
  state.SetItemsProcessed(state.iterations() * kCards);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
}

void BM_LineScanFloor(benchmark::State& state) {
  const Contacts& d = Data();
  for (auto _ : state) {
    const char* p = d.text.data();
    const char* end = p + d.text.size();
    size_t lines = 0;
    while (p < end) {
      // Searches only the bytes left; "a\nb\n" counts 2, and a tail without a line end is not
      // counted.
      auto* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) break;
      ++lines;
      p = nl + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
  // Counted in cards, not lines, to match the other rates.
  state.SetItemsProcessed(state.iterations() * kCards);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
}

// For scale: one card through the file exports (open, write or read, close).
void BM_FileRoundTripOneCard(benchmark::State& state) {
  const Contacts& d = Data();
  std::string path = (std::filesystem::temp_directory_path() / "cards_bench_one.vcf").string();
  for (auto _ : state) {
    EncodeContactToVcardFile(&d.entries[0], path.c_str());
    TC_PBK_ENTRY e{};
    DecodeContactFromVcardFile(path.c_str(), &e);
    free_field_list(e.pFieldList);
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_WriteCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineScanFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileRoundTripOneCard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
