// Every payload and every record of the phone protocol goes through its one
// field list both ways: random values, fields filled to their last byte and
// empty ones come back as they went, a payload cut short reads 0 past what
// arrived (and never beyond it), and a record cut short or followed by
// stray bytes is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "device/protocol/DiagWire.h"
#include "device/protocol/FileWire.h"
#include "device/protocol/MessageWire.h"
#include "device/protocol/RecordWire.h"

namespace {

using namespace phonewire;

// Layouts the compile-time check must refuse or take: each header asserts
// its payloads well formed, so a check that passed everything would let an
// overlapping or overlong field through unseen.
struct Touching {
  uint32_t a = 0;
  uint16_t b = 0;
  std::string tail;
  static constexpr size_t kSize = 6;
  static constexpr auto kFields = std::tuple{At(0, &Touching::a), At(4, &Touching::b), TailAt(6, &Touching::tail)};
};
struct Overlapping {
  uint32_t a = 0;
  uint16_t b = 0;
  static constexpr size_t kSize = 8;
  static constexpr auto kFields = std::tuple{At(0, &Overlapping::a), At(3, &Overlapping::b)};
};
struct TextOverInt {
  uint32_t a = 0;
  std::string text;
  static constexpr size_t kSize = 64;
  static constexpr auto kFields = std::tuple{TextAt(0, 60, &TextOverInt::text), At(56, &TextOverInt::a)};
};
struct PastTheEnd {
  std::u16string name;
  static constexpr size_t kSize = 10;
  static constexpr auto kFields = std::tuple{WideTextAt(2, 10, &PastTheEnd::name)};
};
struct EachOverlaps {
  std::array<uint16_t, 3> v{};
  static constexpr size_t kSize = 8;
  static constexpr auto kFields = std::tuple{EachAt(0, 1, &EachOverlaps::v)};
};
struct EmptyText {
  uint32_t a = 0;
  std::string none;
  static constexpr size_t kSize = 4;
  static constexpr auto kFields = std::tuple{At(0, &EmptyText::a), TextAt(2, 0, &EmptyText::none)};
};
static_assert(WellFormed<Touching>());
static_assert(!WellFormed<Overlapping>());
static_assert(!WellFormed<TextOverInt>());
static_assert(!WellFormed<PastTheEnd>());
static_assert(!WellFormed<EachOverlaps>());
static_assert(WellFormed<EmptyText>());

// Empty: zeros and empty texts; Full: every field to its last byte (texts
// without a zero, so a zero-terminated field has none); Any: random.
enum class Fill { Empty, Full, Any };

class Values {
 public:
  explicit Values(uint32_t seed) : gen_(seed) {}

  template <class T>
  T Int(Fill fill) {
    if (fill == Fill::Empty) return T{};
    if (fill == Fill::Full) return static_cast<T>(std::numeric_limits<std::make_unsigned_t<T>>::max());
    return static_cast<T>(std::uniform_int_distribution<uint64_t>(0, std::numeric_limits<std::make_unsigned_t<T>>::max())(gen_));
  }
  size_t Length(Fill fill, size_t max) {
    if (fill == Fill::Empty) return 0;
    if (fill == Fill::Full) return max;
    return std::uniform_int_distribution<size_t>(0, max)(gen_);
  }
  // Bytes from `low` up: 1 keeps zeros out.
  std::string Bytes(size_t n, int low) {
    std::string s(n, '\0');
    std::uniform_int_distribution<int> byte(low, 255);
    for (char& c : s) c = static_cast<char>(byte(gen_));
    return s;
  }
  std::u16string Units(size_t n) {
    std::u16string s(n, u'\0');
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    for (char16_t& c : s) c = static_cast<char16_t>(unit(gen_));
    return s;
  }
  Time At(Fill fill) {
    Time t;
    for (uint16_t& v : t.f) v = Int<uint16_t>(fill);
    return t;
  }

