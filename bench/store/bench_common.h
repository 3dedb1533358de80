#pragma once
// What both store benchmarks share: the table and the row statement. The keyed side and the plain side are separate programs
// (a process may hold only one SQLite build), run back to back by run.sh.
#include <cstdio>

namespace storebench {

constexpr int kRows = 10000;

inline const char* kCreateCallLog =
    "CREATE TABLE IF NOT EXISTS CL(ID INTEGER PRIMARY KEY, clIndex INTEGER, Number TEXT, DataTime TEXT,"
    " Type INTEGER, Duration INTEGER, Name TEXT, Location INTEGER, UserName TEXT DEFAULT '');";

// One call-log row as the store writes it: a formatted text statement.
inline int FormatRow(char* out, size_t size, int i) {
  return std::snprintf(out, size,
                       "insert into CL(clIndex,Number,DataTime,Type,Duration,Name,Location,UserName) "
                       "values(%d,'%s','%s',%d,%d,'%s',%d,'%s');",
                       i, "+8613912345678", "20100616100507", 1 + i % 4, i % 600, "Zhang O''Brien", 2, "user");
}

}  // namespace storebench
