#include "engine/script/parse_script.h"

#include "baselib/runtime/trace.h"
#include "engine/script/parse_pde.h"

namespace quorvex {

bool parse_script(PDEData& problem, const ScriptInput& input) {
  TraceScope trace{"script::parse_script"};
  script::ParsePde parser{problem, input, script::all_actions()};
  return parser.read();
}

}  // namespace quorvex
