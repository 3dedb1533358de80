#pragma once
// The small date class the connection log computes its week texts with: a
// time value (seconds since 1 January 1970, UTC) and its local broken-down
// time, decided by the PC's time-zone database.
#include <cstdint>
#include <string>

namespace Datetime {

class Object {
 public:
  virtual bool Equals(const Object& other) const = 0;
  // 0 equal, 1 this one later, -1 earlier.
  virtual int CompareTo(const Object& other) const = 0;
  virtual std::string ToString() const = 0;
  virtual ~Object() = default;
};

class DateTime : public Object {
 public:
  explicit DateTime(int64_t timeValue);
  // Local midnight of that day; a day or month out of range carries over
  // ("2010, 3, 0" is 28 February).
  DateTime(int year, int month, int day);

  bool Equals(const Object& other) const override;
  int CompareTo(const Object& other) const override;
  // "%Y-%m-%d %H:%M:%S"
  std::string ToString() const override;

  int64_t GetTime() const { return time_; }
  int GetYear() const { return year_; }
  int GetMonth() const { return month_ - 1; }  // 0 to 11
  int GetDay() const { return day_; }
  int GetDayOfWeek() const { return dayOfWeek_; }  // 0 Sunday to 6 Saturday
  int GetDayOfYear() const { return dayOfYear_; }
  // The text of a time format with the directives %Y %y %m %d %H %M %S %j %w
  // and %%, at most 255 characters; other characters are kept.
  std::string Format(const std::string& format) const;

 private:
  void Break();
  int64_t time_ = 0;
  int year_ = 1970, month_ = 1, day_ = 1, hour_ = 0, minute_ = 0, second_ = 0;
  int dayOfWeek_ = 4, dayOfYear_ = 0;
};

// Days since 1 January 1970 of a calendar date (any day or month carries
// over), and back.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

}  // namespace Datetime
