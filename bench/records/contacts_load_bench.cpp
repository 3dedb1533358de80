// Loading the phone memory's contacts into the PC store's mirror: 5,000
// contacts (name, mobile number, e-mail) in the simulated phone, reached over
// a loopback socket (the socket link the phone-side server serves), listed in
// as few replies as the phone packs them in, then the mirror replaced, as
// LoadContacts does.
//
//   BM_Load            the whole load, with a progress callback that does nothing
//   BM_TransportOnly   the same listing, nothing decoded or stored
//   BM_BareInsertOneTransaction   the anchor of the storing side: the rows
//                      the load stores for these contacts (a contact row and
//                      its name, number and e-mail rows), inserted by bare
//                      prepared SQLCipher statements in one transaction on a
//                      contacts file of the same kind
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/store/plain_contacts.h"
#include "bench/store/plain_keyed.h"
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

void BM_BareInsertOneTransaction(benchmark::State& state) {
  Phone& phone = ThePhone();
  std::filesystem::path file = phone.folder.path() / "Database" / "pb2.db";
  { CBI_DBOP made; }  // the store makes its files and key
  sqlite3* db = storebench::OpenPlainKeyed(file.string());
  if (!db) return state.SkipWithError("keyed open failed");
  {
    storebench::PlainContactRows rows(db);
    for (auto _ : state) {
      state.PauseTiming();
      sqlite3_exec(db, "delete from data; delete from raw_contacts;", nullptr, nullptr, nullptr);
      state.ResumeTiming();
      sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
      for (int i = 0; i < kContacts; ++i) {
        std::string n = std::to_string(i);
        if (!rows.Contact(i + 1, MEC_LOCATION_PHONE) || !rows.Field(6, 0, "Family" + n + ";Given" + n + ";;;") ||
            !rows.Field(5, 2, "+86138" + std::to_string(10000000 + i)) ||
            !rows.Field(1, 2, "given" + n + "@example.com"))
          state.SkipWithError("insert failed");
      }
      sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    }
  }
  sqlite3_exec(db, "delete from data; delete from raw_contacts;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_BareInsertOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
