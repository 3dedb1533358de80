// Field text conversion: the encoding a phone field takes, chosen from the
// phone's field capacities, and the way back to the PC's 8-bit text. The
// character work is TextMapper's; this file fixes which mode each encoding
// uses in each direction.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "device/services/transport/PhoneTransport.h"
#include "device/services/transport/TransportState.h"
#include "platform/textmapper/TextMapper.h"

namespace phonetransport {

namespace {

// TextMapper reports lengths in 16 bits and never fills more than this.
constexpr size_t kMapperLimit = 0x10000;

// Converts into a scratch buffer large enough for the whole result, so a
// text that does not fit the caller's buffer is refused instead of cut.
// False when the result (and its terminator of `termBytes`) does not fit
// `capacity`; `out` is then left as it was (empty, see StartEmpty).
bool ConvertInto(int mode, const char* text, uint16_t length, size_t termBytes, char* out, size_t capacity,
                 uint16_t& newLength) {
  // Any mode makes at most 3 bytes of one source byte, plus its terminator.
  size_t scratchSize = std::min<size_t>(4 * static_cast<size_t>(length) + 8, kMapperLimit);
  std::unique_ptr<char[]> scratch(new (std::nothrow) char[scratchSize]);
  if (!scratch) return false;
  uint16_t n = TextMapperConvertByMode(mode, text, length, scratch.get(), scratchSize);
  // A result that reached the mapper's limit may have been cut.
  if (n + termBytes + 4 > scratchSize && scratchSize == kMapperLimit) return false;
  if (n + termBytes > capacity) return false;
  std::memcpy(out, scratch.get(), n);
  std::memset(out + n, 0, termBytes);
  newLength = n;
  return true;
}

// Every output starts as an empty text: a caller that sends it whatever
// the result sends an empty text, never what the buffer held before.
template <class Output>
void StartEmpty(Output& output, size_t termBytes) {
  output.uLength = 0;
  std::memset(output.pText, 0, std::min<size_t>(output.uCapacity, termBytes));
}

// The text up to `length` bytes or its first zero byte.
std::string SourceText(const char* text, uint16_t length) { return std::string(text, strnlen(text, length)); }

}  // namespace

}  // namespace phonetransport

using namespace phonetransport;

_MEC_ERROR ConvertFieldText(const _MEC_FIELD_TEXT* source, _MEC_PHONE_TEXT* output) {
  if (!source || !output || !output->pText || (!source->pText && source->uLength)) return MEC_ERROR_MISSING_ARGUMENT;
  StartEmpty(*output, 2);
  auto sizes = std::make_unique<_MEC_FIELD_SIZES>();
  std::memset(sizes.get(), 0, sizeof *sizes);
  sizes->uSize = sizeof(_MEC_FIELD_SIZES);
  sizes->eLocation = source->eLocation;
  if (MEC_FIELD_SIZES_CALLBACK provider = FieldSizesCallback()) provider(sizes.get());
  if (source->nFieldKind < 0 || source->nFieldKind >= MEC_FIELD_KIND_COUNT) return MEC_ERROR_NOT_SUPPORTED;
  uint8_t mask = FieldKindMask(*sizes, source->nFieldKind);
  std::string text = source->pText ? SourceText(source->pText, source->uLength) : std::string();
  uint16_t length = static_cast<uint16_t>(text.size());

  int mode;
  int32_t type;
  if ((mask & (MEC_TEXT_ONE_BYTE | MEC_TEXT_PLAIN)) && TextMapperFitsOneByte(text.c_str())) {
    if (mask & MEC_TEXT_ONE_BYTE) {
      mode = kTextMapperUtf8ToLatin1;
      type = MEC_TEXT_ONE_BYTE;
    } else {
      // The text as it stands, with its terminator.
      output->nType = MEC_TEXT_PLAIN;
      if (static_cast<size_t>(length) + 1 > output->uCapacity) return MEC_ERROR_FAILURE;
      std::memcpy(output->pText, text.c_str(), static_cast<size_t>(length) + 1);
      output->uLength = length;
      return MEC_ERROR_SUCCESS;
    }
  } else if (mask & MEC_TEXT_WIDE) {
    mode = kTextMapperUtf8ToWide;
    type = MEC_TEXT_WIDE;
  } else if (mask & MEC_TEXT_MULTIBYTE) {
    mode = kTextMapperUtf8ToPhone;
    type = MEC_TEXT_MULTIBYTE;
  } else {
    return MEC_ERROR_NOT_SUPPORTED;
  }
  output->nType = type;
  size_t term = type == MEC_TEXT_WIDE ? 2 : 1;
  return ConvertInto(mode, text.c_str(), length, term, output->pText, output->uCapacity, output->uLength)
             ? MEC_ERROR_SUCCESS
             : MEC_ERROR_FAILURE;
}

_MEC_ERROR ConvertTextByType(const _MEC_PHONE_TEXT* source, _MEC_PC_TEXT* output) {
  if (!source || !output || !output->pText || (!source->pText && source->uLength)) return MEC_ERROR_MISSING_ARGUMENT;
  StartEmpty(*output, 1);
  int mode;
  switch (source->nType) {
    case MEC_TEXT_ONE_BYTE:
      mode = kTextMapperLatin1ToUtf8;
      break;
    case MEC_TEXT_PLAIN:
      // The bytes as they stand (a terminator is added when there is room
      // for it).
      if (source->uLength > output->uCapacity) return MEC_ERROR_FAILURE;
      if (source->uLength) std::memcpy(output->pText, source->pText, source->uLength);
      if (source->uLength < output->uCapacity) output->pText[source->uLength] = 0;
      output->uLength = source->uLength;
      return MEC_ERROR_SUCCESS;
    case MEC_TEXT_WIDE:
      mode = kTextMapperWideToUtf8;
      break;
    case MEC_TEXT_MULTIBYTE:
      mode = kTextMapperPhoneToUtf8;
      break;
    default:
      return MEC_ERROR_NOT_SUPPORTED;
  }
  static const char kEmpty[2] = {0, 0};
  return ConvertInto(mode, source->pText ? source->pText : kEmpty, source->uLength, 1, output->pText,
                     output->uCapacity, output->uLength)
             ? MEC_ERROR_SUCCESS
             : MEC_ERROR_FAILURE;
}
