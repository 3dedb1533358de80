// Loading the phone memory's contacts into the PC store's mirror: 5,000
// contacts (name, mobile number, e-mail) in the simulated phone, reached over
// a loopback socket (the socket link the phone-side server serves), listed in
// as few replies as the phone packs them in, then each stored with its own
// commit, as LoadContacts does.
//
//   BM_Load            the whole load, with a progress callback that does nothing
//   BM_TransportOnly   the same listing, nothing decoded or stored
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "device/services/contacts/CBI_Pb.h"
#include "device/services/phonerecords/PhoneRecords.h"
#include "device/services/transport/PhoneTransport.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace {

constexpr int kContacts = 5000;

struct Phone {
  velmar::test::ProgramFolder folder{{"App.Config.ini"}};
  phonesim::PhoneSim sim{phonesim::PhoneModel{}};
  bool linked = false;

  Phone() {
    int port = sim.ListenTcp();
    _SOCKET_PARA para{};
    para.uPort = static_cast<uint16_t>(port);
    linked = port > 0 && StartSocketLink(&para, 3) == MEC_ERROR_SUCCESS;
    SetDiagCmdVersion(0);
    for (int i = 0; i < kContacts; ++i) {
      std::string n = std::to_string(i);
      sim.Records().Add({recwire::kContacts, recwire::kMemoryPhone, 0,
                         phonesim::ContactCard("Family" + n + ";Given" + n, {"+86138" + std::to_string(10000000 + i)},
                                               {"given" + n + "@example.com"})});
    }
  }
};

Phone& ThePhone() {
  static Phone phone;
  return phone;
}

void Nothing(_MEC_LOCATION, int, unsigned short, bool&) {}

void BM_Load(benchmark::State& state) {
  Phone& phone = ThePhone();
  if (!phone.linked) return state.SkipWithError("no link to the simulated phone");
  CBI_Pb_Droid_Diag pb;
  pb.m_pfnPBDownLoading = Nothing;
  for (auto _ : state) {
    if (pb.LoadContacts(MEC_LOCATION_PHONE, nullptr) != MEC_ERROR_SUCCESS) return state.SkipWithError("load failed");
  }
  if (pb.GetContactCount(MEC_LOCATION_PHONE) != kContacts) state.SkipWithError("not every contact was stored");
  state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TransportOnly(benchmark::State& state) {
  Phone& phone = ThePhone();
  if (!phone.linked) return state.SkipWithError("no link to the simulated phone");
  std::vector<phonerecords::Entry> entries;
  for (auto _ : state) {
    if (phonerecords::ListAll(recwire::kContacts, MEC_LOCATION_PHONE, 0, entries) != MEC_ERROR_SUCCESS)
      return state.SkipWithError("listing failed");
  }
  state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_TransportOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
