#pragma once
// The payloads of the file commands 0x1302 to 0x1365 (kind 2, class 9), as
// the device layer's file service and the simulated phone's file system both
// write and read them: one field list per payload (docs/phone-protocol.md
// has the same table). Every request and reply begins with four zero bytes;
// an error number of 0 means done.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/protocol/Commands.h"
#include "device/protocol/WireFields.h"

namespace filewire {

using phonewire::At;
using phonewire::BytesAt;
using phonewire::DecodePayload;
using phonewire::EachAt;
using phonewire::EncodePayload;
using phonewire::TailAt;
using phonewire::TextAt;

// File names and directory paths in UTF-16 travel as little-endian units,
// ended by a zero unit; the other texts of names are 8-bit, ended by a zero
// byte. Both sides write and read the units here.
inline std::string WideNameBytes(std::u16string_view text) {
  std::string out;
  out.reserve(2 * text.size());
  for (char16_t unit : text) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}
// The units of `size` bytes at `data` up to the first zero unit (an odd last
// byte is no unit).
inline std::u16string WideNameText(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::u16string out;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (!unit) break;
    out.push_back(unit);
  }
  return out;
}

// A path field: 255 bytes and a terminator. The path of "open directory" is
// in the phone's encoding of directory paths (UTF-16LE among them), so paths
// travel as the field's raw bytes.
constexpr size_t kPathBytes = 256;
// Bytes one read or write moves at most.
constexpr size_t kBlockBytes = 4096;
// The phone's error number for a file it cannot open to read.
constexpr uint32_t kCannotOpen = 0x40000005;

// 0x1302 open file: mode 0 reads; mode 1 writes (emptying the file), flag
// 0x40 creates it.
struct OpenFileRequest {
  uint32_t flags = 0, mode = 0;
  std::string path;
  static constexpr size_t kSize = 268;
  static constexpr auto kFields = std::tuple{At(4, &OpenFileRequest::flags), At(8, &OpenFileRequest::mode),
                                             BytesAt(12, kPathBytes, &OpenFileRequest::path)};
};
// 0x1302 and 0x130B replies: the new handle.
struct OpenReply {
  uint32_t handle = 0, error = 0;
  static constexpr size_t kSize = 12;
  static constexpr auto kFields = std::tuple{At(4, &OpenReply::handle), At(8, &OpenReply::error)};
};

// 0x1303 close file and 0x130D close directory.
struct HandleRequest {
  uint32_t handle = 0;
  static constexpr size_t kSize = 8;
  static constexpr auto kFields = std::tuple{At(4, &HandleRequest::handle)};
};
// 0x1303 close file, as the PC sends it after writing a file: the handle,
// then the modification time the file is to keep (a phone time; 0 leaves
// the phone's own). A phone that reads the handle alone ignores the time,
// and a close of 8 bytes, without it, is as whole as ever.
struct CloseFileRequest {
  uint32_t handle = 0, modified = 0;
  static constexpr size_t kSize = 12;
  static constexpr auto kFields = std::tuple{At(4, &CloseFileRequest::handle), At(8, &CloseFileRequest::modified)};
};
// 0x1303, 0x130D and 0x1308 replies.
struct ErrorReply {
  uint32_t error = 0;
  static constexpr size_t kSize = 8;
  static constexpr auto kFields = std::tuple{At(4, &ErrorReply::error)};
};

// 0x1304 read `count` bytes from `offset`.
struct ReadFileRequest {
  uint32_t handle = 0, count = 0, offset = 0;
  static constexpr size_t kSize = 16;
  static constexpr auto kFields = std::tuple{At(4, &ReadFileRequest::handle), At(8, &ReadFileRequest::count),
                                             At(12, &ReadFileRequest::offset)};
};
// The bytes read follow the fields; `length` says how many there are.
struct ReadFileReply {
  uint32_t handle = 0, offset = 0, length = 0, error = 0;
  std::string data;
  static constexpr size_t kSize = 20;
  static constexpr auto kFields =
      std::tuple{At(4, &ReadFileReply::handle), At(8, &ReadFileReply::offset), At(12, &ReadFileReply::length),
                 At(16, &ReadFileReply::error), TailAt(20, &ReadFileReply::data)};
};

