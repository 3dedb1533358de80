#pragma once
// The flashing step's pieces: the phone's port as the downloader uses it
// (CComPort), the callback object handed to the downloader (CDownloadEvent)
// and the adapter of the downloader library itself (DownloaderLibrary). The
// step belongs to the update process model (UpdateProcess::StartUpdateFirmware
// and its helpers, FirmwareFlash.cpp).
#include <atomic>
#include <functional>
#include <string>

#include "platform/core/serialport.h"
#include "platform/core/types.h"
#include "updater/link/FirmwareDownloader.h"

namespace updater {

class UpdateProcess;

// The terminal of port `port`: the "PortName" of the `port`-th device (1 the
// first) the phone's diagnostic driver lists; "" when there is none.
std::string DiagPortPath(int port);

// One caller at a time.
class CComPort {
 public:
  // Already open: true. Otherwise opens the port's terminal in raw mode.
  BOOL Open(int port, int baud, int dataBits, int stopBits);
  // Always true.
  BOOL Close();
  BOOL IsOpen() const { return m_port.IsOpen(); }
  // What waits, at most `size` bytes; 0 at once when nothing does.
  int Read(unsigned char* buffer, int size);
  // Byte by byte; the bytes actually written.
  int WriteBytes(const unsigned char* data, int size);
  // All of it within 10 s, else 0.
  int WriteBlock(const unsigned char* data, int size);
  // 1 when the byte went within 1 s, else 0; what the phone sent meanwhile
  // stays to be read.
  int WriteByte(unsigned char byte);
  int GetInQueue() const { return m_port.InQueue(); }
  // Where port numbers lead (DiagPortPath unless a test says otherwise).
  void SetPortResolver(std::function<std::string(int)> resolver) { m_resolver = std::move(resolver); }

 private:
  velmar::SerialPort m_port;
  std::function<std::string(int)> m_resolver;
};

class CDownloadEvent : public IDownloadEvent {
 public:
  ~CDownloadEvent() { m_port.Close(); }
  void SetOwner(UpdateProcess* owner) { m_owner = owner; }
  CComPort& Port() { return m_port; }

  int32_t NotifyUIChange(const DOWNLOAD_STATUS* status) override;
  int32_t OpenPort(int32_t port, int32_t baud, int32_t dataBits, int32_t stopBits) override;
  int32_t ClosePort() override;
  int32_t IsPortOpen() override;
  int32_t ReadPort(PORT_READ_REQUEST* request) override;
  int32_t WritePort(PORT_WRITE_REQUEST* request) override;
  int32_t GetPortInQueue() override;

 private:
  std::atomic<UpdateProcess*> m_owner{nullptr};
  CComPort m_port;
};

// The downloader library of the unpacked packages: loading it, its raw
// interface and the parameters it is handed. One flashing at a time, on
// the thread that flashes; Free on the model's thread once that is over.
class DownloaderLibrary {
 public:
  ~DownloaderLibrary() { Free(); }
  // Loads `library` by its full path, only when `verified` (the run's
  // packages passed their MD5 check) and the file itself lies in `folder`
  // (a link out of it is refused). True when a library is loaded. On a
  // failed load `error` gets the system's text (empty for a refusal).
  bool Load(const std::u16string& library, const std::u16string& folder, bool verified, std::string* error);
  bool Loaded() const { return m_module != nullptr; }
  // Its interface with `sink` and the unpack folder `folder` handed over;
  // false when the export, the interface or either call refuses.
  bool Prepare(IDownloadEvent* sink, const std::u16string& folder);
  // The flashing itself; `error` as the downloader gives it.
  bool Download(int32_t* error);
  // Unloads it and forgets its interface.
  void Free();

 private:
  HMODULE m_module = nullptr;
  IFirmwareDownloader* m_downloader = nullptr;
  DOWNLOAD_PARAM m_param{};
};

// The text key of a flashing step (1 to 23), null for another number; and
// of a downloader's error code (0 to 12, 1 none), null outside the table.
const char16_t* FlashStepKey(int step);
const char16_t* FlashErrorKey(int code);

}  // namespace updater
