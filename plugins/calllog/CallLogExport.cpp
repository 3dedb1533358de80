/*
 * Turns call-log rows into UTF-16 text or an .xlsx workbook, with ExportValues giving both the
 * same five values per row. The text is built in memory by BuildExportText and then handed to
 * WriteTextExport. The workbook is first written to a scratch file, closed and read back, and its
 * bytes replace the target only if no step failed.
 */
#include "plugins/calllog/CallLogExport.h"

#include <xlsxwriter.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/textfile.h"
#include "platform/core/utf.h"

namespace calllog {

namespace {

constexpr size_t kTitleWidth = 39;
const std::u16string kSeparator = u"\r\n-------------------------------------------------\r\n\r\n";

// A scratch file of this process's own for the workbook, removed when it goes.
class ScratchFile {
 public:
  ScratchFile() {
    static std::atomic<unsigned> counter{0};
    // The atomic counter gives two exports running at the same time different names.
    path_ = velmar::TempFolder() + "/calllog-export-" + std::to_string(counter++) + ".xlsx";
  }
  ~ScratchFile() {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::array<std::u16string, 5> ExportValues(const CallLogRow& row, const RowTexts& texts) {
  return {row.DateText, row.Number, row.Name, row.TypeText,
          FormatDuration(static_cast<uint32_t>(row.Duration), texts)};
}

std::u16string BuildExportText(const std::vector<CallLogRow>& rows, const std::vector<std::u16string>& titles,
                               const RowTexts& texts) {
  std::u16string cut[5];
  // Titles are cut once for all rows. With three titles given, the fourth and fifth lines of each
  // row begin with the colon.
  for (size_t i = 0; i < 5 && i < titles.size(); ++i) cut[i] = titles[i].substr(0, kTitleWidth);
  std::u16string text;
  for (const CallLogRow& row : rows) {
    const auto values = ExportValues(row, texts);
    for (size_t i = 0; i < 5; ++i) {
      text += cut[i] + u":\t" + values[i];
      text += i < 4 ? std::u16string(u"\r\n") : kSeparator;
    }
  }
  return text;
}

bool WriteTextExport(const std::string& path, const std::u16string& text) {
  return velmar::WriteUtf16LeFile(path, text);
}

bool WriteSheetExport(const std::string& path, const std::array<std::u16string, 5>& names,
                      const std::vector<CallLogRow>& rows, const RowTexts& texts, const RowWritten& rowWritten) {
  ScratchFile scratch;
  lxw_workbook* book = workbook_new(scratch.path().c_str());
  if (!book) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Exceldemo");
  bool ok = sheet != nullptr;
  // Every value goes in as text, whatever it looks like: the sheet holds no
  // formula or number the user did not write.
  auto put = [&](lxw_row_t r, lxw_col_t c, const std::u16string& value) {
    // After the first failure `ok` stays false and later cells are skipped.
    if (ok) ok = worksheet_write_string(sheet, r, c, velmar::Utf16ToUtf8(value).c_str(), nullptr) == LXW_NO_ERROR;
  };
  for (lxw_col_t c = 0; c < 5; ++c) put(0, c, names[c]);
  for (size_t i = 0; ok && i < rows.size(); ++i) {
    const auto values = ExportValues(rows[i], texts);
    for (lxw_col_t c = 0; c < 5; ++c) put(static_cast<lxw_row_t>(i + 1), c, values[c]);
    // The callback counts store rows from 0, while row 0 of the sheet holds the names: store row 0
    // is sheet row 1.
    if (ok && rowWritten && !rowWritten(i)) ok = false;
  }
  // The workbook is closed (and freed) in every case; only a whole one is kept.
  if (workbook_close(book) != LXW_NO_ERROR) ok = false;
  if (!ok) return false;
  std::ifstream in(scratch.path(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return false;
  // An empty result is refused, so it cannot replace an older export.
  return !bytes.empty() && velmar::ReplaceFileContents(path, bytes);
}

}  // namespace calllog
