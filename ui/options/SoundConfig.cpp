/*
 * Reads and updates the sound settings of six events in an XML file, and turns a stored sound path
 * into a file name. Reading and writing both begin by parsing the whole file into a tree, together
 * with its encoding and whether it began with a byte order mark. The reader copies the elements
 * into the record; the writer changes them in the tree and prints all of it back. Nothing is kept
 * between calls, and a failed load ends either one before the record or the file is touched.
 */
#include "ui/options/SoundConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>

#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace options {

namespace {

// szPath holds 1024 units; the last one is left for the terminating zero.
constexpr size_t kPathChars = 1023;
// A sound list is a few hundred bytes; anything past this is no such file.
constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;
// Every node kept as read (comments, declaration, doctype, processing
// instructions, blank text), so that writing it back changes only what is set.
constexpr unsigned kParseOptions = pugi::parse_full | pugi::parse_ws_pcdata;

// The config member is a handle into doc, not a copy: it is valid only while this object lives,
// and a change made through it shows up when doc is printed.
struct LoadedFile {
  pugi::xml_document doc;
  pugi::xml_encoding encoding = pugi::encoding_utf8;
  bool bom = false;
  pugi::xml_node config;
};

bool ReadBytes(const std::string& file, std::string& bytes) {
  std::FILE* in = velmar::OpenRegularFileForRead(file);
  if (!in) return false;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0 && bytes.size() <= kMaxFileBytes) bytes.append(buffer, n);
  // fread returns 0 both at the end and on an error, so the stream has to be asked before it is
  // closed.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  // A file that is too long leaves the loop with more than kMaxFileBytes collected, which is how
  // it is told from one that simply ended; exactly 4 MiB still passes.
  return !failed && bytes.size() <= kMaxFileBytes;
}

int Load(const std::string& file, LoadedFile& loaded) {
  std::string bytes;
  if (!ReadBytes(file, bytes)) return SOUND_CONFIG_NOT_LOADED;
  const pugi::xml_parse_result result = loaded.doc.load_buffer(bytes.data(), bytes.size(), kParseOptions);
  if (!result) return SOUND_CONFIG_NOT_LOADED;
  loaded.encoding = result.encoding;
  static const unsigned char kBoms[][4] = {{0xEF, 0xBB, 0xBF}, {0xFF, 0xFE}, {0xFE, 0xFF}};
  for (const auto& bom : kBoms) {
    // A zero third byte marks a two-byte entry. FF FE also begins the UTF-32 little-endian mark FF
    // FE 00 00; that is enough here, because ByteOrderMark later picks the bytes by the detected
    // encoding.
    const size_t size = bom[2] ? 3 : 2;
    loaded.bom = loaded.bom || (bytes.size() >= size && std::memcmp(bytes.data(), bom, size) == 0);
  }
  loaded.config = loaded.doc.document_element().child("SoundConfig");
  return loaded.config ? SOUND_CONFIG_DONE : SOUND_CONFIG_NO_ROOT;
}

// Collects what pugixml prints, which arrives in pieces of encoded bytes. Each is added by its
// size, because UTF-16 and UTF-32 text contains zero bytes.
class StringWriter : public pugi::xml_writer {
 public:
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
  std::string text;
};

// The byte order mark of an encoding, for a file that had one.
std::string ByteOrderMark(pugi::xml_encoding encoding) {
  switch (encoding) {
    case pugi::encoding_utf16_le: return "\xFF\xFE";
    case pugi::encoding_utf16_be: return "\xFE\xFF";
    // The length is given because the mark itself holds zero bytes, at which a plain literal would
    // end.
    case pugi::encoding_utf32_le: return std::string("\xFF\xFE\0\0", 4);
    case pugi::encoding_utf32_be: return std::string("\0\0\xFE\xFF", 4);
    case pugi::encoding_utf8: return "\xEF\xBB\xBF";
    default: return {};
  }
}

// A line feed in the file's encoding.
std::string NewLine(pugi::xml_encoding encoding) {
  switch (encoding) {
    case pugi::encoding_utf16_le: return std::string("\n\0", 2);
    case pugi::encoding_utf16_be: return std::string("\0\n", 2);
    case pugi::encoding_utf32_le: return std::string("\n\0\0\0", 4);
    case pugi::encoding_utf32_be: return std::string("\0\0\0\n", 4);
    default: return "\n";
  }
}

}  // namespace

