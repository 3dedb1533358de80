#pragma once
// Well-known content-type codes and the names the writer gives its parts.
#include <set>
#include <string>
#include <string_view>

#include "platform/core/types.h"

// Code (0x00..0x34) of a content type written as one byte, 255 when the text
// is not in the table. The comparison is exact, case included.
BYTE WspContentTypeCode(std::string_view contentType);
// Text of a code, nullptr for codes outside the table.
const char* WspContentTypeText(BYTE code);
// Number of entries of the table (codes 0 .. count - 1).
int WspContentTypeCount();

// Name of a page's part: "Image%d.jpg" and the like for the types the
// composer writes, an empty text for any other type.
std::string MakePartName(std::string_view contentType, int page);
// "Attach%d.%s": the attachment's number and the text after the last "." of
// its own file name (empty when it has none).
std::string MakeAttachmentName(int number, std::string_view fileName);

// A name from a message (a part's or an attachment's: outside input) as a
// file name inside one folder: its last path element ("/" and "\" end a
// folder). When that is empty, "." or "..", longer than 200 bytes, or holds
// ":" or a control character, the name is "Attach<number>" with the
// extension of `contentType` ("Attach3.jpg"; no extension for a type not
// known here).
std::string ConfinedPartName(std::string_view name, int number, std::string_view contentType);
// ConfinedPartName kept apart from the names in `taken`, which it joins:
// two parts of one name (two "photo.jpg") are written to two files, the
// second as "Attach<number>" with its type's extension, else with a number
// and "_" before that until no name taken has it.
std::string DistinctPartName(std::string_view name, int number, std::string_view contentType,
                             std::set<std::string>& taken);
