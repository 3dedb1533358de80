/*
 * Opens a module's database with the store object, tries a failed open again on later calls and
 * closes it at the end; also gives the local time as a stamp.
 */
#include "device/services/domain/DomainStore.h"

#include <ctime>
#include <new>

namespace domain {

DomainStore::DomainStore(_MEC_MODULE module) : module_(module) {
  db_.reset(new (std::nothrow) CBI_DBOP());
  if (db_) EnsureOpen();
}

DomainStore::~DomainStore() {
  if (db_ && open_) db_->CloseDB(module_);
}

void DomainStore::EnsureOpen() {
  if (!open_) open_ = db_->OpenDB(module_) == MEC_ERROR_SUCCESS;
}

void CurrentTime(_MEC_DATE_TIME& stamp) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  stamp.uYear = static_cast<uint16_t>(t.tm_year + 1900);
  stamp.uMonth = static_cast<uint16_t>(t.tm_mon + 1);
  stamp.uDay = static_cast<uint16_t>(t.tm_mday);
  stamp.uHour = static_cast<uint16_t>(t.tm_hour);
  stamp.uMinute = static_cast<uint16_t>(t.tm_min);
  stamp.uSecond = static_cast<uint16_t>(t.tm_sec);
  stamp.uMillisecond = 0;
}

}  // namespace domain
