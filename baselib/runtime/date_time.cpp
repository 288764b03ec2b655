#include "baselib/runtime/date_time.h"

#include <ctime>

#include "baselib/runtime/debug_log.h"

namespace quorvex {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

constexpr struct {
  const char* name;
  int days;
} kMonths[] = {{"Jan", 31}, {"Feb", 28}, {"Mar", 31}, {"Apr", 30}, {"May", 31}, {"Jun", 30},
               {"Jul", 31}, {"Aug", 31}, {"Sep", 30}, {"Oct", 31}, {"Nov", 30}, {"Dec", 31}};

}  // namespace

void DateTime::set_now(bool in_utc) { from_time(std::time(nullptr), in_utc); }

void DateTime::from_time(std::int64_t seconds, bool in_utc) {
  time = seconds;
  fill_fields(in_utc);
}

void DateTime::fill_fields(bool in_utc) {
  const std::time_t seconds = time;
  std::tm t{};
  (in_utc ? gmtime_r : localtime_r)(&seconds, &t);
  utc = in_utc;
  sec = t.tm_sec;
  min = t.tm_min;
  hour = t.tm_hour;
  mday = t.tm_mday;
  month = t.tm_mon + 1;
  year = t.tm_year + 1900;
  wday = t.tm_wday;
  yday = t.tm_yday + 1;
  isdst = t.tm_isdst;
}

void DateTime::add_days(int n) { from_time(time + n * kSecondsPerDay, utc); }

void DateTime::subtract(const DateTime& other) {
  const std::int64_t seconds = time - other.time;
  sec = static_cast<int>(seconds % 60);
  min = static_cast<int>(seconds / 60 % 60);
  hour = static_cast<int>(seconds / 3600 % 24);
  mday = yday = static_cast<int>(seconds / kSecondsPerDay);
  month = year = 0;
}

void DateTime::date_text(BString& text) const {
  text = format_text("%d/%d/%02d", month, mday, year % 100);
}

void DateTime::time_text(BString& text) const {
  text += format_text("%02d:%02d:%02d", hour, min, sec);
}

void DateTime::stamp_text(BString& text) const {
  text = format_text("%02d:%02d:%02d %d/%d/%02d", hour, min, sec, month, mday, year % 100);
}

void DateTime::elapsed_text(BString& text) const {
  text = format_text("%02d:%02d:%02d", hour + 24 * mday, min, sec);
}

void DateTime::day_text(BString& text, int n) {
  const auto* month = kMonths;
  if (n <= 365)
    for (; n > month->days; ++month) n -= month->days;
  text = format_text("%s %d", month->name, n);
}

std::int64_t day_to_time(int day, int year) {
  std::tm t{};
  t.tm_mday = day;
  t.tm_year = year - 1900;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

void day_date_text(BString& text, int day, int year) {
  const std::time_t seconds = day_to_time(day, year);
  char line[32];
  text = ctime_r(&seconds, line);
}

void print_time_stamp(FILE* file) {
  BString text;
  DateTime().time_text(text);
  print_to(file, " %s| ", text.c_str());
}

unsigned cpu_seconds(unsigned start) {
  return static_cast<unsigned>(std::clock() / CLOCKS_PER_SEC) - start;
}

std::int64_t now_ms() {
  std::timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * std::int64_t{1000} + now.tv_nsec / 1'000'000;
}

}  // namespace quorvex
