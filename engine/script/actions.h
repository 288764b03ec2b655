// Binds the action names of script.grammar to the functions that carry them out.
//
// Each topic has one source file with its handlers and one table of bindings. What it must remember
// between reductions is a struct of its own, reached through `ParsePde::state`.
#pragma once

#include <vector>

#include "engine/script/parse_value.h"

namespace quorvex::script {

class ParsePde;

using Action = ScriptAction;
using Handler = void (*)(ParsePde& parser, Rhs v);

struct Binding {
  Action action;
  Handler handler;
};
using Bindings = std::vector<Binding>;

/// For an action that only needs the span widened over the production.
inline void keep(ParsePde&, Rhs) {}

/// Makes value K the result.
template <int K>
void promote(ParsePde&, Rhs v) {
  v.promote(K);
}

Bindings array_actions();
Bindings batch_actions();
Bindings call_actions();
Bindings condition_actions();
Bindings coordinate_actions();
Bindings definition_actions();
Bindings equation_actions();
Bindings export_actions();
Bindings expression_actions();
Bindings extrusion_actions();
Bindings history_actions();
Bindings identifier_actions();
Bindings loop_actions();
Bindings path_actions();
Bindings periodic_map_actions();
Bindings placement_actions();
Bindings plot_actions();
Bindings plot_modifier_actions();
Bindings point_actions();
Bindings optimize_actions();
Bindings point_value_actions();
Bindings region_actions();
Bindings select_actions();
Bindings string_actions();
Bindings structure_actions();
Bindings table_actions();
Bindings time_actions();
Bindings transfer_actions();
Bindings variable_actions();

/// Handlers by action number; null where no table binds one.
using ActionTable = std::vector<Handler>;
const ActionTable& all_actions();

}  // namespace quorvex::script
