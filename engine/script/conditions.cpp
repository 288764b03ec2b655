// Boundary and point conditions, BC groups, and how the conditions in force reach the edges and
// joints of the paths.
#include "baselib/runtime/bstring.h"
#include "engine/script/boundaries.h"
#include "engine/script/constants.h"
#include "engine/script/variables.h"

namespace quorvex::script {
namespace {

constexpr char kNotMover[] = "Variable is not a Mesh Mover";
constexpr char kMoversOnly[] =
    "\nA speed (VELOCITY or dt) and FREEZE are conditions of a variable that moves the mesh, "
    "declared as xm = MOVE(x); a value that changes in time is VALUE(u) = g, with g a "
    "function of t.";

void require_mover(ParsePde& parser, const ParseValue& name) {
  if (parser.problem.variables[name.symbol->index].mesh_coordinate == 0)
    name.span.Parse_Error(kNotMover, kMoversOnly);
}

/// The condition records of one statement: one per scalar part of the variable, with its part of
/// the value.
std::vector<std::pair<int, Tree>> split_value(ParsePde& parser, const ParseValue& variable,
                                              Tree tree, const TextLoc& span) {
  std::vector<std::pair<int, Tree>> parts;
  if (variable.kind() == IdKind::variable_array)
    span.Parse_Error("Cannot generate BC for this variable type");
  if (!tree) {
    for (const VariablePart& part : variable_parts(variable))
      parts.emplace_back(part.variable, nullptr);
    return parts;
  }
  if (variable.kind() != IdKind::variable && variable.kind() != IdKind::complex_variable &&
      variable.kind() != IdKind::vector_variable)
    span.Parse_Error("Cannot generate BC for this variable type");
  require_value_class(parser, variable, tree);
  const std::vector<VariablePart> split = variable_parts(variable);
  if (split.size() == 1 && split[0].selector == Op::undef) {
    parts.emplace_back(split[0].variable, std::move(tree));
    return parts;
  }
  for (const VariablePart& part : split) parts.emplace_back(part.variable, part.part_of(tree));
  return parts;
}

void setbc(ParsePde& parser, int column, int record, const TextLoc& span) {
  BoundaryState& state = parser.state<BoundaryState>();
  if (state.loop) state.unplaced_condition = span;
  if (state.surface) {
    (state.loop ? state.path_surface : state.region_surface)[state.surface][column] = record;
  } else if (!state.loop) {
    span.Parse_Error("Boundary conditions must be placed\ninside the boundary path\n(after START)");
  } else if (parser.layer) {
    state.path_lists[parser.layer][column] = record;
  } else {
    for (ConditionList& list : state.path_lists) list[column] = record;
  }
}

/// The kind and the variable of a condition go into value 1 of its <bc.kind>.
template <BcKind Kind>
void bc_kind(ParsePde& parser, Rhs v) {
  forcevar(v[3]);
  PDEData& problem = parser.problem;
  if constexpr (Kind == BcKind::jump)
    problem.has_contacts = plan_of(parser).has_point_contacts = true;
  if constexpr (Kind == BcKind::velocity) {
    require_mover(parser, v[3]);
    problem.variables[v[3].symbol->index].has_velocity_condition = true;
  }
  v[1].code = static_cast<int>(Kind);
  v[1].symbol = v[3].symbol;
}

void dtbc(ParsePde& parser, Rhs v) {
  const IDRecord* function = v[1].symbol;
  const bool time_derivative = function && function->kind == IdKind::differential_op &&
                               function->qualifier1 == kTimeDirection && function->qualifier2 == 0;
  forcevar(v[3]);
  if (!time_derivative) v[1].fail("Illegal Symbol");
  if (parser.problem.variables[v[3].symbol->index].mesh_coordinate == 0)
    v[1].span.Parse_Error("Illegal Symbol", kMoversOnly);
  parser.problem.variables[v[3].symbol->index].has_velocity_condition = true;
  v[1].code = static_cast<int>(BcKind::velocity);
  v[1].symbol = v[3].symbol;
}

void applybc_statement(ParsePde& parser, Rhs v) {
  if (parser.problem.dimension == 1)
    v[1].fail(
        "1D scripts support only POINT boundary conditions.\nDid you omit the POINT qualifier?");
  applybc(parser, static_cast<BcKind>(v[1].code), v[1], v.take(3), v[1].span);
}

void bcoff(ParsePde& parser, Rhs v) {
  forcevar(v[3]);
  applybc(parser, BcKind::none, v[3], nullptr, v[3].span);
}

void bcfreeze(ParsePde& parser, Rhs v) {
  forcevar(v[3]);
  require_mover(parser, v[3]);
  applybc(parser, BcKind::freeze, v[3], trees::new_real(0, v[3].span), v[3].span);
}

void use_bc(ParsePde& parser, Rhs v) {
  BoundaryState& state = parser.state<BoundaryState>();
  const auto found = std::ranges::find_if(
      state.groups, [&](const BcGroup& group) { return equal_nocase(group.name, v[3].text); });
  if (found == state.groups.end()) v[3].fail("Undefined BC Group Name");
  // By position: a group that uses itself appends to its own list.
  const int group = static_cast<int>(found - state.groups.begin());
  const std::size_t count = found->entries.size();
  for (std::size_t k = 0; k < count; ++k) {
    const BcGroup::Entry& entry = state.groups[group].entries[k];
    ParseValue variable;
    variable.symbol = entry.variable;
    variable.span = v[3].span;
    const BcKind kind = entry.kind;
    applybc(parser, kind, variable, entry.tree ? trees::copy_tree(entry.tree) : nullptr, v[3].span);
  }
}

void defbc(ParsePde&, Rhs v) { v[1].fail("This function is not currently supported."); }

void varindex(ParsePde& parser, Rhs v) {
  if (!indexed_var(parser, v[1], v[3])) v[1].fail("Variable Array name required");
}

template <BcKind Kind>
void point_condition(ParsePde& parser, Rhs v) {
  ParseValue& variable = v[4];
  forcevar(variable);
  PDEData& problem = parser.problem;
  BcKind kind = Kind;
  if (Kind == BcKind::point_load && problem.dimension == 1) kind = BcKind::natural;
  if (Kind == BcKind::point_velocity) require_mover(parser, variable);
  if (Kind == BcKind::jump) problem.has_contacts = plan_of(parser).has_point_contacts = true;

  BoundaryState& state = parser.state<BoundaryState>();
  bcs& conditions = *plan_of(parser).conditions;
  for (auto& [column, tree] : split_value(parser, variable, v.take(7), v[7].span)) {
    const int record = conditions.new_bc();
    conditions.set_bc(record, std::move(tree), kind, column, 3);
    reach(state.point_list, column) = record;
    ++state.point_count;
  }
}

void pointbcs(ParsePde& parser, Rhs) {
  apply_pointbcs(parser, parser.state<BoundaryState>().placed);
}

void bmerge(ParsePde& parser, Rhs) {
  if (parser.layer) parser.state<BoundaryState>().merge_layers.push_unique(parser.layer);
}

void bc_group_name(ParsePde& parser, Rhs v) {
  BoundaryState& state = parser.state<BoundaryState>();
  const auto found = std::ranges::find(state.groups, v[1].text, &BcGroup::name);
  state.open_group = static_cast<int>(found - state.groups.begin());
  if (found == state.groups.end()) state.groups.push_back({v[1].text, {}});
}

void globalize(ParsePde& parser, Rhs) {
  BoundaryState& state = parser.state<BoundaryState>();
  state.default_surface = state.region_surface;
}

}  // namespace

void applybc(ParsePde& parser, BcKind kind, const ParseValue& variable, Tree tree,
             const TextLoc& span) {
  BoundaryState& state = parser.state<BoundaryState>();
  if (state.open_group >= 0) {
    state.groups[state.open_group].entries.push_back({kind, variable.symbol, std::move(tree)});
    return;
  }
  bcs& conditions = *plan_of(parser).conditions;
  for (auto& [column, part] : split_value(parser, variable, std::move(tree), span)) {
    const int record =
        part ? conditions.find_or_add_bc(std::move(part), kind, column, state.placement) : 0;
    setbc(parser, column, record, span);
  }
}

void clear_bc(ParsePde& parser) {
  BoundaryState& state = parser.state<BoundaryState>();
  for (auto* lists : {&state.path_lists, &state.path_surface})
    for (ConditionList& list : *lists) list.fill(0);
  state.pending_spacing = 0;
  state.layer_spacing.fill(0);
  state.surface_spacing.fill(0);
  state.merge_layers.clear();
}

int path_tag(ParsePde& parser) {
  BoundaryState& state = parser.state<BoundaryState>();
  return plan_of(parser).conditions->find_or_add_tag(peek(state.path_lists, 1));
}

void log_seg(ParsePde& parser, int signed_edge, const TextLoc& span) {
  BoundaryState& state = parser.state<BoundaryState>();
  DomainSpec& plan = plan_of(parser);
  edge& e = plan.edges[std::abs(signed_edge)];
  plan.add_edge(state.loop, signed_edge);
  for (const PathLabel& label : state.labels)
    if (label.active) plan.add_edge(label.loop, signed_edge);
  if (state.in_feature) e.flags |= EdgeFlag::feature;
  if (!e.span.located()) e.span = span;
  if (state.map) {
    e.add_image(state.map);
    for (const int joint : {e.joint1, e.joint2}) plan.joints[joint].add_image(state.map);
  }

  bcs& conditions = *plan.conditions;
  const auto merged = [&](int existing, const ConditionList& list) {
    return conditions.merge_tags(existing, conditions.find_or_add_tag(list), span);
  };
  if (parser.problem.dimension != 3) {
    e.tag = merged(e.tag, state.path_lists[1]);
    e.flags |= EdgeFlag::tagged;
    if (state.pending_spacing) e.spacings.push_unique(state.pending_spacing);
    return;
  }
  const auto chosen = [&](int own) { return own ? own : state.pending_spacing; };
  for (int s = 1; s <= state.surface_count; ++s) {
    EdgeLevel& surface = reach(e.surfaces, s);
    if (const int spacing = chosen(state.surface_spacing[s])) surface.spacings.push_unique(spacing);
    surface.tag = merged(surface.tag, state.path_surface[s]);
    if (s == state.surface_count) break;
    EdgeLevel& layer = reach(e.layers, s);
    if (const int spacing = chosen(state.layer_spacing[s])) layer.spacings.push_unique(spacing);
    layer.tag = merged(layer.tag, state.path_lists[s]);
  }
  for (const int layer : state.merge_layers) {
    reach(e.layers, layer).merged = true;
    plan.merged_layers = true;
  }
  e.flags |= EdgeFlag::tagged;
}

void apply_pointbcs(ParsePde& parser, int joint) {
  BoundaryState& state = parser.state<BoundaryState>();
  if (state.point_count == 0 || joint == 0) return;
  bcs& conditions = *plan_of(parser).conditions;
  Joint& target = plan_of(parser).joints[joint];
  // Per variable: what another path gave this point for other variables stays.
  LVector list = conditions.tag_list(target.tag);
  for (int column = 1; column <= state.point_list.size(); ++column)
    if (const int record = state.point_list[column]) reach(list, column) = record;
  target.tag = conditions.find_or_add_tag(list);
  state.point_list.fill(0);
  state.point_count = 0;
}

int group_tag(ParsePde& parser, const BcGroup& group, const TextLoc& span) {
  bcs& conditions = *plan_of(parser).conditions;
  ConditionList list(parser.problem.var_count());
  list.fill(0);
  for (const BcGroup::Entry& entry : group.entries) {
    ParseValue variable;
    variable.symbol = entry.variable;
    variable.span = span;
    Tree tree = entry.tree ? trees::copy_tree(entry.tree) : nullptr;
    for (auto& [column, part] : split_value(parser, variable, std::move(tree), span))
      reach(list, column) =
          part ? conditions.find_or_add_bc(std::move(part), entry.kind, column, 0) : 0;
  }
  return conditions.find_or_add_tag(list);
}

void close_bc_group(ParsePde& parser) { parser.state<BoundaryState>().open_group = -1; }

Bindings condition_actions() {
  using K = BcKind;
  return {{Action::natbc, bc_kind<K::natural>},
          {Action::valbc, bc_kind<K::value>},
          {Action::contactbc, bc_kind<K::jump>},
          {Action::velocitybc, bc_kind<K::velocity>},
          {Action::dtbc, dtbc},
          {Action::applybc_statement, applybc_statement},
          {Action::bcoff, bcoff},
          {Action::bcfreeze, bcfreeze},
          {Action::use_bc, use_bc},
          {Action::defbc, defbc},
          {Action::varindex, varindex},
          {Action::pointvalue, point_condition<K::point_value>},
          {Action::pointload, point_condition<K::point_load>},
          {Action::pointvelocity, point_condition<K::point_velocity>},
          {Action::pointcontact, point_condition<K::jump>},
          {Action::pointbcs, pointbcs},
          {Action::bmerge, bmerge},
          {Action::bc_group_name, bc_group_name},
          {Action::globalize, globalize}};
}

}  // namespace quorvex::script
