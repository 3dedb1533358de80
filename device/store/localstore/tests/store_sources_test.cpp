// No statement of the store is made by pasting a value into its text: every
// value is bound. The sources of the store are read line by line and searched
// for the ways a value used to be pasted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The string literals of a line (an escaped quote does not end one).
std::vector<std::string> Literals(const std::string& line) {
  std::vector<std::string> out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\'' && i + 2 < line.size() && line[i + 2] == '\'') i += 2;  // a character literal
    if (line[i] != '"') continue;
    std::string text;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) text += line[i++];
      text += line[i];
    }
    out.push_back(Lower(text));
  }
  return out;
}

// A printf conversion ("%d", "%lld", "%s", "%02u" ...).
bool HasConversion(const std::string& text) {
  for (size_t p = text.find('%'); p != std::string::npos; p = text.find('%', p + 1)) {
    size_t i = p + 1;
    while (i < text.size() && std::string_view("-+ #0123456789.").find(text[i]) != std::string_view::npos) ++i;
    while (i < text.size() && text[i] == 'l') ++i;
    if (i < text.size() && std::string_view("diuxs").find(text[i]) != std::string_view::npos) return true;
  }
  return false;
}

bool IsStatement(const std::string& literal) {
  for (const char* word : {"insert ", "update ", "delete ", "select ", "where ", " values", " set "})
    if (literal.find(word) != std::string::npos) return true;
  return false;
}

// What on a line shows a value pasted into a statement's text; "" for none.
std::string Pasting(const std::string& line) {
  for (const char* token : {"FormatSql", "m_szSQL", "_escape_sql_quotes", "Escaped", "std::to_string", "'%s'"})
    if (line.find(token) != std::string::npos) return token;
  bool statement = false;
  for (const std::string& literal : Literals(line)) {
    if (!IsStatement(literal)) continue;
    statement = true;
    if (HasConversion(literal)) return "a printf conversion in a statement";
  }
  std::string squeezed;
  for (char c : line)
    if (c != ' ') squeezed += c;
  if (statement && (squeezed.find("'\"+") != std::string::npos || squeezed.find("+\"'") != std::string::npos))
    return "a quote around a joined text";
  return {};
}

}  // namespace

TEST(StoreSources, NoStatementTextIsBuiltFromAValue) {
  // The search itself finds each way a value was once pasted.
  for (const char* pasted : {"FormatSql(\"select * from SMS where Location = %d;\", location);",
                             "\"insert into BM(Title) values('%s');\"",
                             "std::string sql = \"delete from CL where Name = '\" + name + \"';\";",
                             "\"update SMS set Status=%d  where Type =  %d\"",
                             "sql += \"and Type = \" + std::to_string(type);",
                             "_escape_sql_quotes(text)"})
    EXPECT_NE(Pasting(pasted), "") << pasted;
  EXPECT_EQ(Pasting("{\"select * from SMS where Location = ? and (UserName = ? or UserName = '');\", {location}}"), "");

  int files = 0;
  for (const auto& entry : fs::directory_iterator(velmar::test::SourceDir() / "device/store/localstore")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    ++files;
    std::istringstream text(velmar::test::ReadFile(entry.path()));
    int number = 0;
    for (std::string line; std::getline(text, line);) {
      ++number;
      std::string found = Pasting(line);
      EXPECT_EQ(found, "") << entry.path().filename() << ":" << number << ": " << line;
    }
  }
  EXPECT_GE(files, 10);
}