// 0x1305 write the first `count` bytes of `data` at `offset`.
struct WriteFileRequest {
  uint32_t handle = 0, offset = 0;
  std::string data;
  uint32_t count = 0;
  static constexpr size_t kSize = 4112;
  static constexpr auto kFields =
      std::tuple{At(4, &WriteFileRequest::handle), At(8, &WriteFileRequest::offset),
                 BytesAt(12, kBlockBytes, &WriteFileRequest::data), At(4108, &WriteFileRequest::count)};
};
struct WriteFileReply {
  uint32_t handle = 0, offset = 0, written = 0, error = 0;
  static constexpr size_t kSize = 20;
  static constexpr auto kFields = std::tuple{At(4, &WriteFileReply::handle), At(8, &WriteFileReply::offset),
                                             At(12, &WriteFileReply::written), At(16, &WriteFileReply::error)};
};

// 0x1308 delete, 0x130B open directory, 0x130F file information and 0x1313
// file-system information: a path alone.
struct PathRequest {
  std::string path;
  static constexpr size_t kSize = 260;
  static constexpr auto kFields = std::tuple{BytesAt(4, kPathBytes, &PathRequest::path)};
};

// 0x130C read directory entry `sequence` (from 1).
struct ReadDirRequest {
  uint32_t handle = 0, sequence = 0;
  static constexpr size_t kSize = 12;
  static constexpr auto kFields = std::tuple{At(4, &ReadDirRequest::handle), At(8, &ReadDirRequest::sequence)};
};
// The entry's name follows the fields, zero-terminated (UTF-16LE or 8-bit,
// as the phone keeps names); an empty name: no entry at that sequence.
struct ReadDirReply {
  uint32_t handle = 0, sequence = 0, error = 0;
  uint32_t kind = 0;  // 0 file, 1 folder
  uint32_t size = 0;
  std::array<uint32_t, 3> times = {};  // status change, modification, last access
  std::string name;
  static constexpr size_t kSize = 40;
  static constexpr auto kFields = std::tuple{
      At(4, &ReadDirReply::handle), At(8, &ReadDirReply::sequence), At(12, &ReadDirReply::error),
      At(16, &ReadDirReply::kind),  At(24, &ReadDirReply::size),    EachAt(28, 4, &ReadDirReply::times),
      TailAt(40, &ReadDirReply::name)};
};

// 0x130F reply.
struct FileInfoReply {
  uint32_t error = 0, size = 0;
  std::array<uint32_t, 3> times = {};  // status change, modification, last access
  static constexpr size_t kSize = 32;
  static constexpr auto kFields = std::tuple{At(4, &FileInfoReply::error), At(12, &FileInfoReply::size),
                                             EachAt(20, 4, &FileInfoReply::times)};
};

// 0x1313 reply.
struct FileSystemInfoReply {
  uint32_t error = 0, blockSize = 0, totalBlocks = 0, freeBlocks = 0, availableBlocks = 0, nodes = 0,
           freeNodes = 0;
  uint16_t nameMax = 0, flags = 0;
  static constexpr size_t kSize = 48;
  static constexpr auto kFields = std::tuple{
      At(4, &FileSystemInfoReply::error),       At(8, &FileSystemInfoReply::blockSize),
      At(20, &FileSystemInfoReply::totalBlocks), At(24, &FileSystemInfoReply::freeBlocks),
      At(28, &FileSystemInfoReply::availableBlocks), At(32, &FileSystemInfoReply::nodes),
      At(36, &FileSystemInfoReply::freeNodes),  At(40, &FileSystemInfoReply::nameMax),
      At(44, &FileSystemInfoReply::flags)};
};

