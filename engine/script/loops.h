// REPEAT, which reads a stretch of the script again and again, and SUM, which builds one node.
#pragma once

#include <vector>

#include "engine/script/parse_pde.h"

namespace quorvex::script {

struct ForLoopRecord {
  double current;
  double step;
  double end;
  TextLoc header;  ///< reading resumes after it
};

struct LoopState {
  std::vector<ForLoopRecord> loops;  ///< the open ones; a loop's number is its place, from 1
  int sum_count = 0;
  int open_sums = 0;
};

/// A script error at the innermost REPEAT that is still open.
void check_loops_closed(ParsePde& parser);

}  // namespace quorvex::script