std::string SoundConfigPath() { return velmar::ProgramFolder() + "/GeneralCfg.xml"; }

int ReadSoundConfig(_OPTIONS_RECORD* out) { return ReadSoundConfigFile(SoundConfigPath(), out); }

int ReadSoundConfigFile(const std::string& file, _OPTIONS_RECORD* out) {
  if (!out) return SOUND_CONFIG_NOT_LOADED;
  LoadedFile loaded;
  if (const int result = Load(file, loaded); result != SOUND_CONFIG_DONE) return result;
  for (int row = 0; row < kOptionsSoundRows; ++row) {
    _SOUND_ENTRY& entry = out->sounds[row];
    // Clearing the entry also supplies the terminator, since at most 1023 of the 1024 units are
    // filled below.
    std::memset(&entry, 0, sizeof entry);
    const pugi::xml_node element = loaded.config.child(kSoundElements[row]);
    if (!element) {
      entry.nMute = 1;
      continue;
    }
    // The number is kept as read, so a 2 stays 2 here; the writer stores any nonzero value as 1.
    entry.nMute = element.attribute("mute").as_int(0);
    std::u16string path = velmar::Utf8ToUtf16(element.text().as_string());
    path.resize(velmar::Utf16CutPoint(path, kPathChars));
    std::copy(path.begin(), path.end(), entry.szPath);
  }
  return SOUND_CONFIG_DONE;
}

int WriteSoundConfig(const _OPTIONS_RECORD& record) { return WriteSoundConfigFile(SoundConfigPath(), record); }

int WriteSoundConfigFile(const std::string& file, const _OPTIONS_RECORD& record) {
  LoadedFile loaded;
  // The file is parsed afresh for each write, so whatever the record does not describe is carried
  // over from the file as it stands now.
  if (const int result = Load(file, loaded); result != SOUND_CONFIG_DONE) return result;
  for (int row = 0; row < kOptionsSoundRows; ++row) {
    pugi::xml_node element = loaded.config.child(kSoundElements[row]);
    if (!element) continue;
    const _SOUND_ENTRY& entry = record.sounds[row];
    pugi::xml_attribute mute = element.attribute("mute");
    if (!mute) mute = element.append_attribute("mute");
    mute.set_value(entry.nMute ? 1 : 0);
    // The search ends after 1023 units, so a path without a zero among them is cut there instead
    // of being read past the array.
    const size_t length = std::find(entry.szPath, entry.szPath + kPathChars, u'\0') - entry.szPath;
    // Replaces the element's first text child, or adds one where there is none; its attributes and
    // other children stay.
    element.text().set(velmar::Utf16ToUtf8(std::u16string(entry.szPath, length)).c_str());
  }
  // Unindented, so each element keeps the blank text it was read with; the
  // nodes beside the document element (declaration, doctype, comments) one
  // a line, as a file has them (the reader keeps no text between them).
  StringWriter writer;
  // Printing single nodes writes no byte order mark, so it has to go in front of them here.
  if (loaded.bom) writer.text = ByteOrderMark(loaded.encoding);
  for (pugi::xml_node node : loaded.doc.children()) {
    // Printing node by node also adds no declaration, which saving the document would do for a
    // file that has none.
    node.print(writer, "", pugi::format_raw, loaded.encoding);
    writer.text += NewLine(loaded.encoding);
  }
  return velmar::ReplaceFileContents(file, writer.text) ? SOUND_CONFIG_DONE : SOUND_CONFIG_NOT_SAVED;
}

std::string ResolveSoundPath(const std::u16string& path) {
  if (path.empty()) return {};
  std::string text = velmar::Utf16ToUtf8(path);
  if (text.find(":\\") != std::string::npos || text[0] == '/') return text;
  // Every leading dot goes, so "..\New.wav" becomes "\New.wav" and is looked for below the program
  // folder, not above it. A path of dots alone names no file.
  const size_t start = text.find_first_not_of('.');
  if (start == std::string::npos) return {};
  std::string rest = velmar::NormalizePath(text.substr(start));
  // "Sound\New.wav" reaches this point without a leading separator; the folder's name and the path
  // would otherwise run together.
  if (rest.empty() || rest[0] != '/') rest.insert(0, "/");
  return velmar::ProgramFolder() + rest;
}

}  // namespace options
