#include "baselib/runtime/identity.h"

namespace quorvex {
namespace {

struct BuildLines {
  BuildLines(const std::string& time, const std::string& date)
      : title(std::string(product_name) + " Version " + version_number + "  " + time + " " + date),
        build(" Linux64  " + time + "  " + date) {}

  BString title;
  BString build;
};

BuildLines& lines() {
  static BuildLines current{"", ""};
  return current;
}

}  // namespace

void set_identity(TextRef build_time, TextRef build_date) {
  lines() = BuildLines(build_time.str(), build_date.str());
}

const BString& title_line() { return lines().title; }
const BString& build_line() { return lines().build; }

}  // namespace quorvex