 private:
  std::mt19937 gen_;
};

// ---- payloads: a random value for each kind of field, and what it reads back as

template <class S, class T>
void Make(Values& v, Fill fill, S& s, const IntField<S, T>& f) {
  s.*f.member = v.Int<T>(fill);
}
template <class S, class T, size_t N>
void Make(Values& v, Fill fill, S& s, const EachField<S, T, N>& f) {
  for (T& e : s.*f.member) e = v.Int<T>(fill);
}
template <class S>
void Make(Values& v, Fill fill, S& s, const TimeField<S>& f) {
  s.*f.member = v.At(fill);
}
template <class S, bool StopAtZero>
void Make(Values& v, Fill fill, S& s, const BytesField<S, StopAtZero>& f) {
  s.*f.member = v.Bytes(v.Length(fill, f.width), StopAtZero ? 1 : 0);
}
template <class S>
void Make(Values& v, Fill fill, S& s, const WideTextField<S>& f) {
  s.*f.member = v.Units(v.Length(fill, f.width / 2));
}
template <class S>
void Make(Values& v, Fill fill, S& s, const TailField<S>& f) {
  s.*f.member = v.Bytes(v.Length(fill, 4096 - f.at), 0);
}

// A bytes field reads back its whole width, zeros after the value included.
template <class S, class F>
void Expect(S& s, const F& f) {
  if constexpr (std::is_same_v<F, BytesField<S, false>>) (s.*f.member).resize(f.width, '\0');
}

template <class S, class F>
bool Same(const S& a, const S& b, const F& f) {
  return a.*f.member == b.*f.member;
}
template <class S, class F>
bool Inside(const F& f, const S& s, size_t n) {
  return f.End(s) <= n;
}

template <Payload S>
S MakePayload(Values& v, Fill fill) {
  S s{};
  std::apply([&](const auto&... f) { (Make(v, fill, s, f), ...); }, S::kFields);
  return s;
}
template <Payload S>
S Expected(S s) {
  std::apply([&](const auto&... f) { (Expect(s, f), ...); }, S::kFields);
  return s;
}

template <class S>
class PayloadRoundTrip : public ::testing::Test {};

using Payloads = ::testing::Types<
    msgwire::BoxRequest, msgwire::BoxReply, msgwire::ListRequest, msgwire::ListEntry, msgwire::ReadRequest,
    msgwire::ReadReply, msgwire::WriteRequest, msgwire::WriteReply, msgwire::StatusRequest, msgwire::StatusReply,
    msgwire::DeleteRequest, msgwire::DeleteBoxRequest, msgwire::DeleteReply, msgwire::NewMessageNotice,
    recwire::CapacityRequest, recwire::CapacityReply, recwire::ListRequest, recwire::ListReply, recwire::ReadRequest,
    recwire::ReadReply, recwire::WriteRequest, recwire::WriteReply, recwire::DeleteRequest, recwire::DeleteReply,
    recwire::FieldSizesRequest, recwire::FieldSizes, filewire::OpenFileRequest, filewire::OpenReply,
    filewire::HandleRequest, filewire::ErrorReply, filewire::ReadFileRequest, filewire::ReadFileReply,
    filewire::WriteFileRequest, filewire::WriteFileReply, filewire::PathRequest, filewire::ReadDirRequest,
    filewire::ReadDirReply, filewire::FileInfoReply, filewire::FileSystemInfoReply, filewire::LogicDirRequest,
    filewire::LogicDirReply, diagwire::TextReply, diagwire::ClockReply, diagwire::NvItem, diagwire::ModemSettings,
    diagwire::ModemSettingsReply, diagwire::ModemSettingsWrite, diagwire::ModemSettingsWritten>;
TYPED_TEST_SUITE(PayloadRoundTrip, Payloads);

TYPED_TEST(PayloadRoundTrip, EveryFieldComesBackAsItWent) {
  using S = TypeParam;
  Values v(7);
  std::vector<Fill> fills = {Fill::Empty, Fill::Full};
  fills.insert(fills.end(), 50, Fill::Any);
  for (Fill fill : fills) {
    const S sent = MakePayload<S>(v, fill);
    std::vector<uint8_t> bytes = EncodePayload(sent);
    size_t end = S::kSize;
    std::apply([&](const auto&... f) { ((end = std::max(end, f.End(sent))), ...); }, S::kFields);
    ASSERT_EQ(bytes.size(), end);
    const S expected = Expected(sent);
    const S got = DecodePayload<S>(bytes);
    auto check = [&](const auto& f) { EXPECT_TRUE(Same(got, expected, f)) << "field at " << f.at; };
    std::apply([&](const auto&... f) { (check(f), ...); }, S::kFields);
  }
}

// A reply cut short: the fields that arrived whole read as sent, integers
// that did not arrive read 0, and nothing past the cut is touched (the
// sanitizers watch the heap copy of exactly the bytes that arrived).
TYPED_TEST(PayloadRoundTrip, AShortPayloadReadsZeroPastItsEnd) {
  using S = TypeParam;
  Values v(11);
  const S sent = MakePayload<S>(v, Fill::Full);
  const S expected = Expected(sent);
  const std::vector<uint8_t> bytes = EncodePayload(sent);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    std::vector<uint8_t> arrived(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    const S got = DecodePayload<S>(arrived.data(), n);
    auto check = [&](const auto& f) {
      using F = std::remove_cvref_t<decltype(f)>;
      if (Inside(f, sent, n)) {
        EXPECT_TRUE(Same(got, expected, f)) << "field at " << f.at << ", " << n << " bytes";
      } else if constexpr (std::is_same_v<F, IntField<S, std::remove_cvref_t<decltype(got.*f.member)>>>) {
        EXPECT_EQ(got.*f.member, 0) << "field at " << f.at << ", " << n << " bytes";
      }
    };
    std::apply([&](const auto&... f) { (check(f), ...); }, S::kFields);
  }
}

// ---- records

template <class S, class T>
void MakeField(Values& v, Fill fill, S& s, T S::*m) {
  if constexpr (std::is_same_v<T, std::string>) s.*m = v.Bytes(v.Length(fill, 0xFFFF), 0);
  else if constexpr (std::is_same_v<T, Time>) s.*m = v.At(fill);
  else s.*m = v.Int<T>(fill);
}
template <size_t Max, class S, class T>
void MakeField(Values& v, Fill fill, S& s, const ListField<Max, S, T>& f) {
  std::vector<T>& list = s.*f.member;
  list.resize(v.Length(fill, Max));
  for (T& e : list) e = v.Int<T>(fill == Fill::Empty ? Fill::Any : fill);
}
template <class S>
void MakeField(Values& v, Fill fill, S& s, const RestField<S>& f) {
  s.*f.member = v.Bytes(v.Length(fill, 64 * 1024), 0);
}

template <class S, class T>
bool SameField(const S& a, const S& b, T S::*m) {
  return a.*m == b.*m;
}
template <class S, class F>
bool SameField(const S& a, const S& b, const F& f) {
  return a.*f.member == b.*f.member;
}

template <class S, class F>
constexpr bool IsRest(const F&) {
  return std::is_same_v<F, RestField<S>>;
}

template <class S>
class RecordRoundTrip : public ::testing::Test {};
using Records = ::testing::Types<recwire::Group, recwire::Bookmark, recwire::CallEntry, recwire::Account, recwire::Mail>;
TYPED_TEST_SUITE(RecordRoundTrip, Records);

TYPED_TEST(RecordRoundTrip, EveryFieldComesBackAsItWent) {
  using S = TypeParam;
  constexpr bool hasRest = std::apply([](const auto&... f) { return (IsRest<S>(f) || ...); }, S::kFields);
  Values v(13);
  std::vector<Fill> fills = {Fill::Empty, Fill::Full};
  fills.insert(fills.end(), 20, Fill::Any);
  for (Fill fill : fills) {
    S sent{};
    std::apply([&](const auto&... f) { (MakeField(v, fill, sent, f), ...); }, S::kFields);
    const std::string record = recwire::Encode(sent);
    S got{};
    ASSERT_TRUE(recwire::Decode(record, got));
    int field = 0;
    auto check = [&](const auto& f) { EXPECT_TRUE(SameField(got, sent, f)) << "field " << field++; };
    std::apply([&](const auto&... f) { (check(f), ...); }, S::kFields);

    // Without a field that takes the rest, a record with a byte too few or
    // too many is no record.
    if constexpr (!hasRest) {
      S cut{};
      EXPECT_FALSE(recwire::Decode(std::string_view(record).substr(0, record.size() - 1), cut));
      EXPECT_FALSE(recwire::Decode(record + '\0', cut));
      for (int i = 0; i < 20; ++i) {
        size_t n = v.Length(Fill::Any, record.size() - 1);
        EXPECT_FALSE(recwire::Decode(std::string_view(record).substr(0, n), cut)) << n << " bytes";
      }
    }
  }
}

TEST(RecordWire, AListLongerThanItsBoundIsRefused) {
  recwire::Account a{1, "Work", "me@example.com", std::vector<int32_t>(12, 7)};
  // The writer sends the first ten, the reader takes no more.
  recwire::Account got;
  ASSERT_TRUE(recwire::Decode(recwire::Encode(a), got));
  EXPECT_EQ(got.mailboxes.size(), recwire::Account::kMaxMailboxes);
  RecordWriter w;
  w.I32(1);
  w.Text("Work");
  w.Text("me@example.com");
  w.U32(11);
  for (int i = 0; i < 11; ++i) w.I32(7);
  EXPECT_FALSE(recwire::Decode(w.Take(), got));
}

TEST(RecordWire, ListEntriesComeBackInOrderAndACutOneIsRefused) {
  std::string entries;
  recwire::AppendListEntry(entries, 4, "first");
  recwire::AppendListEntry(entries, 9, "");
  recwire::AppendListEntry(entries, 0xFFFFFFFE, std::string(300, 'x'));
  size_t at = 0;
  uint32_t id = 0;
  std::string_view record;
  std::vector<std::pair<uint32_t, std::string>> got;
  while (recwire::NextListEntry(entries, at, id, record)) got.emplace_back(id, std::string(record));
  EXPECT_EQ(at, entries.size());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], std::make_pair(4u, std::string("first")));
  EXPECT_EQ(got[1], std::make_pair(9u, std::string()));
  EXPECT_EQ(got[2], std::make_pair(0xFFFFFFFEu, std::string(300, 'x')));
  // An entry whose header or record runs past the reply is none.
  for (size_t cut : {entries.size() - 1, entries.size() - 300, size_t{3}}) {
    std::string_view shorter = std::string_view(entries).substr(0, cut);
    size_t pos = 0;
    size_t read = 0;
    while (recwire::NextListEntry(shorter, pos, id, record)) ++read;
    EXPECT_LT(read, 3u) << cut;
  }
}

}  // namespace