// 0x1365 logic directory entry `position` (from 1) below a parent folder path.
struct LogicDirRequest {
  std::string parent;  // at most 127 bytes
  uint16_t position = 0;
  static constexpr size_t kParentBytes = 128;
  static constexpr size_t kSize = 136;
  static constexpr auto kFields = std::tuple{TextAt(6, kParentBytes, &LogicDirRequest::parent),
                                             At(134, &LogicDirRequest::position)};
};
// Status 0 an entry, 42 nothing usable at this position, anything else ends
// the level. The texts travel as their fields' bytes: the folder path and
// text D zero-terminated, the display name UTF-16LE, the folders
// zero-terminated paths ended by an empty one. Values A to E and text D are
// carried and never read.
struct LogicDirReply {
  uint32_t status = 0;
  std::string path;
  uint16_t a = 0, b = 0;
  std::string name;
  uint16_t c = 0;
  std::string textD;
  uint16_t icon = 0, e = 0;
  std::string folders;
  static constexpr uint32_t kStatusEntry = 0;
  static constexpr uint32_t kStatusSkip = 42;
  static constexpr size_t kPathBytes = 128, kNameBytes = 128, kTextDBytes = 128, kFoldersBytes = 256;
  static constexpr size_t kSize = 662;
  static constexpr auto kFields = std::tuple{
      At(4, &LogicDirReply::status),   BytesAt(12, kPathBytes, &LogicDirReply::path),
      At(140, &LogicDirReply::a),      At(142, &LogicDirReply::b),
      BytesAt(144, kNameBytes, &LogicDirReply::name), At(272, &LogicDirReply::c),
      BytesAt(274, kTextDBytes, &LogicDirReply::textD), At(402, &LogicDirReply::icon),
      At(404, &LogicDirReply::e),      BytesAt(406, kFoldersBytes, &LogicDirReply::folders)};
};

static_assert(phonewire::WellFormed<OpenFileRequest>() && phonewire::WellFormed<OpenReply>() &&
              phonewire::WellFormed<HandleRequest>() && phonewire::WellFormed<ErrorReply>() &&
              phonewire::WellFormed<ReadFileRequest>() && phonewire::WellFormed<ReadFileReply>() &&
              phonewire::WellFormed<WriteFileRequest>() && phonewire::WellFormed<WriteFileReply>() &&
              phonewire::WellFormed<PathRequest>() && phonewire::WellFormed<ReadDirRequest>() &&
              phonewire::WellFormed<CloseFileRequest>() &&
              phonewire::WellFormed<ReadDirReply>() && phonewire::WellFormed<FileInfoReply>() &&
              phonewire::WellFormed<FileSystemInfoReply>() && phonewire::WellFormed<LogicDirRequest>() &&
              phonewire::WellFormed<LogicDirReply>());

// The size of each file command's request: a shorter one is refused.
constexpr size_t RequestSize(uint16_t id) {
  switch (id) {
    case BK_CMD_FILE_OPEN: return OpenFileRequest::kSize;
    case BK_CMD_FILE_CLOSE:
    case BK_CMD_DIR_CLOSE: return HandleRequest::kSize;
    case BK_CMD_FILE_READ: return ReadFileRequest::kSize;
    case BK_CMD_FILE_WRITE: return WriteFileRequest::kSize;
    case BK_CMD_FILE_DELETE:
    case BK_CMD_DIR_OPEN:
    case BK_CMD_FILE_INFO:
    case BK_CMD_FILE_SYSTEM_INFO: return PathRequest::kSize;
    case BK_CMD_DIR_READ: return ReadDirRequest::kSize;
    case BK_CMD_LOGIC_DIR: return LogicDirRequest::kSize;
    default: return 0;
  }
}

}  // namespace filewire
