#pragma once

#include <cstdint>
#include <cstdio>

#include "baselib/runtime/bstring.h"

namespace quorvex {

/// A calendar instant in local time or UTC; after `subtract`, a duration.
struct DateTime {
  std::int64_t time = 0;  ///< Seconds since 1970 UTC.
  bool utc = false;
  int sec = 0;
  int min = 0;
  int hour = 0;
  int mday = 0;
  int month = 0;  ///< 1 to 12.
  int year = 0;
  int wday = 0;  ///< 0 is Sunday.
  int yday = 0;  ///< 1 to 366.
  int isdst = 0;

  /// The current instant.
  explicit DateTime(bool in_utc = false) { set_now(in_utc); }

  void set_now(bool in_utc = false);
  void from_time(std::int64_t seconds, bool in_utc);
  void fill_fields(bool in_utc);
  std::int64_t time_value() const { return time; }
  void add_days(int n);
  /// The fields become the time since `other`, with the whole days in `mday` and `yday`.
  void subtract(const DateTime& other);

  void date_text(BString& text) const;
  /// Appends, where the others assign.
  void time_text(BString& text) const;
  void stamp_text(BString& text) const;
  /// A duration with its days counted as hours.
  void elapsed_text(BString& text) const;
  /// Day n of a common year, as "Feb 1".
  static void day_text(BString& text, int n);
};

/// Local midnight of a day counted from January 1.
std::int64_t day_to_time(int day, int year);
/// That instant in the form of asctime.
void day_date_text(BString& text, int day, int year);

/// Writes " hh:mm:ss| " with the local time.
void print_time_stamp(FILE* file);

/// Processor seconds since `start`, an earlier cpu_seconds(0).
unsigned cpu_seconds(unsigned start);
/// Milliseconds since 1970 UTC.
std::int64_t now_ms();
/// Milliseconds since `start`, an earlier elapsed_ms(0), modulo 2^32.
inline std::uint32_t elapsed_ms(std::uint32_t start) {
  return static_cast<std::uint32_t>(now_ms()) - start;
}

}  // namespace quorvex
