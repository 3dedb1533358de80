#pragma once
// The statements of the PC store: a text with a "?" for each value, and the
// values, bound in order when the statement runs. A value never becomes part
// of a statement's text, so no text a user, a phone or a file hands in can
// change what a statement does, and a value of any length is stored whole.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recordengine/RecordEngine.h"

namespace localstore {

// One value of a statement: an integer or a text. Integers keep the value of
// the type they come as (an unsigned 32-bit value stays unsigned, a signed
// one signed). A text is UTF-8 or 8-bit text as the table keeps it, up to
// its first NUL: a record's text ends there, and a value after it was never
// stored.
class SqlValue {
 public:
  SqlValue(int value) : SqlValue(static_cast<long long>(value)) {}
  SqlValue(unsigned value) : SqlValue(static_cast<long long>(value)) {}
  SqlValue(long value) : SqlValue(static_cast<long long>(value)) {}
  SqlValue(long long value) : integer_(value), isText_(false) {}
  SqlValue(std::string text);
  // A null text is an empty one.
  SqlValue(const char* text) : SqlValue(std::string(text ? text : "")) {}

  // The engine's form, valid while this value lives.
  RecordEngineValue Bound() const;
  bool IsText() const { return isText_; }
  const std::string& Text() const { return text_; }
  long long Integer() const { return integer_; }

 private:
  long long integer_ = 0;
  std::string text_;
  bool isText_ = true;
};

// A statement: its text and its values in the order of their "?". Clauses
// that carry values of their own (the current-user filter) are appended with
// their values.
class SqlStatement {
 public:
  SqlStatement(const char* text = "") : text_(text ? text : "") {}
  SqlStatement(std::string text, std::initializer_list<SqlValue> values = {}) : text_(std::move(text)), values_(values) {}
  SqlStatement(const char* text, std::initializer_list<SqlValue> values) : SqlStatement(std::string(text), values) {}

  SqlStatement& Add(const char* text, std::initializer_list<SqlValue> values = {});
  SqlStatement& Add(const SqlStatement& clause);

  const std::string& Text() const { return text_; }
  const std::vector<SqlValue>& Values() const { return values_; }
  // The engine's form of the values, valid while this statement lives.
  std::vector<RecordEngineValue> Bound() const;

 private:
  std::string text_;
  std::vector<SqlValue> values_;
};

}  // namespace localstore
