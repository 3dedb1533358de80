#pragma once
// The firmware downloader as the updater drives it: the library
// "Downloader.dll" that the update packages bring in their unpack folder.
// Its export "Create" gives its interface IFirmwareDownloader; the updater
// hands it a callback object (IDownloadEvent) through which the downloader
// opens, reads and writes the phone's serial port and reports its steps.
// Declared once for the updater and for the downloader (tools/downloader);
// the records cross the library's edge, so their layouts are fixed.
#include <cstddef>
#include <cstdint>

namespace updater {

// Filled by the updater, read by the downloader.
struct DOWNLOAD_PARAM {
  char path[260];    // the unpack folder, 8-bit, at most 259 bytes, zero-filled
  int32_t reserved;  // 0
};
static_assert(sizeof(DOWNLOAD_PARAM) == 264 && offsetof(DOWNLOAD_PARAM, reserved) == 260);

// Filled by the downloader: only status 0 is acted on.
struct DOWNLOAD_STATUS {
  int32_t status;
  int32_t unused;
  int32_t step;     // 1 to 23
  int32_t percent;  // 0 to 100
};
static_assert(sizeof(DOWNLOAD_STATUS) == 16 && offsetof(DOWNLOAD_STATUS, step) == 8 &&
              offsetof(DOWNLOAD_STATUS, percent) == 12);

struct PORT_READ_REQUEST {
  unsigned char* buffer;
  int32_t size;
};
struct PORT_WRITE_REQUEST {
  const unsigned char* data;
  int32_t size;
  int32_t mode;  // 0 byte by byte, 1 one block; any other writes nothing
};

// The updater's callbacks, in this slot order. Port n is the n-th device
// (1 the first) the phone's diagnostic driver lists; its "PortName" is the
// terminal opened.
class IDownloadEvent {
 public:
  virtual int32_t NotifyUIChange(const DOWNLOAD_STATUS* status) = 0;  // always 0
  virtual int32_t OpenPort(int32_t port, int32_t baud, int32_t dataBits, int32_t stopBits) = 0;
  virtual int32_t ClosePort() = 0;  // always true
  virtual int32_t IsPortOpen() = 0;
  virtual int32_t ReadPort(PORT_READ_REQUEST* request) = 0;    // bytes read
  virtual int32_t WritePort(PORT_WRITE_REQUEST* request) = 0;  // bytes written
  virtual int32_t GetPortInQueue() = 0;                        // bytes waiting

 protected:
  ~IDownloadEvent() = default;
};

// The downloader, in this slot order; results non-zero for yes.
class IFirmwareDownloader {
 public:
  // Flashes the phone; blocks until done. On false, *error says why
  // (1: the phone was flashed all the same).
  virtual uint8_t DoDownload(int32_t* error, int32_t unused) = 0;
  virtual uint8_t SetDownloadParam(const DOWNLOAD_PARAM* param) = 0;
  virtual uint8_t SetEventSink(IDownloadEvent* sink) = 0;

 protected:
  ~IFirmwareDownloader() = default;
};

inline constexpr const char16_t* kDownloaderFile = u"Downloader.dll";
inline constexpr const char* kCreateDownloader = "Create";
enum : unsigned { ORDINAL_CREATE_DOWNLOADER = 1 };
using PFN_CreateDownloader = IFirmwareDownloader* (*)();

// The flashing steps the downloader reports.
inline constexpr int kFlashSteps = 23;

}  // namespace updater
