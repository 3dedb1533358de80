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

// The forms the import reads: this file's own (UTF-16LE after FF FE, cells
// between TABs: "Unicode text" to a spreadsheet program), and what
// spreadsheets save as "CSV UTF-8" (UTF-8, with or without EF BB BF, cells
// between commas, semicolons or TABs, whichever the header row holds most
// of). Anything else (UTF-16 big-endian, a text in an 8-bit code page) is
// not read: the import names the forms it reads instead of reading
// nothing.
enum class FileForm { Utf16Tabs, Utf8, NotRead };
struct FileText {
  FileForm form = FileForm::NotRead;
  std::u16string text;  // without its byte-order mark
  char16_t separator = u'\t';
};
FileText DecodeFile(std::string_view bytes);

// The rows of a decoded text, one at a time, each as its cells, quotes
// taken off. Every separator ends one cell; a cell runs to the next
// separator or the row's end, and a row ends at a line feed outside quotes
// (a carriage return before it is dropped). An empty line is a row without
// cells. Cells keep their leading blanks.
class RowReader {
 public:
  RowReader(std::u16string_view text, char16_t separator) : text_(text), separator_(separator) {}
  // False at the end of the text.
  bool Next(std::vector<std::u16string>& row);

 private:
  std::u16string_view text_;
  char16_t separator_;
  size_t at_ = 0;
};

// Every row of a file's bytes, as RowReader gives them (a file in no form
// the import reads gives none).
std::vector<std::vector<std::u16string>> ReadRows(std::string_view bytes);

// A contacts file larger than this is refused: tens of thousands of
// contacts take a few megabytes.
inline constexpr size_t kMaxFileBytes = 32u << 20;

}  // namespace contacts::csv
