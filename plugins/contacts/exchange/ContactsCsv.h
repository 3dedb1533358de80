#pragma once
// The contacts CSV file: UTF-16LE text (FF FE first), a header row and one
// row per contact of 45 tab-separated cells in a fixed order. Each cell is
// followed by a TAB and a blank; the header row ends with one more TAB, every
// row with a line feed, never a carriage return.
//
// Spreadsheet programs read and write this form as "Unicode text": a cell
// holding a TAB, a line break or a double quote goes between double quotes
// with its quotes doubled, so a note of several lines stays one cell. The
// blank that stands between cells then goes inside the quotes, where readers
// still see the quote as the cell's first character. Plain cells are written
// as they stand, so files of earlier versions read as before.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace contacts::csv {

inline constexpr int kColumnCount = 45;

struct Column {
  const char16_t* headerKey;  // language text of the header cell
  uint32_t exportId;          // field id whose display text fills the cell
  int32_t kind;               // what the import builds from the cell ...
  uint32_t typeBits;          // ... (the card formats' kind and type bits)
  int exportWidth;            // wide characters, terminator included
  int importWidth;            // bytes of UTF-8, terminator included
};
extern const std::array<Column, kColumnCount> kColumns;

// The column a field of `fieldId` fills on export; -1 for none. A plain
// number shares the mobile column.
int ExportColumnOf(uint32_t fieldId);

// `text` cut so that it and a terminator fit `width` wide characters, never
// inside a surrogate pair.
std::u16string_view FitExport(std::u16string_view text, int width);
// The UTF-8 form of `cell` cut so that it and a terminator fit `width`
// bytes, never inside a character.
std::string FitImport(std::u16string_view cell, int width);

// Appends one cell in the file's form: the text (quoted when it has to be),
// a TAB and a blank.
void AppendCell(std::u16string& row, std::u16string_view text);
// The whole file: FF FE, then `rows` (text already in the file's form) as
// UTF-16LE bytes.
std::string FileBytes(const std::vector<std::u16string>& rows);

// The rows of a file's bytes (UTF-16LE, the byte-order mark part of the
// first row), each as its cells, quotes taken off. Every TAB ends one cell;
// a cell runs to the next TAB or the row's end, and a row ends at a line
// feed outside quotes (a carriage return before it is dropped). An empty
// line is a row without cells. Cells keep their leading blanks.
std::vector<std::vector<std::u16string>> ReadRows(std::string_view bytes);

}  // namespace contacts::csv
