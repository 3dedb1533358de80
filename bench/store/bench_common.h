#pragma once
// What both store benchmarks share: the table, the row statement and its values. The keyed side and the plain side are separate programs
// (a process may hold only one SQLite build), run back to back by run.sh.

namespace storebench {

constexpr int kRows = 10000;

inline const char* kCreateCallLog =
    "CREATE TABLE IF NOT EXISTS CL(ID INTEGER PRIMARY KEY, clIndex INTEGER, Number TEXT, DataTime TEXT,"
    " Type INTEGER, Duration INTEGER, Name TEXT, Location INTEGER, UserName TEXT DEFAULT '');";

// One call-log row as the store writes it: one statement kept prepared, the
// row's values bound.
inline const char* kInsertRow =
    "insert into CL(clIndex,Number,DataTime,Type,Duration,Name,Location,UserName) values(?,?,?,?,?,?,?,?);";

struct RowValues {
  int index;
  const char* number;
  const char* time;
  int type;
  int duration;
  const char* name;
  int location;
  const char* user;
};

inline RowValues Row(int i) {
  return {i, "+8613912345678", "20100616100507", 1 + i % 4, i % 600, "Zhang O'Brien", 2, "user"};
}

}  // namespace storebench
