#include "engine/host/job_view.h"

namespace quorvex {
namespace {

std::string pair_text(long long first, long long second) {
  return std::to_string(first) + "," + std::to_string(second);
}

}  // namespace

int JobView::report_int(int line, Text label, long long value, bool locked) {
  return report(line, label, std::to_string(value), locked);
}

int JobView::report_intvalue(int line, long long value, bool locked) {
  return report_value(line, std::to_string(value), locked);
}

int JobView::report_intpair(int line, Text label, long long first, long long second, bool locked) {
  return report(line, label, pair_text(first, second), locked);
}

int JobView::report_intpairvalue(int line, long long first, long long second, bool locked) {
  return report_value(line, pair_text(first, second), locked);
}

// The text is made before the lock is taken.
int JobView::report_real(int line, Text label, bool locked, double value) {
  return report(line, label, status_text(value), locked);
}

int JobView::report_realvalue(int line, bool locked, double value) {
  return report_value(line, status_text(value), locked);
}

}  // namespace quorvex
