#pragma once
// The location dispatch of the domain objects. A data kind keeps its records
// in up to four stores, each named by a location: the PC store
// (MEC_LOCATION_PC), the phone memory (MEC_LOCATION_PHONE) and the two SIM
// cards (MEC_LOCATION_SIM, MEC_LOCATION_SIM2). A domain object has one
// virtual slot per operation and store (`DeletePcContact`,
// `DeleteMeContact`, `DeleteSimContact`, ...); its public operation names
// those slots once, in a `Slots` list, and `Route` calls the one the
// location picks:
//
//   return Route(*this, location, Slots{&C::DeletePcBookMark, &C::DeleteMeBookMark}, index);
//
// - The second SIM card takes the first card's slot unless the list names
//   one of its own.
// - A store the list leaves out (nullptr, or no SIM slot at all) and any
//   other location answer NotServed: MEC_ERROR_NOT_SUPPORTED, or 0 for a
//   count.
// - A slot that takes the location (a `_MEC_LOCATION` before or after the
//   operation's own arguments) is given it; the others are not.
// - `RouteRecord` reads the location from the record the operation is given
//   and answers MEC_ERROR_MISSING_ARGUMENT for a null record.
//
// The PC slots work on the PC store (domain::DomainStore, CBI_DBOP); the
// phone and SIM slots on the phone over the command channel, their results
// mirrored into the PC store under the location they came from.
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "device/types/MecTypes.h"

namespace domain {

// The slots of one operation, one per store; nullptr for a store the
// operation does not serve.
template <class Pc, class Me, class Sim = std::nullptr_t, class Sim2 = std::nullptr_t>
struct Slots {
  Pc pc;
  Me me;
  Sim sim = nullptr;
  Sim2 sim2 = nullptr;
};
template <class Pc, class Me>
Slots(Pc, Me) -> Slots<Pc, Me>;
template <class Pc, class Me, class Sim>
Slots(Pc, Me, Sim) -> Slots<Pc, Me, Sim>;
template <class Pc, class Me, class Sim, class Sim2>
Slots(Pc, Me, Sim, Sim2) -> Slots<Pc, Me, Sim, Sim2>;

// What an operation answers for a store it does not serve.
template <class R>
constexpr R NotServed() {
  if constexpr (std::is_same_v<R, _MEC_ERROR>)
    return MEC_ERROR_NOT_SUPPORTED;
  else
    return R{};
}

// True for the four locations that name a store.
constexpr bool IsStore(int32_t location) {
  return location == MEC_LOCATION_PC || location == MEC_LOCATION_PHONE || location == MEC_LOCATION_SIM ||
         location == MEC_LOCATION_SIM2;
}

namespace detail {

template <class Slot>
struct SlotType;
template <class C, class R, class... P>
struct SlotType<R (C::*)(P...)> {
  using Result = R;
  using Params = std::tuple<P...>;
  static constexpr size_t kArity = sizeof...(P);
};

template <class Slot, size_t N>
constexpr bool TakesLocationAt() {
  using Params = typename SlotType<Slot>::Params;
  if constexpr (N < std::tuple_size_v<Params>)
    return std::is_same_v<std::tuple_element_t<N, Params>, _MEC_LOCATION>;
  else
    return false;
}

// The result type of an operation: that of the first slot it names.
template <class S>
struct ResultOf {
  using First = std::conditional_t<std::is_null_pointer_v<decltype(S::pc)>, decltype(S::me), decltype(S::pc)>;
  using Type = typename SlotType<First>::Result;
};

template <class R, class Object, class Slot, class... A>
R Call([[maybe_unused]] Object& object, [[maybe_unused]] Slot slot, [[maybe_unused]] _MEC_LOCATION location,
       [[maybe_unused]] A&&... args) {
  if constexpr (std::is_null_pointer_v<Slot>) {
    return NotServed<R>();
  } else {
    constexpr size_t n = sizeof...(A);
    static_assert(SlotType<Slot>::kArity == n || SlotType<Slot>::kArity == n + 1,
                  "a slot takes the operation's arguments, and at most the location besides");
    if constexpr (SlotType<Slot>::kArity == n)
      return (object.*slot)(std::forward<A>(args)...);
    else if constexpr (TakesLocationAt<Slot, n>())
      return (object.*slot)(std::forward<A>(args)..., location);
    else {
      static_assert(TakesLocationAt<Slot, 0>(), "the extra argument of a slot is the location");
      return (object.*slot)(location, std::forward<A>(args)...);
    }
  }
}

}  // namespace detail

template <class Object, class S, class... A>
auto Route(Object& object, int32_t location, const S& slots, A&&... args) {
  using R = typename detail::ResultOf<S>::Type;
  const auto at = static_cast<_MEC_LOCATION>(location);
  switch (location) {
    case MEC_LOCATION_PC: return detail::Call<R>(object, slots.pc, at, std::forward<A>(args)...);
    case MEC_LOCATION_PHONE: return detail::Call<R>(object, slots.me, at, std::forward<A>(args)...);
    case MEC_LOCATION_SIM: return detail::Call<R>(object, slots.sim, at, std::forward<A>(args)...);
    case MEC_LOCATION_SIM2:
      if constexpr (std::is_null_pointer_v<decltype(slots.sim2)>)
        return detail::Call<R>(object, slots.sim, at, std::forward<A>(args)...);
      else
        return detail::Call<R>(object, slots.sim2, at, std::forward<A>(args)...);
    default: return NotServed<R>();
  }
}

// The location a record names (`eLocation`, or the calendar's `Location`).
template <class Record>
int32_t LocationOf(const Record& record) {
  if constexpr (requires { record.eLocation; })
    return record.eLocation;
  else
    return record.Location;
}

template <class Object, class Record, class S, class... A>
auto RouteRecord(Object& object, Record* record, const S& slots, A&&... args) {
  using R = typename detail::ResultOf<S>::Type;
  if (!record) return static_cast<R>(MEC_ERROR_MISSING_ARGUMENT);
  return Route(object, LocationOf(*record), slots, std::forward<A>(args)...);
}

}  // namespace domain
