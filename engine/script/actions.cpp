#include "engine/script/actions.h"

#include "baselib/runtime/errors.h"

namespace quorvex::script {
namespace {

constexpr Bindings (*kTopics[])() = {
    array_actions,
    call_actions,
    coordinate_actions,
    definition_actions,
    equation_actions,
    expression_actions,
    identifier_actions,
    loop_actions,
    point_actions,
    point_value_actions,
    string_actions,
    structure_actions,
    variable_actions,
    // The domain.
    region_actions,
    path_actions,
    condition_actions,
    periodic_map_actions,
    extrusion_actions,
    // SELECT and the sections after it.
    select_actions,
    time_actions,
    table_actions,
    batch_actions,
    optimize_actions,
    transfer_actions,
    // The PLOTS, MONITORS and HISTORIES sections.
    plot_actions,
    plot_modifier_actions,
    history_actions,
    export_actions,
    placement_actions,
};

ActionTable collect_actions() {
  const auto names = script_grammar().action_names;
  ActionTable table(names.size());
  for (const auto topic : kTopics) {
    for (const auto& [action, handler] : topic()) {
      const auto number = static_cast<std::size_t>(action);
      if (table[number]) uncle(format_text("Script action %s is bound twice", names[number]));
      table[number] = handler;
    }
  }
  return table;
}

}  // namespace

const ActionTable& all_actions() {
  static const ActionTable table = collect_actions();
  return table;
}

}  // namespace quorvex::script
